#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDial>
#include <QLineEdit>

#include "platform/ui/Form.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TextControls.h"

namespace {

class TextControlsTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(F.Load()); }
    void TearDown() override {
        F.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ui::Form F{"frmTextControls"};
};

TEST_F(TextControlsTest, ComboBoxClickOnlyOnARealChange) {
    ui::ComboBox C(F, "cboBandSelect");
    int Clicks = 0;
    C.OnClick = [&] { ++Clicks; };
    for (const char* Item : {"HF_Bands", "LW", "MW"}) C.AddItem(Item);
    EXPECT_EQ(C.ListCount(), 3);
    EXPECT_EQ(C.ListIndex(), -1);
    EXPECT_EQ(Clicks, 0) << "adding items selects nothing";

    C.SetListIndex(1);
    C.SetListIndex(1);
    EXPECT_EQ(Clicks, 1);
    EXPECT_EQ(C.Text(), "LW");
    for (int Refused : {3, -2, 99}) C.SetListIndex(Refused);
    EXPECT_EQ(C.ListIndex(), 1);
    EXPECT_EQ(Clicks, 1);

    // The user's choice in the widget raises the click too.
    auto* W = static_cast<QComboBox*>(C.Widget());
    ASSERT_NE(W, nullptr);
    EXPECT_EQ(W->currentIndex(), 1);
    W->setCurrentIndex(2);
    EXPECT_EQ(C.ListIndex(), 2);
    EXPECT_EQ(Clicks, 2);

    C.AddItem("first", 0);  // the selection stays on its item
    EXPECT_EQ(C.List(C.ListIndex()), "MW");
    EXPECT_EQ(C.List(7), "");
    C.Clear();
    EXPECT_EQ(C.ListCount(), 0);
    EXPECT_EQ(C.ListIndex(), -1);
    EXPECT_EQ(Clicks, 2);
}

TEST_F(TextControlsTest, LockedTextBoxKeepsTheProgramsText) {
    ui::TextBox T(F, "txtRecordFileName");
    T.SetText("night.wav");
    T.SetLocked(true);
    auto* W = static_cast<QLineEdit*>(T.Widget());
    ASSERT_NE(W, nullptr);
    EXPECT_EQ(W->text().toStdString(), "night.wav");
    EXPECT_TRUE(W->isReadOnly());
    int Changes = 0;
    T.OnChange = [&] { ++Changes; };
    T.SetText("");  // from the program: no change event
    EXPECT_EQ(Changes, 0);
    EXPECT_EQ(T.Text(), "");
}

TEST_F(TextControlsTest, LineKeepsItsEndsAndBox) {
    ui::Line L(F, "linNormal");
    L.SetEnds(0, 2875, 12465, 2875);
    EXPECT_EQ(L.Y1(), 2875);
    EXPECT_EQ(L.X2(), 12465);
    EXPECT_EQ(L.Left(), 0);
    EXPECT_EQ(L.Top(), 2875);
    EXPECT_EQ(L.Width(), 12465);
    EXPECT_GT(L.Height(), 0) << "a level line still has a pixel of height";
    L.SetVisible(false);
    EXPECT_FALSE(L.Widget()->isVisible());
}

TEST_F(TextControlsTest, DialNotchesCanBeTurnedOff) {
    ui::Dial D(F, "dialtuner");
    auto* W = static_cast<QDial*>(D.Widget());
    ASSERT_NE(W, nullptr);
    EXPECT_TRUE(W->notchesVisible());
    D.SetNotchesVisible(false);
    EXPECT_FALSE(D.NotchesVisible());
    EXPECT_FALSE(W->notchesVisible());
}

}  // namespace
