// Lists revealed on hover or on request, and the floating LMS panel, as the screen shows them
// and as real clicks reach them.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <fstream>
#include <sstream>
#include <string>

#include "controls/modBandPlan.h"
#include "frame/core/PublicVars.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/clsVFO.h"
#include "mainwindow/xtests/MainWindowOnX.h"
#include "platform/ui/Units.h"

namespace fs = std::filesystem;

namespace {

// The widget at a screen point belongs to W (is W or one of its children).
bool Shows(QWidget* W, QPoint Global) {
    QWidget* At = QApplication::widgetAt(Global);
    return At && W && (At == W || W->isAncestorOf(At));
}

// The mouse finds W at its centre and near each of its corners: nothing covers part of it.
std::string Uncovered(QWidget* W) {
    const QRect R = W->rect().adjusted(2, 2, -2, -2);
    for (const QPoint P : {R.center(), R.topLeft(), R.topRight(), R.bottomLeft(), R.bottomRight()}) {
        const QPoint Global = W->mapToGlobal(P);
        if (!Shows(W, Global)) {
            QWidget* At = QApplication::widgetAt(Global);
            return "at " + std::to_string(P.x()) + "," + std::to_string(P.y()) + " of it lies " +
                   (At ? std::string(At->metaObject()->className()) : std::string("nothing"));
        }
    }
    return "";
}

// Pixels inside a closed list's text area (its frame and arrow left out) that read against
// the background Back.
int ReadablePixels(const QImage& Box, uint32_t Back) {
    int Count = 0;
    for (int Y = 4; Y < Box.height() - 4; ++Y)
        for (int X = 4; X < Box.width() - 24; ++X)
            if (ui::ContrastRatio(ui::FromQColor(Box.pixelColor(X, Y)), Back) >= 3.0) ++Count;
    return Count;
}

QComboBox* ComboOf(const ui::Control& C) { return qobject_cast<QComboBox*>(C.Widget()); }

class ListsOnX : public MainWindowOnX {
protected:
    // Opens the drop-down of List by a click on it and chooses its row Row by a click.
    void ChooseByMouse(const ui::Control& List, int Row) {
        QComboBox* Box = ComboOf(List);
        ASSERT_NE(Box, nullptr);
        Click(List);
        ASSERT_TRUE(PumpUntil([&] { return Box->view()->isVisible(); }, std::chrono::seconds(2)))
            << List.Name() << ": a click did not open its drop-down (visible: " << List.Visible() << ")";
        Pump(200);  // the drop-down's opening animation
        SavePicture(Grab(), List.Name() + "-open");
        QAbstractItemView* View = Box->view();
        const QRect Item = View->visualRect(Box->model()->index(Row, 0));
        ASSERT_TRUE(Item.isValid()) << "row " << Row;
        Click(View->viewport(), Item.center());
        Pump(200);
    }
};

// A second plan beside the shipped one: the shipped plan under another name and caption.
void WriteSecondPlan(const fs::path& Folder) {
    std::ifstream In(Folder / "HF_Bands.bpl", std::ios::binary);
    std::stringstream Text;
    Text << In.rdbuf();
    std::string S = Text.str();
    const auto Replace = [&S](const std::string& From, const std::string& To) {
        const size_t At = S.find(From);
        if (At != std::string::npos) S.replace(At, From.size(), To);
    };
    Replace("Name=HF_Bands", "Name=Second_Plan");
    Replace("Caption=HF Bands", "Caption=Second Plan");
    std::ofstream(Folder / "Second_Plan.bpl", std::ios::binary) << S;
}

TEST_F(ListsOnX, TheBandPlanListRevealedOnHoverIsOnTopAndChoosesAPlan) {
    WriteSecondPlan(Home.Path());
    ShowMain();
    ASSERT_EQ(K().cboBandSelect.ListCount(), 2);
    ASSERT_EQ(CurrentMainBandIndex, 0);

    // Over the frame's caption above the plan list: the list shows and is what the mouse finds.
    ui::ComboBox& Plans = K().cboBandSelect;
    QWidget* Frame = K().frPresets.Widget();
    MoveTo(Frame, QPoint(Plans.Widget()->geometry().center().x(), 4));
    ASSERT_TRUE(Plans.Visible()) << "hovering the presets frame did not reveal the plan list";
    SavePicture(Grab(K().frPresets), "bandplan-revealed");
    EXPECT_EQ(Uncovered(Plans.Widget()), "");
    EXPECT_GT(ReadablePixels(Grab(Plans), Main.BackColor()), 20) << "the closed list shows no readable plan name";

    ChooseByMouse(Plans, 1);
    EXPECT_EQ(Plans.ListIndex(), 1);
    EXPECT_EQ(CurrentMainBandIndex, 1) << "choosing the second plan did not apply it";
    EXPECT_EQ(K().frPresets.Caption(), "Second Plan");
    SavePicture(Grab(K().frPresets), "bandplan-chosen");
}

TEST_F(ListsOnX, TheSubBandControlsRevealedAreOnTop) {
    ShowMain();
    // The caption that stands for the sub-band list shows over the sub-band buttons.
    ui::Label& Caption = K().lblSubBand;
    QWidget* Frame = K().frPresets.Widget();
    MoveTo(Frame, QPoint(Frame->width() / 2, Frame->height() - 4));
    ASSERT_TRUE(Caption.Visible());
    EXPECT_EQ(Uncovered(Caption.Widget()), "");

    // Over the caption: the sub-band list takes its place and is what the mouse finds.
    ui::ComboBox& SubBands = K().cboSubBandSelect;
    MoveTo(Caption);
    ASSERT_TRUE(SubBands.Visible()) << "hovering the sub-band caption did not reveal the list";
    SavePicture(Grab(K().frPresets), "subband-revealed");
    EXPECT_EQ(Uncovered(SubBands.Widget()), "");
}

TEST_F(ListsOnX, TheTuningStepListOpensOnAClickAndSetsTheStep) {
    ShowMain();
    ASSERT_NE(ReceiverObjects::VFO, nullptr);
    ui::ComboBox& Steps = K().cboTuningSteps;
    // A right click on the rate caption offers the list of steps.
    Click(K().lblTuningRate, std::nullopt, 2);
    ASSERT_TRUE(PumpUntil([&] { return Steps.Visible(); }, std::chrono::seconds(2)));
    ASSERT_GT(Steps.ListCount(), 3);
    const int Row = Steps.ListIndex() == 2 ? 3 : 2;

    ChooseByMouse(Steps, Row);
    EXPECT_EQ(Steps.ListIndex(), Row);
    EXPECT_EQ(ReceiverObjects::VFO->TuneStepLSD(), std::min(TuningStepArray[static_cast<size_t>(Row)], 10000))
        << "the step chosen by the mouse was not set";
    SavePicture(Grab(K().picFreqDisp), "tuningstep-chosen");
}

// A point of the window's own background, beside every control; none when there is none.
std::optional<QPoint> Background(QWidget* Window) {
    for (int Y = Window->height() - 3; Y > 2; Y -= 3)
        for (int X = Window->width() - 3; X > 2; X -= 3)
            if (QApplication::widgetAt(Window->mapToGlobal(QPoint(X, Y))) == Window) return QPoint(X, Y);
    return std::nullopt;
}

TEST_F(ListsOnX, TheTuningStepListOpensOnTheStepInForceAndClosesOnAClickBesideIt) {
    ShowMain();
    clsVFO& V = *ReceiverObjects::VFO;
    ui::ComboBox& Steps = K().cboTuningSteps;
    QComboBox* Box = ComboOf(Steps);
    ASSERT_NE(Box, nullptr);
    // Unlocked, the digit under the mouse sets the step: 1 kHz, 10 Hz, 10 kHz.
    for (int Digit : {4, 6, 3}) {
        SCOPED_TRACE(Digit);
        V.TuneStepLock = false;
        MoveTo(K().lbl7Seg.Item(Digit));
        const double Step = V.TuneStep();
        Click(K().lblTuningRate, std::nullopt, 2);
        ASSERT_TRUE(PumpUntil([&] { return Steps.Visible(); }, std::chrono::seconds(2)));
        ASSERT_EQ(V.TuneStep(), Step) << "opening the list changed the step";
        const auto Row = std::find(TuningStepArray.begin(), TuningStepArray.end(), static_cast<int32_t>(Step));
        ASSERT_NE(Row, TuningStepArray.end()) << Step;
        EXPECT_EQ(Box->currentText().toStdString(), Steps.List(static_cast<int>(Row - TuningStepArray.begin())));
        EXPECT_EQ(qobject_cast<QComboBox*>(WidgetAt(CentreOf(Steps))), Box) << "the list is not where it opened";
        SavePicture(Grab(K().frFreqCtl), "tuningstep-open-" + std::to_string(Digit));
        // A click on the window's background closes it.
        const std::optional<QPoint> Beside = Background(Main.Widget());
        ASSERT_TRUE(Beside.has_value()) << "no background to click";
        Click(Main.Widget(), Beside);
        EXPECT_TRUE(PumpUntil([&] { return !Steps.Visible(); }, std::chrono::seconds(2))) << "the list stays open";
    }
}

class FloatingPanelOnX : public MainWindowOnX {
protected:
    // The LMS panel lies wholly on the window's screen, inside the window, and is what the
    // mouse finds at its centre.
    void ExpectPanelWhollyShown(const std::string& Why) {
        ui::Frame& Panel = K().frLMSAdjust;
        ASSERT_TRUE(PumpUntil([&] { return Panel.Visible(); }, std::chrono::seconds(2))) << Why << ": no panel";
        QWidget* W = Panel.Widget();
        const QRect OnScreen(W->mapToGlobal(QPoint(0, 0)), W->size());
        const QRect Screen = Main.Widget()->screen()->geometry();
        const QRect Window(Main.Widget()->mapToGlobal(QPoint(0, 0)), Main.Widget()->size());
        EXPECT_TRUE(Screen.contains(OnScreen)) << Why << ": panel at " << OnScreen.x() << "," << OnScreen.y() << " "
                                               << OnScreen.width() << "x" << OnScreen.height();
        EXPECT_TRUE(Window.contains(OnScreen)) << Why << ": the window clips the panel";
        EXPECT_EQ(Uncovered(W), "") << Why;
        SavePicture(Grab(), Why);
    }
};

TEST_F(FloatingPanelOnX, TheLmsPanelOpensWhollyOnScreenAndOnTop) {
    ShowMain();
    int ReducerTried = 0, NotchTried = 0;
    // A right click on each box where the display size shows it opens the panel; its "X"
    // closes it (the panel kept in the window may cover the box).
    const auto Try = [&](ui::CheckBox& Box, const std::string& Name, int& Tried) {
        QWidget* B = Box.Widget();
        const QRect Window(Main.Widget()->mapToGlobal(QPoint(0, 0)), Main.Widget()->size());
        if (!B->isVisible() || !Window.contains(CentreOf(Box))) return;
        ++Tried;
        Click(Box, std::nullopt, 2);
        ExpectPanelWhollyShown(Name);
        Click(K().lblLMSNotchAdjustDismiss);
        EXPECT_TRUE(PumpUntil([&] { return !K().frLMSAdjust.Visible(); }, std::chrono::seconds(2))) << Name << ": its \"X\" closes it";
    };
    for (int Size : {0, 1, 2, 3}) {
        SCOPED_TRACE("display size " + std::to_string(Size));
        ChooseDisplaySize(Size);
        Try(K().chkNoiseReducer, "lms-reducer-" + std::to_string(Size), ReducerTried);
        Try(K().chkLMSNotch, "lms-notch-" + std::to_string(Size), NotchTried);
    }
    EXPECT_GT(ReducerTried, 0);
    EXPECT_GT(NotchTried, 0);
}

}  // namespace
