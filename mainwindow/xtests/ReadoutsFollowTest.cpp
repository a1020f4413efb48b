// Readouts on the screen follow what they report or show nothing: the statistics at the sizes
// that stop them, the sweep's centre after a retune, the model's LO-side box from the start.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QWidget>
#include <string>

#include "frame/core/SharedVars.h"
#include "hardware/RXDefinitions.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/clsVFO.h"
#include "mainwindow/xtests/MainWindowOnX.h"

namespace {

using namespace XInput;

// One colour all over: nothing is written there.
bool Blank(const QImage& Image) {
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X)
            if (Image.pixel(X, Y) != Image.pixel(0, 0)) return false;
    return true;
}

class ReadoutsOnX : public MainWindowOnX {
protected:
    // "Full", with the whole window on the screen (an earlier window may have left it low).
    void ChooseFull() {
        ChooseDisplaySize(3);
        QWidget* W = Main.Widget();
        const QRect Screen = W->screen()->availableGeometry();
        if (Screen.contains(W->frameGeometry())) return;
        Main.Move(Main.Left(), 0);
        ASSERT_TRUE(PumpUntil([&] { return Screen.contains(W->frameGeometry()); })) << "the window does not fit the screen";
        Pump(200);  // the window manager's reframing
    }
    // The statistics rows (peak in and out, AGC gain, DSP load and time, with their captions)
    // as the screen shows them, each blank or not; the LO row follows the tuning at every size.
    std::string StatisticsShown() {
        const QImage Panel = Grab(K().picMetering);
        std::string Shown;
        for (ui::Label* L : {&K().lblStats.Item(4), &K().lblStatsVal.Item(0), &K().lblStats.Item(5), &K().lblStatsVal.Item(1),
                             &K().lblStats.Item(7), &K().lblStatsVal.Item(2), &K().lblStats.Item(8),
                             &K().lblStatsVal.Item(4), &K().lblStatsVal.Item(5)}) {
            const QRect R(L->Left() / 15, L->Top() / 15, L->Width() / 15, L->Height() / 15);
            Shown += Blank(Panel.copy(R)) ? '-' : 'x';
        }
        return Shown;
    }
};

TEST_F(ReadoutsOnX, TheStatisticsShowOnlyWhileTheyAreMeasured) {
    ShowMain();
    ChooseFull();
    PowerOn();
    if (K().chkPerfStatsOn.Value() != ui::CheckBox::vbChecked) Click(K().chkPerfStatsOn);
    ASSERT_TRUE(PumpUntil([] { return PerfStatsOn; })) << "the click did not tick the statistics box";
    const std::string All = "xxxxxxxxx";
    EXPECT_TRUE(PumpUntil([&] { return StatisticsShown() == All; })) << StatisticsShown();
    SavePicture(Grab(K().picMetering), "statistics-full");
    // The small sizes stop the statistics: nothing of them stays on the screen.
    for (int Size : {0, 1}) {
        SCOPED_TRACE(Size);
        ChooseDisplaySize(Size);
        EXPECT_EQ(StatisticsShown(), "---------");
        SavePicture(Grab(K().picMetering), "statistics-" + std::to_string(Size));
    }
    // Back at "Full" they follow again; unticked they go.
    ChooseFull();
    EXPECT_TRUE(PumpUntil([&] { return StatisticsShown() == All; })) << StatisticsShown();
    Click(K().chkPerfStatsOn);
    ASSERT_FALSE(PerfStatsOn);
    EXPECT_EQ(StatisticsShown(), "---------");
}

TEST_F(ReadoutsOnX, TheSweepCentreFollowsTheTuning) {
    // A model that tunes its oscillator: the spectrum moves with the tuning.
    ASSERT_TRUE(RXDefinitions::Model(0)->VFOControl);
    ShowMain(0);
    ChooseFull();
    PowerOn();
    ui::Label& Centre = K().Readouts.lblScopeXCentre;
    ASSERT_TRUE(Centre.Visible()) << "the spectrum does not sweep";
    // The number the readout's widget shows, "#,###" Hz.
    const auto Shown = [&]() -> int64_t {
        const auto* L = qobject_cast<QLabel*>(WidgetAt(CentreOf(Centre)));
        std::string Digits;
        for (const QChar Ch : L ? L->text() : QString())
            if (Ch.isDigit()) Digits += static_cast<char>(Ch.unicode());
        return Digits.empty() ? -1 : std::stoll(Digits);
    };
    ASSERT_TRUE(PumpUntil([&] { return Shown() > 0; }));
    clsVFO& V = *ReceiverObjects::VFO;
    ui::PictureBox& Scope = K().picScope.Item(0);
    // Arrow keys over the spectrum tune by the step; the centre moves by as much.
    for (int Presses : {1, 3}) {
        SCOPED_TRACE(Presses);
        const int64_t Before = Shown();
        const int32_t Tuned = V.TunedFrequency();
        MoveTo(Scope, QPoint(Scope.Widget()->width() / 3 + Presses, Scope.Widget()->height() / 2));
        for (int I = 0; I < Presses; ++I) Key(XK::Right);
        ASSERT_TRUE(PumpUntil([&] { return V.TunedFrequency() != Tuned; }));
        const int64_t Moved = (V.TunedFrequency() - Tuned) / 10;
        EXPECT_TRUE(PumpUntil([&] { return Shown() - Before == Moved; }))
            << "the centre reads " << Shown() << " after moving " << Moved << " Hz from " << Before;
    }
    SavePicture(Grab(K().picScopeContainer), "sweep-centre-retuned");
}

// The box beside the frequency is the model's from the start: "Low Side LO" where the model
// tunes an oscillator, "IQ Upper" otherwise.
class LoSideBoxOnX : public ReadoutsOnX, public testing::WithParamInterface<int> {};

TEST_P(LoSideBoxOnX, TheModelsBoxShowsBeforeAnyStart) {
    const int Model = GetParam();
    const RxDefinition* Row = RXDefinitions::Model(Model);
    ASSERT_NE(Row, nullptr);
    ShowMain(Model);
    ui::CheckBox& Shown = Row->VFOControl ? K().chkTuneLo : K().chkIQSelectUpper;
    ui::CheckBox& Other = Row->VFOControl ? K().chkIQSelectUpper : K().chkTuneLo;
    EXPECT_EQ(WidgetAt(CentreOf(Shown)), Shown.Widget()) << Shown.Caption() << " is not on the screen";
    EXPECT_FALSE(Other.Widget()->isVisible()) << Other.Caption() << " shows";
    SavePicture(Grab(K().frFreqCtl), "lo-side-model-" + std::to_string(Model));
}

INSTANTIATE_TEST_SUITE_P(Models, LoSideBoxOnX, testing::Values(0, 13));

}  // namespace
