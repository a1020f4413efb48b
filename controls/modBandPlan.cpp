#include "controls/modBandPlan.h"

namespace modBandPlan {

void RegisterBandPlan(const std::string& FullPath, const std::string& FileName) {
    BandPlan Plan;
    Plan.FullPath = FullPath;
    Plan.Name = FileName.size() >= 4 ? FileName.substr(0, FileName.size() - 4) : std::string();
    Plan.Index = static_cast<int32_t>(BandPlans.size());
    Plan.Caption = Plan.Name;
    Plan.Description = Plan.Name;
    BandPlans.push_back(std::move(Plan));
}

void SaveBandPlan(BandPlan& Plan) {
    if (!Plan.Loaded) return;  // a plan never opened keeps its file as it is
}

}  // namespace modBandPlan
