#include "dsp/NspLibrary.h"

#include <memory>

#include "dsp/Orvik.h"
#include "platform/dynlib/DynLib.h"

namespace Orvik {

namespace {

struct Binding {
    std::unique_ptr<plat::Library> Library;
    NspRoutines Routines;
    int32_t PlansReadyTo = -1;
    bool Tried = false;
};

// Never destroyed: the library stays loaded while any object may still call into it,
// including destructors that run as the process ends.
Binding& Bound() {
    static auto* B = new Binding;
    return *B;
}

}  // namespace

const NspRoutines& Nsp() { return Bound().Routines; }

bool LoadNspLibrary() {
    Binding& B = Bound();
    if (B.Tried) return B.Library != nullptr;
    if (!SPLAvailable) return false;
    B.Tried = true;
    B.Library = plat::Library::Load("nsp.dll");
    if (!B.Library) return false;
#define ORVIK_NSP_BIND(Name) B.Routines.Name = B.Library->SymbolAs<decltype(&::Name)>(#Name);
    ORVIK_NSP_ROUTINES(ORVIK_NSP_BIND)
#undef ORVIK_NSP_BIND
    // Planning is slow and allocates: done here, once, never on the block path.
    if (B.Routines.nspInitPlans) B.PlansReadyTo = B.Routines.nspInitPlans(NSP_MAX_ORDER);
    return true;
}

bool NspLibraryLoaded() { return Bound().Library != nullptr; }

int32_t NspPlansReadyTo() { return Bound().PlansReadyTo; }

void UnloadNspLibrary() {
    Binding& B = Bound();
    B.Routines = NspRoutines{};
    B.Library.reset();
    B.PlansReadyTo = -1;
    B.Tried = false;
}

bool NspFftS(const float* InRe, const float* InIm, float* OutRe, float* OutIm, int32_t Order) {
    const auto Status = NspCall(&NspRoutines::nspcrFftNip, InRe, InIm, OutRe, OutIm, Order, NSP_FORWARD);
    return Status && *Status == 0;
}

bool NspFftD(const double* InRe, const double* InIm, double* OutRe, double* OutIm, int32_t Order) {
    const auto Status = NspCall(&NspRoutines::nspzrFftNip, InRe, InIm, OutRe, OutIm, Order, NSP_FORWARD);
    return Status && *Status == 0;
}

}  // namespace Orvik
