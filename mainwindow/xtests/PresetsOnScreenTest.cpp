// Presets stored and chosen with the real mouse on the X server: what the readouts show after
// a preset comes back is what they showed when it was stored.
#include <gtest/gtest.h>

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "controls/frmEditUserPreset.h"
#include "mainwindow/xtests/MainWindowOnX.h"
#include "platform/ui/Form.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/PopupMenu.h"
#include "spectrum/ReadoutTable.h"
#include "tests/support/TestSupport.h"

namespace {

class PresetsOnX : public MainWindowOnX {
protected:
    // What the readouts N show.
    static std::vector<std::string> Shown(std::initializer_list<int16_t> Readouts) {
        std::vector<std::string> Texts;
        for (const int16_t N : Readouts) Texts.push_back(CtlArray[static_cast<size_t>(N)].Control->Caption());
        return Texts;
    }
    static std::vector<std::string> AGCShown() { return Shown({lblAGCAttackIndex, lblAGCDecayIndex}); }
    // The AGC times each mode shows when its option is clicked, "Fast" to "Slow".
    std::vector<std::vector<std::string>> EveryModesTimes() {
        std::vector<std::vector<std::string>> Times;
        for (int Mode = 1; Mode <= 3; ++Mode) {
            Click(K().optAGC.Item(Mode));
            Times.push_back(AGCShown());
        }
        return Times;
    }
    // A right click on preset button Index choosing menu entry Entry (0 "Save to Preset", 1
    // "Edit Preset"), then a click on the editor's save button until the editor closes.
    void SaveInTheEditor(int Index, int Entry) {
        ui::SetMsgBoxResponder([this, Entry](const ui::MsgBoxRequest& R) {
            Boxes.push_back(R.Prompt);
            return R.Buttons == ui::vbPopupMenu ? Entry + 1 : static_cast<int>(ui::vbOK);
        });
        {
            ModalClick Save(*this, []() -> QWidget* {
                for (ui::Form* F : ui::Forms())
                    if (auto* D = dynamic_cast<frmEditUserPreset*>(F); D && D->IsLoaded() && D->Widget()->isVisible())
                        return D->cmdSave.Widget();
                return nullptr;
            });
            // The right click opens the editor once it lands; the program waits in it meanwhile.
            const bool Opened = ClickUntil(
                K().optPreset.Item(Index).Widget(), [&] { return Save.Seen; }, std::chrono::seconds(10), std::nullopt, 2);
            EXPECT_TRUE(Opened) << "the editor did not open";
            EXPECT_TRUE(!Opened || Save.Answered) << "the editor's save button did not take a click; the editor was closed";
        }
        ui::SetMsgBoxResponder([this](const ui::MsgBoxRequest& R) {
            Boxes.push_back(R.Prompt);
            return static_cast<int>(ui::vbOK);
        });
        Pump(200);
    }
    // The text of the preset section of the shipped plan's active sub-band.
    std::string PresetSection(int Index) {
        const std::string Text = testsupport::ReadFile(Home / "HF_Bands.bpl");
        const BandPlan& Plan = modBandPlan::BandPlans[0];
        const std::string Header = "[Preset." + std::to_string(Plan.ActiveSubBand) + "." + std::to_string(Index) + "]";
        const size_t At = Text.find(Header);
        if (At == std::string::npos) return "";
        return Text.substr(At, Text.find("\n[", At + 1) - At);
    }
};

// Saved through "Save to Preset" and updated through "Edit Preset" with "Slow" in force: the
// times of every AGC mode stay as they were, the preset holds "Slow" with its times, and the
// next start shows the same times.
TEST_F(PresetsOnX, EditorSequenceKeepsEveryAGCModesTimes) {
    ShowMain(13);
    const auto Times = EveryModesTimes();  // ends on "Slow"
    SaveInTheEditor(1, 0);
    SaveInTheEditor(1, 1);
    Click(K().optPreset.Item(1));
    EXPECT_EQ(AGCMode, 3);
    EXPECT_EQ(AGCShown(), Times[2]);
    Main.Unload();
    const std::string Section = PresetSection(1);
    EXPECT_NE(Section.find("AGCMode=3\r\n"), std::string::npos) << Section;
    modBandPlan::BandPlans.clear();
    ShowMain(13);
    EXPECT_EQ(EveryModesTimes(), Times) << "at the next start";
    Click(K().optPreset.Item(1));
    EXPECT_EQ(AGCShown(), Times[2]);
    EXPECT_EQ(EveryModesTimes(), Times) << "after the preset is chosen again";
}

// Stored with Shift + right click while receiving on "Track", and chosen again: the RIT,
// IF-shift and IF-edge readouts show what they showed, and the file holds those edges.
TEST_F(PresetsOnX, ShiftRightClickedPresetComesBackAsStored) {
    ShowMain(13);
    PowerOn();
    Click(K().optIFFilter.Item(2));
    const auto Readouts = {lblBFOIndex, lblIFShiftIndex, lblIFHiIndex, lblIFLoIndex};
    for (const bool LowSide : {false, true}) {
        if ((K().chkTuneLo.Value() == ui::CheckBox::vbChecked) != LowSide) Click(K().chkTuneLo);
        const std::vector<std::string> Stored = Shown(Readouts);
        XInput::KeyHeld(XInput::XK::ShiftL, true);
        Click(K().optPreset.Item(1), std::nullopt, 2);
        XInput::KeyHeld(XInput::XK::ShiftL, false);
        Pump(100);
        Click(K().optPreset.Item(1));
        EXPECT_EQ(Shown(Readouts), Stored) << "low side " << LowSide;
    }
    const std::vector<std::string> Last = Shown(Readouts);
    Main.Unload();
    const std::string Section = PresetSection(1);
    EXPECT_NE(Section.find("IFFilterHi=" + Last[2] + "\r\n"), std::string::npos) << Section;
    EXPECT_NE(Section.find("IFFilterLo=" + Last[3] + "\r\n"), std::string::npos) << Section;
}

}  // namespace
