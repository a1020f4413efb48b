#pragma once
// A temporary program folder holding copies of the recording test plug-in, the record of the
// calls it received, and a hook that runs test code inside a plug-in call (as the message
// pump would during a plug-in's dialog).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dynlib/DynLib.h"
#include "platform/settings/Settings.h"
#include "tests/support/ProcessProbe.h"
#include "tests/support/TestSupport.h"

namespace extiotest {

namespace fs = std::filesystem;

using HookFn = void (*)(const char* Export, void* Context);

// What runs inside each plug-in call while it is in progress.
struct Hook {
    std::function<void(std::string_view Export)> OnCall;
    static void Thunk(const char* Export, void* Context) {
        auto* Self = static_cast<Hook*>(Context);
        if (Self->OnCall) Self->OnCall(Export);
    }
};

using testsupport::IsMapped;

class PluginFolder : public testing::Test {
protected:
    PluginFolder()
        : Program("orvik-extio-program"),
          Work("orvik-extio-work"),
          Home("ORVIKSDR_HOME", Program.Path().string()),
          Config("ORVIKSDR_CONFIG_DIR", (Work / "config").string()),
          Log("ORVIK_EXTIO_TEST_LOG", (Work / "calls.log").string()),
          Options("ORVIK_EXTIO_TEST_OPTIONS", std::nullopt),
          PreviousCwd(fs::current_path()) {
        plat::ReloadSettings();
    }
    ~PluginFolder() override {
        std::error_code Ec;
        fs::current_path(PreviousCwd, Ec);
        plat::ReloadSettings();
    }

    // Copies a built test plug-in ("ExtIO_Test.so" with every export, "ExtIO_TestMin.so"
    // without TuneChanged) into the program folder under another name.
    fs::path Install(const std::string& As, const std::string& Built = "ExtIO_Test.so") {
        const fs::path Target = Program / As;
        fs::copy_file(testsupport::BuildProgramDir() / Built, Target, fs::copy_options::overwrite_existing);
        return Target;
    }

    // Every call the plug-ins received, one line each ("SetHWLO 7000555"), "Unload" when a
    // copy left memory.
    std::vector<std::string> Calls() const {
        if (!fs::exists(Work / "calls.log")) return {};
        return testsupport::SplitLines(testsupport::ReadFile(Work / "calls.log"));
    }
    void ForgetCalls() const {
        std::error_code Ec;
        fs::remove(Work / "calls.log", Ec);
    }
    void SetOptions(const std::string& Value) { OptionsValue.emplace("ORVIK_EXTIO_TEST_OPTIONS", Value); }

    // Registers HookState in the copy at File, which must be loaded already (or is loaded
    // here and kept by the returned reference until the caller drops it).
    std::unique_ptr<plat::Library> SetHook(const std::string& FileName, Hook& HookState) {
        auto Lib = plat::Library::Load(FileName);
        EXPECT_NE(Lib, nullptr) << FileName;
        if (!Lib) return nullptr;
        auto Set = Lib->SymbolAs<void (*)(HookFn, void*)>("ExtIOTestSetHook");
        EXPECT_NE(Set, nullptr);
        if (Set) Set(&Hook::Thunk, &HookState);
        return Lib;
    }

    testsupport::TempDir Program;
    testsupport::TempDir Work;

private:
    testsupport::ScopedEnv Home, Config, Log, Options;
    std::optional<testsupport::ScopedEnv> OptionsValue;
    fs::path PreviousCwd;
};

}  // namespace extiotest
