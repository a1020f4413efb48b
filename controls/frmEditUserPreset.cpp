/*
 * Builds the preset dialog, fills it from the shared EditPreset and writes the edited values back
 * on save. The caller must set EditPreset, the title and the save caption before the form loads,
 * because Form_Load copies them into the controls. Saving checks the frequency before it changes
 * any field, then raises EditPresetSaved and unloads; cancelling only clears that flag and
 * unloads. The frequency passes through GroupedFrequency on the way in and ReadFrequency on the
 * way out.
 */
#include "controls/frmEditUserPreset.h"

#include <cmath>

#include "controls/PresetsPanel.h"
#include "controls/ReceiverControls.h"
#include "frame/frmSupervisor.h"
#include "platform/ui/MsgBox.h"

namespace {

// The order matters: a caption's position is the DemodMode number stored in the preset, so USB is
// 1 and DRM is 3.
const char* const DemodCaptions[] = {"AM", "USB", "LSB", "DRM"};

}  // namespace

// A CR directly before LF is skipped and the LF becomes the blank, so "a", CR, LF, "b" gives "a
// b"; a lone CR or LF gives one blank too.
std::string TypedOnOneLine(std::string_view Text) {
    std::string Out;
    for (size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') continue;  // CR LF is one break
        Out += Text[I] == '\r' || Text[I] == '\n' ? ' ' : Text[I];
    }
    return Out;
}

frmEditUserPreset::frmEditUserPreset() : ui::Form("frmEditUserPreset") {
    SetBorderStyle(ui::BorderStyle::FixedToolWindow);
    SetControlBox(false);
    SetMinButton(false);
    SetMaxButton(false);
    SetShowInTaskbar(false);
    SetStartUpPosition(ui::StartUpPosition::CenterOwner);
    Move(0, 0, 6720, 4290);
    constexpr int LabelLeft = 120, LabelWidth = 1335, BoxLeft = 1515, Row = 405;
    const struct {
        ui::Label* L;
        const char* Caption;
        int Top;
    } Labels[] = {{&lblPresetDescs0, "Preset No.", 120},         {&lblPresetDescs1, "Description", 120 + Row},
                  {&lblPresetDescs2, "Frequency", 120 + 2 * Row}, {&lblPresetDescs3, "Demodulation", 120 + 3 * Row},
                  {&lblPresetDescs4, "Filtering", 120 + 5 * Row}, {&lblPresetDescs5, "Date", 120 + 7 * Row},
                  {&lblPresetDescs6, "Time", 120 + 8 * Row}};
    for (const auto& L : Labels) {
        L.L->SetCaption(L.Caption);
        L.L->Move(LabelLeft, L.Top + 30, LabelWidth, 255);
    }
    lblPresetIndex.Move(BoxLeft, 150, 1000, 255);
    txtPresetValues.Add(0).Move(BoxLeft, 120 + Row, 4500, 315);
    txtPresetValues.Add(1).Move(BoxLeft, 120 + 2 * Row, 1800, 315);
    lblHz.SetCaption("Hz");
    lblHz.Move(BoxLeft + 1875, 150 + 2 * Row, 400, 255);
    // Each frame takes two rows: this one spans 1275 to 1975, and the filter frame starts at 2085.
    picDemodulation.Move(BoxLeft, 120 + 3 * Row - 60, 4500, 700);
    for (int I = 0; I < 4; ++I) {
        ui::OptionButton& B = optDemodulationValue.Add(I);
        B.SetCaption(DemodCaptions[I]);
        B.Move(90 + I * 1080, 240, 1050, 315);
    }
    // Wide enough for the main window's filter captions ("5.0 KHz").
    PicFiltering.Move(BoxLeft, 120 + 5 * Row - 60, 5000, 700);
    for (int I = 0; I < 5; ++I) {
        // The button's index is the FilterMode number that Form_Load selects by and cmdSave_Click
        // stores, so it must stay in step with FilterCaptions.
        ui::OptionButton& B = optFilteringValues.Add(I);
        B.SetCaption(ReceiverControls::FilterCaptions[I]);
        B.Move(45 + I * 985, 240, 980, 315);
    }
    txtPresetValues.Add(2).Move(BoxLeft, 120 + 7 * Row, 1500, 315);
    txtPresetValues.Add(3).Move(BoxLeft, 120 + 8 * Row, 1500, 315);
    chkPresetTuneImage.SetCaption("Low Side LO");
    chkPresetTuneImage.Move(3225, 120 + 7 * Row, 1600, 315);
    // Kept from the designed window, unused.
    ui::TextBox& IF = txtPresetValues.Add(4);
    IF.SetVisible(false);
    IF.SetEnabled(false);
    cmdSave.SetCaption("&Save");
    cmdSave.Move(3435, 120 + 9 * Row + 60, 1215, 375);
    cmdCancel.SetCaption("&Cancel");
    cmdCancel.Move(4800, 120 + 9 * Row + 60, 1215, 375);
    cmdSave.OnClick = [this] { cmdSave_Click(); };
    cmdCancel.OnClick = [this] { cmdCancel_Click(); };
    // The cancel button is both the default and the cancel button: Enter and Esc cancel.
    SetKeyPreview(true);
    OnKeyDown = [this](int KeyCode, int) {
        if (KeyCode == 13 || KeyCode == 27) cmdCancel_Click();
    };
}

