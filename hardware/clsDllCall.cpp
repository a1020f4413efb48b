#include "hardware/clsDllCall.h"

#include <dlfcn.h>

#include <vector>

#include "platform/dynlib/DynLib.h"
#include "platform/ui/MsgBox.h"

namespace {

// Libraries whose call object went away: they stay mapped until the program ends, since code
// of theirs (a plug-in's window, a thread it failed to end) may still be reached.
void KeepUntilExit(std::shared_ptr<plat::Library> Library) {
    static auto* Kept = new std::vector<std::shared_ptr<plat::Library>>;
    Kept->push_back(std::move(Library));
}

// dlsym on a library handle also searches the libraries it depends on; an entry point must
// be the library's own.
bool DefinedIn(const plat::Library& Library, void* Symbol) {
    Dl_info Info{};
    return ::dladdr(Symbol, &Info) != 0 && Info.dli_fname && Library.Path() == Info.dli_fname;
}

}  // namespace

clsDllCall::~clsDllCall() {
    if (Library_) KeepUntilExit(std::move(Library_));
}

void clsDllCall::SetError(int32_t Code, std::string Desc, std::string_view Title) {
    LastErrorCode_ = Code;
    LastErrorDesc_ = std::move(Desc);
    if (OnScreenErrors_) ui::MsgBox(LastErrorDesc_, ui::vbCritical + ui::vbOKOnly, Title);
}

void clsDllCall::ClearError() {
    LastErrorCode_ = 0;
    LastErrorDesc_.clear();
}

void clsDllCall::LetLibraryName(std::string_view Name) {
    // A call in progress holds its own reference, so its code stays mapped until it returns.
    Library_.reset();
    Bound_ = nullptr;
    LibraryName_.clear();
    LoadFailure_.clear();
    if (Name.empty()) return;

    std::unique_ptr<plat::Library> Loaded = plat::Library::Load(Name, &LoadFailure_);
    if (!Loaded) {
        SetError(1, "Cannot find library \"" + std::string(Name) + "\"", "Function call error");
        return;
    }
    Library_ = std::move(Loaded);
    LibraryName_ = Name;
    LoadFailure_.clear();
    ClearError();
}

void clsDllCall::LetFunctionName(std::string_view Name) {
    Bound_ = nullptr;
    const std::string Export(Name);
    void* Entry = (Library_ && Export.find('\0') == std::string::npos) ? Library_->Symbol(Export.c_str()) : nullptr;
    if (!Entry || !DefinedIn(*Library_, Entry)) {
        SetError(2,
                 "Cannot find function entry point for \"" + Export +
                     "\"\r\nNote: function names are case sensitive, check out you function spelling!",
                 "Function call error");
        return;
    }
    Bound_ = Entry;
    ClearError();
}

clsDllCall::BoundCall clsDllCall::TakeBoundCall() {
    if (!Bound_) {
        SetError(3, "Function not defined!", "Call function error");
        return {};
    }
    BoundCall Call{Bound_, Library_};
    Bound_ = nullptr;
    ClearError();
    return Call;
}
