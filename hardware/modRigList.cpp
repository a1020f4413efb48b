#include "hardware/modRigList.h"

namespace modRigList {

void InitRigList() { RigList.clear(); }

}  // namespace modRigList
