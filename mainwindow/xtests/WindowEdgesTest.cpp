// Where the main window's controls are on the screen as the window changes around them: the
// title bar that "Title Bar Off" takes away while receiving, and the bottom edge of each
// display size.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QWidget>
#include <string>
#include <vector>

#include "frame/core/SharedVars.h"
#include "mainwindow/xtests/MainWindowOnX.h"

namespace {

QPoint ClientCorner(QWidget* W) { return W->mapToGlobal(QPoint(0, 0)); }
bool Framed(QWidget* W) { return W->frameGeometry().top() < W->geometry().top(); }

class TitleBarOffOnX : public MainWindowOnX {
protected:
    void SetUp() override {
        MainWindowOnX::SetUp();
        if (IsSkipped()) return;
        Store("FormCaptionOffOnPwrOn", "True");
    }
    // Waits until the window manager has put the frame on or taken it away, then until the
    // client area is back at Corner; false when it does not come back.
    bool SettlesAt(bool WithFrame, QPoint Corner) {
        QWidget* W = Main.Widget();
        if (!PumpUntil([&] { return Framed(W) == WithFrame; })) return false;
        return PumpUntil([&] { return ClientCorner(W) == Corner; }, std::chrono::seconds(2));
    }
};

TEST_F(TitleBarOffOnX, TheControlsStayUnderThePointerWhenTheTitleBarGoesAndComesBack) {
    ShowMain();
    QWidget* W = Main.Widget();
    ASSERT_TRUE(PumpUntil([&] { return Framed(W); })) << "the window starts without its title bar";
    const QPoint Corner = ClientCorner(W);
    ui::OptionButton& On = K().optPwr.Item(0);
    ui::OptionButton& Off = K().optPwr.Item(1);
    const QPoint OnAt = CentreOf(On);

    // A double-click on "On": the title bar goes, the client area stays where it was.
    DoubleClick(On);
    ASSERT_TRUE(PumpUntil([] { return ReceiverRunning; })) << "a double-click on \"On\" left the receiver off";
    EXPECT_TRUE(SettlesAt(false, Corner)) << "the client area moved from " << Corner.x() << "," << Corner.y() << " to "
                                          << ClientCorner(W).x() << "," << ClientCorner(W).y();
    SavePicture(Grab(), "title-bar-off-receiving");
    EXPECT_EQ(WidgetAt(OnAt), On.Widget()) << "\"On\" left the pointer";
    // A second click where "On" was, as a slow double-click makes it, keeps the receiver on.
    XInput::MoveTo(OnAt);
    XInput::Button(1, true);
    XInput::Button(1, false);
    Pump(300);
    EXPECT_TRUE(ReceiverRunning) << "a second click on \"On\" switched the receiver off";
    EXPECT_TRUE(On.Value());

    // "Off" brings the title bar back around the client area, which again stays.
    const QPoint OffAt = CentreOf(Off);
    Click(Off);
    ASSERT_TRUE(PumpUntil([] { return !ReceiverRunning; }));
    EXPECT_TRUE(SettlesAt(true, Corner)) << "the client area moved to " << ClientCorner(W).x() << ","
                                         << ClientCorner(W).y();
    EXPECT_EQ(WidgetAt(OffAt), Off.Widget()) << "\"Off\" left the pointer";
    EXPECT_EQ(WidgetAt(OnAt), On.Widget());
}

// ---- The bottom edge of each size ----

// The frequency frame reaches from the top band into the second by design; everything in it
// and everything else lies wholly within one band.
bool SpansBands(const ui::Control& C) { return C.Name() == "frFreqCtl"; }

// The visible controls that the client area's bottom edge cuts through: what their containers
// let show of them starts inside the client area and ends below it.
void CutControls(const ui::Container& In, QWidget* Window, std::vector<std::string>& Cut) {
    for (const ui::Control* C : In.Controls()) {
        QWidget* Wid = C->Widget();
        if (!Wid || !Wid->isVisibleTo(Window)) continue;
        QRect R(Wid->mapTo(Window, QPoint(0, 0)), Wid->size());
        for (QWidget* P = Wid->parentWidget(); P && P != Window; P = P->parentWidget())
            R &= QRect(P->mapTo(Window, QPoint(0, 0)), P->size());
        if (!SpansBands(*C) && R.intersects(Window->rect()) && R.bottom() > Window->rect().bottom())
            Cut.push_back(C->Name() + " (" + std::to_string(R.top()) + " to " + std::to_string(R.bottom()) + ")");
        if (const auto* Inner = dynamic_cast<const ui::Container*>(C)) CutControls(*Inner, Window, Cut);
    }
}

class DisplaySizeEdgesOnX : public TitleBarOffOnX, public testing::WithParamInterface<bool> {};

TEST_P(DisplaySizeEdgesOnX, EachSizeEndsAboveTheNextBand) {
    const bool TitleBarOff = GetParam();
    if (!TitleBarOff) Store("FormCaptionOffOnPwrOn", "False");
    ShowMain();
    PowerOn();
    QWidget* W = Main.Widget();
    ASSERT_TRUE(PumpUntil([&] { return Framed(W) != TitleBarOff; }));
    const char* Names[] = {"Comp", "Std", "Ext", "Full"};
    for (int Size = 0; Size < 4; ++Size) {
        SCOPED_TRACE(Names[Size]);
        ChooseDisplaySize(Size);
        // The client area ends at the size's last band, or a border's width below it.
        const ui::Control* Last[] = {&K().frPower, &K().frDemod, &K().picRecorder, &K().picCalib};
        QWidget* Band = Last[Size]->Widget();
        const int Bottom = Band->mapTo(W, QPoint(0, Band->height())).y();
        ASSERT_TRUE(PumpUntil([&] { return W->height() >= Bottom && W->height() <= Bottom + 4; }))
            << "window " << W->height() << " high, band bottom " << Bottom;
        std::vector<std::string> Cut;
        CutControls(Main, W, Cut);
        std::string List;
        for (const std::string& N : Cut) List += " " + N;
        EXPECT_TRUE(Cut.empty()) << "the bottom edge at " << W->height() - 1 << " cuts through" << List;
        SavePicture(Grab(), std::string("edge-") + Names[Size] + (TitleBarOff ? "-title-bar-off" : ""));
    }
}

INSTANTIATE_TEST_SUITE_P(TitleBar, DisplaySizeEdgesOnX, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& I) { return I.param ? "Off" : "On"; });

}  // namespace
