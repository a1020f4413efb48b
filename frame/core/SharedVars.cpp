/*
 * Signs LOCorrection and LOError by HiSideLoFlag, with opposite signs for the same flag value.
 */
#include "frame/core/SharedVars.h"

int32_t LOCorrectionOnRIT() { return HiSideLoFlag ? -LOCorrection : LOCorrection; }

int32_t LOErrorOnScale() { return HiSideLoFlag ? LOError : -LOError; }
