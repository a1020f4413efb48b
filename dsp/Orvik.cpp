#include "dsp/Orvik.h"

#include <memory>

#include "frame/core/CFileVersionInfo.h"
#include "frame/core/GetDLLVer.h"
#include "platform/dynlib/DynLib.h"

namespace Orvik {

namespace {

// The fast library is used only in this exact version.
constexpr const char* RequiredSplVersion = "4, 5, 2, 2";

struct Binding {
    std::unique_ptr<plat::Library> Library;
    DllRoutines Routines;
    bool Tried = false;
};

// Never destroyed: the library stays loaded while any object may still call into it,
// including destructors that run as the process ends.
Binding& Bound() {
    static auto* B = new Binding;
    return *B;
}

// Kept for the program's life, as the probe's look-ups leave it.
CFileVersionInfo& ProbeInfo() {
    static CFileVersionInfo Info;
    return Info;
}

}  // namespace

const DllRoutines& Dll() { return Bound().Routines; }

bool LoadDspLibrary() {
    Binding& B = Bound();
    if (B.Tried) return B.Library != nullptr;
    B.Tried = true;
    B.Library = plat::Library::Load("Orvik.dll");
    if (!B.Library) return false;
#define ORVIK_DLL_BIND(Name, Ret, ...) B.Routines.Name = B.Library->SymbolAs<Ret (*)(__VA_ARGS__)>(#Name);
    ORVIK_DLL_ROUTINES(ORVIK_DLL_BIND)
#undef ORVIK_DLL_BIND
    return true;
}

void UnloadDspLibrary() {
    Binding& B = Bound();
    B.Routines = DllRoutines{};
    B.Library.reset();
    B.Tried = false;
}

void ProbeDspLibraries() {
    SPLAvailable = false;
    SPLEnabled = false;
    OrvikDllVersion.clear();
    OrvikDllPath.clear();
    OrvikDllMajor = OrvikDllMinor = OrvikDllRevision = OrvikDllBuild = 0;

    CFileVersionInfo& Info = ProbeInfo();
    Info = CFileVersionInfo();
    std::string Path;
    int32_t Major = 0, Minor = 0, Revision = 0, Build = 0;
    if (GetDLLVer::GetDllVersion("nsp.dll", Path, Major, Minor, Revision, Build)) {
        Info.FullPathName(Path);
        if (Info.Available() && Info.FileVersion() == RequiredSplVersion) SPLAvailable = true;
    }

    Path.clear();
    if (!GetDLLVer::GetDllVersion("Orvik.dll", Path, Major, Minor, Revision, Build)) return;
    // A fresh reading, so that texts the fast library left behind cannot pass for ours when
    // our file has no translation entry.
    Info = CFileVersionInfo();
    Info.FullPathName(Path);
    if (!Info.Available()) return;
    OrvikDllVersion = Info.FileVersion();
    OrvikDllPath = Info.FullPathName();
    OrvikDllMajor = Major;
    OrvikDllMinor = Minor;
    OrvikDllRevision = Revision;
    OrvikDllBuild = Build;
}

void InitDspLibrary(int32_t A, int32_t B, int32_t C) {
    DspLibraryPresent = false;
    DspLibraryPresent = DllCall(&DllRoutines::InitDDS, A, B, C);
}

}  // namespace Orvik