void frmEditUserPreset::Form_Load() {
    // Cleared on each load, so a dialog closed by any way other than saving reports no save, even
    // after an earlier one that did.
    EditPresetSaved = false;
    picDemodulation.SetBackColor(BackColor());
    PicFiltering.SetBackColor(BackColor());
    SetCaption(std::string(frmSupervisor::ProductName) + " - " + EditPresetTitle);
    cmdSave.SetCaption(EditPresetSaveCaption);
    const RadioSettings& R = EditPreset.Settings;
    lblPresetIndex.SetCaption(std::to_string(EditPreset.Index + 1));  // as its button "P1".. names it
    txtPresetValues.Item(0).SetText(EditPreset.Description);
    txtPresetValues.Item(1).SetText(GroupedFrequency(R.FreqCurrent));
    // When is cut by position: characters 0 to 9 are the date, 10 is the separator and 11 to 18
    // are the time. Shorter text gives a shorter date or an empty time box.
    txtPresetValues.Item(2).SetText(EditPreset.When.substr(0, 10));
    txtPresetValues.Item(3).SetText(EditPreset.When.size() > 11 ? EditPreset.When.substr(11, 8) : std::string());
    // A mode or filter the dialog has no option for selects none, so a save keeps it.
    for (int I = 0; I < 4; ++I) optDemodulationValue.Item(I).SetValue(I == R.DemodMode);
    for (int I = 0; I < 5; ++I) optFilteringValues.Item(I).SetValue(I == R.FilterMode);
    chkPresetTuneImage.SetValue(R.LowSideLO ? ui::CheckBox::vbChecked : ui::CheckBox::vbUnchecked);
}

void frmEditUserPreset::cmdSave_Click() {
    // Read before anything is stored, so a refused frequency leaves EditPreset untouched and the
    // dialog open with the typed text.
    const std::optional<int32_t> Hz = ReadFrequency(txtPresetValues.Item(1).Text());
    if (!Hz) {
        ui::MsgBox("The frequency cannot be above 214,748,364 Hz.", ui::vbExclamation, frmSupervisor::ProductName);
        return;
    }
    RadioSettings& R = EditPreset.Settings;
    for (int I = 0; I < 4; ++I)
        if (optDemodulationValue.Item(I).Value()) {
            R.DemodMode = I;
            break;
        }
    for (int I = 0; I < 5; ++I)
        if (optFilteringValues.Item(I).Value()) {
            R.FilterMode = I;
            break;
        }
    R.LowSideLO = chkPresetTuneImage.Value() != ui::CheckBox::vbUnchecked;
    EditPreset.Description = TypedOnOneLine(txtPresetValues.Item(0).Text());
    R.FreqCurrent = *Hz;
    // The joining blank lands at position 10 when the date has ten characters, which is where
    // Form_Load expects it; a date of another length shifts the split on the next load.
    EditPreset.When = TypedOnOneLine(txtPresetValues.Item(2).Text() + " " + txtPresetValues.Item(3).Text());
    // Made from the preset as just edited, so this has to follow the assignments above.
    EditPreset.Caption = PresetsPanel::PresetButtonCaption(EditPreset);
    EditPresetSaved = true;
    Unload();
}

void frmEditUserPreset::cmdCancel_Click() {
    EditPresetSaved = false;
    Unload();
}

// Blanks go first, so "7 055 000" is read as 7055000. Reading stops at the first character that
// cannot continue the number: "12kHz" gives 12, while "abc" or a lone "-" gives 0.
std::optional<int32_t> frmEditUserPreset::ReadFrequency(std::string_view Text) {
    std::string Packed;
    for (const char C : Text)
        if (C != ' ' && C != '\t' && C != '\n' && C != '\r') Packed += C;
    // Digits with at most one decimal point, after an optional sign.
    size_t End = 0;
    if (End < Packed.size() && (Packed[End] == '+' || Packed[End] == '-')) ++End;
    bool Point = false, Digit = false;
    for (; End < Packed.size(); ++End) {
        const char C = Packed[End];
        if (C >= '0' && C <= '9') Digit = true;
        else if (C == '.' && !Point) Point = true;
        else break;
    }
    if (!Digit) return 0;
    // strtod sees only the accepted characters, so "1e5" is 1 and not an exponent form. Ties go to
    // the even neighbour: 14.5 gives 14 and 15.5 gives 16.
    const double Value = std::nearbyint(std::strtod(Packed.substr(0, End).c_str(), nullptr));  // half to even
    // Compared while still a double, since converting a value too large for int32_t is undefined;
    // a digit string long enough to become infinity is refused here as well.
    if (Value > MaxPresetFrequency) return std::nullopt;
    return Value < 0 ? 0 : static_cast<int32_t>(Value);
}

std::string frmEditUserPreset::GroupedFrequency(int32_t Hz) {
    // Widened before negating, because the lowest int32_t has no positive counterpart in 32 bits.
    // Short numbers are then padded to three digits, so 42 shows as "042", which ReadFrequency
    // still takes as 42.
    std::string Digits = std::to_string(Hz < 0 ? -static_cast<int64_t>(Hz) : Hz);
    while (Digits.size() < 3) Digits.insert(0, "0");
    std::string Out;
    for (size_t I = 0; I < Digits.size(); ++I) {
        if (I && (Digits.size() - I) % 3 == 0) Out += ' ';
        Out += Digits[I];
    }
    return Hz < 0 ? "-" + Out : Out;
}
