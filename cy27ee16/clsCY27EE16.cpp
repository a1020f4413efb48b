#include "cy27ee16/clsCY27EE16.h"
