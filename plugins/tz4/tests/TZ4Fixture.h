#pragma once
// The TZ-4 plug-in driven in-process over the simulated USB layer: pauses and prompts are
// recorded and answered here, the selection dialog is answered by a script, and each test
// starts from a freshly loaded plug-in.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/settings/Settings.h"
#include "platform/usbxpress/UsbXpress.h"
#include "plugins/extio/PluginSupport.h"
#include "plugins/tz4/ExtIO_TZ4.h"
#include "plugins/tz4/TZ4Plugin.h"
#include "tests/support/TestSupport.h"

namespace tz4test {

using Lines = std::vector<std::string>;

// Host callback calls, counted across the test binary.
inline int Callbacks = 0;
inline void CountingCallback(int32_t Count, int32_t Status, float IQOffset, void* Data) {
    EXPECT_EQ(Count, -1);
    EXPECT_EQ(Status, 101);
    EXPECT_EQ(IQOffset, 0.0f);
    EXPECT_EQ(Data, nullptr);
    ++Callbacks;
}

class Tz4Test : public testing::Test {
public:
    explicit Tz4Test(const std::string& Script = {}) : ScriptEnv("ORVIKSDR_USBXPRESS_SCRIPT", Script) {
        plat::ReloadSettings();
        plat::ResetUsbXpress();
        Callbacks = 0;
        extio::SetPauseHook([this](int Ms) { Pauses.push_back(Ms); });
        extio::SetPromptResponder([this](const extio::PromptRequest& R) {
            Prompts.push_back(R.Caption + ": " + R.Text);
            if (PromptAnswers.empty()) return R.Default;
            const extio::PromptAnswer Answer = PromptAnswers.front();
            PromptAnswers.pop_front();
            return Answer;
        });
        tz4::SetSelectionResponder([this](const CSelectDialog& Dlg) -> std::optional<int> {
            Offered = Dlg.Shown;
            Preselected = Dlg.Preselected;
            if (OnSelection) OnSelection();
            if (!Choose) return Dlg.Preselected;
            return *Choose;
        });
        tz4::ReloadApp();
    }
    ~Tz4Test() override {
        tz4::ReloadApp();
        tz4::SetSelectionResponder({});
        extio::SetPromptResponder({});
        extio::SetPauseHook({});
        plat::ResetUsbXpress();
        plat::ReloadSettings();
    }

    static plat::SimulatedUsbXpress& Usb() { return *plat::SimulatedUsbXpressLibrary(); }
    static CExtIOTZ4App& App() { return tz4::App(); }

    // The packets written, as "01 00 40 00 46 00" (" fail" after one that failed).
    Lines Packets() const {
        Lines Out;
        for (const std::string& Line : Usb().Record)
            if (Line.rfind("write ", 0) == 0) Out.push_back(AfterWords(Line, 3));
        return Out;
    }
    static std::string AfterWords(const std::string& Line, int Words) {
        size_t At = 0;
        for (int I = 0; I < Words && At != std::string::npos; ++I) At = Line.find(' ', At) + 1;
        return At == std::string::npos ? std::string() : Line.substr(At);
    }
    // Every record line that is not a count or serial query.
    Lines Calls() const {
        Lines Out;
        for (const std::string& Line : Usb().Record)
            if (Line.rfind("count", 0) != 0 && Line.rfind("serial", 0) != 0) Out.push_back(Line);
        return Out;
    }
    Lines CallsStarting(const std::string& Prefix) const {
        Lines Out;
        for (const std::string& Line : Calls())
            if (Line.rfind(Prefix, 0) == 0) Out.push_back(Line);
        return Out;
    }
    void Forget() {
        Usb().Record.clear();
        Pauses.clear();
        Prompts.clear();
        Callbacks = 0;
    }

    // InitHW and OpenHW as a host makes them, the selection answered with the preselected entry.
    bool OpenHosted() {
        char Name[EXTIO_TEXT_BUFFER_SIZE] = {}, Model[EXTIO_TEXT_BUFFER_SIZE] = {};
        int32_t Type = 0;
        InitHW(Name, Model, &Type);
        return OpenHW();
    }

    testsupport::TempDir Dir{"orvik-tz4"};
    testsupport::ScopedEnv ConfigEnv{"ORVIKSDR_CONFIG_DIR", Dir.Path().string()};
    testsupport::ScopedEnv Simulate{"ORVIKSDR_SIMULATE", "usbxpress"};
    testsupport::ScopedEnv LogEnv{"ORVIKSDR_USBXPRESS_LOG", std::nullopt};
    testsupport::ScopedEnv ScriptEnv;

    std::vector<int> Pauses;
    Lines Prompts;
    std::deque<extio::PromptAnswer> PromptAnswers;
    // The selection: the shown index to choose (-1: OK with none), nullopt for the preselected
    // entry; what was offered.
    std::optional<std::optional<int>> Choose;
    std::function<void()> OnSelection;
    Lines Offered;
    int Preselected = -2;
};

}  // namespace tz4test
