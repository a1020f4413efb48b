#include "frame/core/SharedVars.h"
