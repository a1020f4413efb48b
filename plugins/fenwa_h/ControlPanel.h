#pragma once
// The FenwaH control panel's state and handlers, without a window: frequency (edit text, 1 Hz
// arrows, track bar), automatic or manual band filter, what the chip puts on its sign output,
// opacity and stay-on-top. A window (ControlPanelWindow.h) only mirrors this state and passes
// the user's actions in, so the panel works the same with or without a display.
//
// The controls follow the window toolkit's rules, which the handlers rely on: setting a track
// bar to another position (clamped to its range) runs its change handler, to the same one
// runs nothing; setting the edit text runs its change handler unless the text is unchanged;
// selecting a filter item from code runs nothing.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "plugins/extio/ExtIO.h"
#include "plugins/fenwa_h/Dss.h"

namespace fenwah {

// The class library's integer conversion: optional blanks, a sign, decimal digits or "$"/"0x"
// hexadecimal, within 32 bits. nullopt for anything else, the empty text included.
std::optional<int32_t> StrToInt(std::string_view Text);

class TGuiControlPanel {
public:
    // FormCreate: the frequency bar's maximum becomes the edition's top frequency.
    TGuiControlPanel(Dss& Chip, const FenwaEdition& Edition);

    // Used by the exports.
    void ShowFrequency(int32_t Hz);
    void SetHostCallback(ExtIOCallback Callback) { HostCallback = Callback; }

    // What the user does in the window.
    void UserEditsText(std::string Text) { SetEditText(std::move(Text)); }
    void UserMovesFrequencyBar(int64_t Position) { SetTrackPosition(Position); }
    void UserClicksArrow(bool Up);
    void UserPicksFilter(int Index);
    void UserSetsAutoFilter(bool Checked);
    void UserSetsDac(bool Checked);
    void UserSetsStayOnTop(bool Checked);
    void UserMovesAlphaBar(int Position);
    // The user may not close the panel.
    bool FormCloseQuery() const { return false; }

    // State, for the window and the tests.
    const std::string& EditText() const { return EditText_; }
    int32_t TrackPosition() const { return TrackPosition_; }
    int32_t TrackMaximum() const { return TrackMaximum_; }
    int FilterItem() const { return FilterItem_; }
    bool FilterListEnabled() const { return FilterListEnabled_; }
    bool AutoFilter() const { return AutoFilter_; }
    bool Dac() const { return Dac_; }
    bool StayOnTop() const { return StayOnTop_; }
    int Alpha() const { return Alpha_; }
    const FenwaEdition& Edition() const { return Edition_; }

    // Runs after every change of state (the window refreshes from it).
    std::function<void()> Changed;
    // The class library's invalid-integer error on an arrow click.
    std::function<void(const std::string& Message)> InvalidInteger;

private:
    void SetEditText(std::string Text);
    void SetTrackPosition(int64_t Position);
    void FrequencyTrackBarChange();
    void FrequencyEditChange();
    void FilterComboBoxChange();
    void Notify() const {
        if (Changed) Changed();
    }

    Dss& Chip_;
    const FenwaEdition& Edition_;
    std::string EditText_ = "0";
    int32_t TrackPosition_ = 0;
    int32_t TrackMaximum_;
    int UpDownPosition_ = 50;
    int FilterItem_;
    bool FilterListEnabled_ = false;
    bool AutoFilter_ = true;
    bool Dac_ = false;
    bool StayOnTop_ = false;
    int Alpha_ = 255;
    ExtIOCallback HostCallback = nullptr;
};

}  // namespace fenwah
