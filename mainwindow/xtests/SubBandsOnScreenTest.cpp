// The sub-band buttons as the X server shows them: each caption reads against its button's
// face in every state the buttons take (after the start, after clicks on sub-bands, after a
// restart).
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "controls/modBandPlan.h"
#include "frame/core/SharedVars.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/clsVFO.h"
#include "mainwindow/xtests/MainWindowOnX.h"
#include "platform/ui/InputBox.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Units.h"
#include "tests/support/CaptionFit.h"

namespace {

// The face: the colour most pixels of the button have.
uint32_t FaceOf(const QImage& Button) {
    std::map<uint32_t, int> Count;
    for (int Y = 0; Y < Button.height(); ++Y)
        for (int X = 0; X < Button.width(); ++X) ++Count[ui::FromQColor(Button.pixelColor(X, Y))];
    uint32_t Face = 0;
    int Most = -1;
    for (const auto& [Colour, N] : Count)
        if (N > Most) Most = N, Face = Colour;
    return Face;
}

// The contrast of the caption's strongest pixel against the face, bevel left out.
double CaptionContrast(const QImage& Button) {
    const uint32_t Face = FaceOf(Button);
    double Best = 1.0;
    for (int Y = 3; Y < Button.height() - 3; ++Y)
        for (int X = 3; X < Button.width() - 3; ++X)
            Best = std::max(Best, ui::ContrastRatio(ui::FromQColor(Button.pixelColor(X, Y)), Face));
    return Best;
}

class SubBandsOnX : public MainWindowOnX {
protected:
    // Every shown sub-band button with a caption, as a line each whose caption reads less than 3:1.
    std::vector<std::string> Unreadable(const std::string& State) {
        std::vector<std::string> Faint;
        SavePicture(Grab(K().picSubBands), "sub-bands-" + State);
        for (const int I : K().optSubBand.Indexes()) {
            const ui::OptionButton& B = K().optSubBand.Item(I);
            if (!B.Visible() || B.Caption().empty()) continue;
            const double Ratio = CaptionContrast(Grab(B));
            if (Ratio < 3.0)
                Faint.push_back(State + ": \"" + B.Caption() + "\" reads " + std::to_string(Ratio).substr(0, 4) + ":1");
        }
        return Faint;
    }
};

TEST_F(SubBandsOnX, CaptionsReadInEveryState) {
    ShowMain(0);
    EXPECT_EQ(Unreadable("start"), std::vector<std::string>{});
    for (const int I : {2, 5}) {
        Click(K().optSubBand.Item(I));
        Pump(200);
        EXPECT_EQ(Unreadable("click-" + std::to_string(I)), std::vector<std::string>{});
    }
    Main.Unload();
    modBandPlan::BandPlans.clear();
    ShowMain(0);
    EXPECT_EQ(Unreadable("restart"), std::vector<std::string>{});
}

// A sub-band renamed by a right click shows the same caption during the run and after a
// restart, whole within its button.
TEST_F(SubBandsOnX, RenamedCaptionIsTheSameAfterARestartAndFits) {
    const std::string Name = "Ten Metres Band";
    ShowMain(0);
    ui::SetMsgBoxResponder([&](const ui::MsgBoxRequest& R) {
        Boxes.push_back(R.Prompt);
        ui::TypeIntoInputBox(Name);
        return static_cast<int>(ui::vbOK);
    });
    Click(K().optSubBand.Item(16), std::nullopt, 2);
    ASSERT_TRUE(PumpUntil([&] { return !Boxes.empty(); })) << "a right click asked for no name";
    ui::SetMsgBoxResponder([this](const ui::MsgBoxRequest& R) {
        Boxes.push_back(R.Prompt);
        return static_cast<int>(ui::vbOK);
    });
    Pump(200);
    const std::string During = K().optSubBand.Item(16).Caption();
    EXPECT_EQ(Name.rfind(During, 0), 0u) << During;
    EXPECT_FALSE(During.empty());
    EXPECT_EQ(testsupport::CutCaptions(K().picSubBands), std::vector<std::string>{});
    SavePicture(Grab(K().picSubBands), "sub-bands-renamed");

    Main.Unload();
    modBandPlan::BandPlans.clear();
    ShowMain(0);
    EXPECT_EQ(K().optSubBand.Item(16).Caption(), During);
    EXPECT_EQ(testsupport::CutCaptions(K().picSubBands), std::vector<std::string>{});
    SavePicture(Grab(K().picSubBands), "sub-bands-renamed-restart");
}

// A right click on a sub-band button only renames it: the receiver stays on its frequency and
// its sub-band, whether a name is given or the box cancelled.
TEST_F(SubBandsOnX, ARenameLeavesTheReceiverWhereItWas) {
    ShowMain();
    const BandPlan& Plan = modBandPlan::BandPlans.at(static_cast<size_t>(CurrentMainBandIndex));
    const int Active = Plan.ActiveSubBand;
    clsVFO& V = *ReceiverObjects::VFO;
    const int32_t Tuned = V.TunedFrequency();
    // Another sub-band shown with a caption: "10m" where the plan has it.
    int Other = -1;
    for (const int I : K().optSubBand.Indexes()) {
        const ui::OptionButton& B = K().optSubBand.Item(I);
        if (I == Active || !B.Visible() || B.Caption().empty()) continue;
        if (Other < 0 || B.Caption() == "10m") Other = I;
    }
    ASSERT_GE(Other, 0) << "no second sub-band to rename";
    const std::string Caption = K().optSubBand.Item(Other).Caption();

    const struct {
        const char* Typed;
        int Answer;
        const char* Why;
    } Cases[] = {{"Renamed", ui::vbCancel, "cancelled"}, {"", ui::vbOK, "empty"}, {"Ten", ui::vbOK, "named"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Why);
        Boxes.clear();
        ui::SetMsgBoxResponder([&](const ui::MsgBoxRequest& R) {
            Boxes.push_back(R.Prompt);
            ui::TypeIntoInputBox(C.Typed);
            return C.Answer;
        });
        Click(K().optSubBand.Item(Other), std::nullopt, 2);
        ASSERT_TRUE(PumpUntil([&] { return !Boxes.empty(); })) << "a right click asked for no name";
        Pump(300);
        EXPECT_EQ(V.TunedFrequency(), Tuned) << "the rename moved the receiver";
        EXPECT_EQ(Plan.ActiveSubBand, Active);
        EXPECT_TRUE(K().optSubBand.Item(Active).Value()) << "the sub-band in use lost its selection";
        EXPECT_FALSE(K().optSubBand.Item(Other).Value());
    }
    ui::SetMsgBoxResponder([this](const ui::MsgBoxRequest& R) {
        Boxes.push_back(R.Prompt);
        return static_cast<int>(ui::vbOK);
    });
    EXPECT_EQ(Plan.SubBands.at(static_cast<size_t>(Other)).Caption, "Ten") << Caption;
    SavePicture(Grab(K().picSubBands), "sub-bands-renamed-in-place");
}

}  // namespace
