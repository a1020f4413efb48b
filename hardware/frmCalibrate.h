#pragma once
// The clock-calibration dialog: the user tunes a station of published frequency exactly and
// types that frequency; the dialog works out the reference clock at which the oscillator
// would have made it (the clock scaled by the official over the tuned oscillator frequency),
// and tries it, applies it or puts the old clock back.
//
// Shown modally by the configuration window, which reads ApplyChanges afterwards. A clock is
// offered (Try and Apply enabled) only once one has been computed and is finite and
// positive: an oscillator that is no DDS chip, no tuning word yet (0) or a frequency on the
// wrong side of the IF gives none.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

class clsOscillator;
class clsVFO;

class frmCalibrate : public ui::Form {
public:
    // A one-line text box. OnChange runs whenever the text changes, typed or set from code;
    // OnReturn when Enter is pressed in it.
    class TextBox : public ui::Control {
    public:
        TextBox(ui::Container& Parent, std::string Name);
        const std::string& Text() const { return Value; }
        void SetText(std::string_view Text);

        std::function<void()> OnChange;
        std::function<void()> OnReturn;

    protected:
        QWidget* CreateWidget(QWidget* Parent) override;
        void Realised() override;

    private:
        std::string Value;
    };

    // Tuning: the tuning core whose oscillator is calibrated; null takes the program's one
    // when the dialog loads.
    explicit frmCalibrate(clsVFO* Tuning = nullptr);
    ~frmCalibrate() override;

    bool ApplyChanges = false;

    // The last computed clock (Hz), when there is one.
    std::optional<double> NewClock() const { return NewClockHz; }
    double StartingClock() const { return StartClockHz; }

    // "Official Freq" text: spaces are ignored and reading stops at the first character that
    // cannot continue a number; nothing readable is 0.
    static double ReadNumber(std::string_view Text);

    ui::Label lblOfficialFreq;
    TextBox txtOfficialFreq;
    ui::LabelArray Label1;
    ui::Label lblCurrentTunedFreq;
    ui::Label lblDDSClkInCurrent;
    ui::Label lblDDSClkinNew;
    ui::CommandButton cmdTry;
    ui::CommandButton cmdApply;
    ui::CommandButton cmdCancel;

    static constexpr const char* ValuePattern = "#0 000 000";

protected:
    void Form_Load() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;

private:
    void txtOfficialFreq_Change();
    void cmdTry_Click();
    void cmdApply_Click();
    void cmdCancel_Click();
    bool ClockUsable() const;
    void ShowBordered(ui::Label& Value);

    clsVFO* GivenTuning;
    clsVFO* Tuning = nullptr;
    clsOscillator* Oscillator = nullptr;
    bool HaveStartClock = false;
    double StartClockHz = 0;
    std::optional<double> NewClockHz;
    int32_t TunedHz = 0;
    int32_t OfficialHz = 0;
    int32_t IFHz = 0;
    int32_t CalibHz = 0;
    int32_t TuningWord = 0;
};
