#pragma once
// Calls an exported function of a library chosen while the program runs: the library by its
// file name, the function by its exported name. The object holds at most one loaded library
// and at most one bound function, and a binding lasts for exactly one call: name the function
// again before every call.
//
// Libraries come from the program folder only, by absolute path ("EXTIO_X.dll" stands for
// EXTIO_X.so there, see platform/dynlib); nothing is taken from the library search path or the
// current directory. Functions are called through their typed C prototype, which the caller
// names as the template argument of CallFunction.
//
// Failures are recorded in LastErrorCode / LastErrorDesc (1: library not loaded, 2: no such
// export, 3: nothing bound) and, with OnScreenErrors, also shown in a message box.
//
// GUI thread only. A called function may pump window messages, so a handler may bind and call
// through the same object while a call is in progress: each call takes its entry, and a hold
// on its library, for itself first, so the nested call neither disturbs it nor unmaps code it
// is still running.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace plat {
class Library;
}

class clsDllCall {
public:
    clsDllCall() = default;
    // A loaded library stays loaded until the program ends; only LetLibraryName unloads.
    ~clsDllCall();
    clsDllCall(const clsDllCall&) = delete;
    clsDllCall& operator=(const clsDllCall&) = delete;

    bool OnScreenErrors() const { return OnScreenErrors_; }
    void LetOnScreenErrors(bool Value) { OnScreenErrors_ = Value; }
    int32_t LastErrorCode() const { return LastErrorCode_; }
    const std::string& LastErrorDesc() const { return LastErrorDesc_; }

    // The name the loaded library was loaded under; empty when none is.
    const std::string& LibraryName() const { return LibraryName_; }
    // Unloads the library held (and unbinds), then loads Name unless it is empty.
    void LetLibraryName(std::string_view Name);
    // Why the last load failed, as the loader said it (empty when the file was not there, or
    // the load succeeded).
    const std::string& LoadFailure() const { return LoadFailure_; }
    // Binds the export of that exact name (letter case counts) of the loaded library.
    void LetFunctionName(std::string_view Name);
    // 0: the called function removes its arguments, 1: the caller does. Both are the one C
    // calling convention of this platform, so the value is kept and changes nothing.
    void LetCallType(int32_t Value) { CallType_ = Value; }

    // Calls the bound function as Fn (a C function type such as `int32_t(int32_t)`) with
    // Arguments and unbinds it. Nothing bound: error 3 and a value-initialised result.
    template <class Fn, class... Args>
    std::invoke_result_t<Fn*, Args...> CallFunction(Args&&... Arguments);

private:
    struct BoundCall {
        void* Entry = nullptr;
        std::shared_ptr<plat::Library> Library;  // keeps the code mapped during the call
    };
    // The bound entry for one call, and unbinds it; empty (error 3) when nothing is bound.
    BoundCall TakeBoundCall();
    void SetError(int32_t Code, std::string Desc, std::string_view Title);
    void ClearError();

    bool OnScreenErrors_ = false;
    int32_t LastErrorCode_ = 0;
    std::string LastErrorDesc_;
    std::string LibraryName_;
    std::string LoadFailure_;
    int32_t CallType_ = 0;
    std::shared_ptr<plat::Library> Library_;
    void* Bound_ = nullptr;
};

template <class Fn, class... Args>
std::invoke_result_t<Fn*, Args...> clsDllCall::CallFunction(Args&&... Arguments) {
    static_assert(std::is_function_v<Fn>, "CallFunction wants the function type, e.g. int32_t(int32_t)");
    using Result = std::invoke_result_t<Fn*, Args...>;
    const BoundCall Call = TakeBoundCall();
    if (!Call.Entry) {
        if constexpr (std::is_void_v<Result>) return;
        else return Result{};
    }
    return reinterpret_cast<Fn*>(Call.Entry)(std::forward<Args>(Arguments)...);
}
