/*
 * Exercises the combo box, text box, line and dial controls against the Qt widgets behind them.
 * Most checks set something through the control and read it back from both sides, or change the
 * widget as a user would and watch the control's event. The combo box checks rest on indexes that
 * start at 0, with -1 for no selection, and on item data that moves with its item. The fixture
 * loads the form first, so the widgets exist while the tests run.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDial>
#include <QLineEdit>
#include <string>
#include <vector>

#include "platform/ui/Form.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TextControls.h"

namespace {

class TextControlsTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(F.Load()); }
    void TearDown() override {
        F.Unload();
        // Widgets queued with deleteLater go away only when this event is delivered, so it is sent
        // before the next test starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ui::Form F{"frmTextControls"};
};

TEST_F(TextControlsTest, ComboBoxItemDataFollowsItsItem) {
    ui::ComboBox C(F, "cboHamLibModel");
    C.SetSorted(true);
    struct Row {
        const char* Text;
        int32_t Data;
    };
    for (const Row& R : {Row{"Yaesu:FT-817", 120}, Row{"dummy:Dummy", 1}, Row{"Icom:IC-706", 311}, Row{"Elecraft:K2", 2021}}) {
        C.AddItem(R.Text);
        // In a sorted box the new item can land anywhere, so its data must go to the index that
        // NewIndex reports right after the add. "dummy:Dummy" is added second but lands at 0,
        // which pushes "Yaesu:FT-817" to 1.
        C.SetItemData(C.NewIndex(), R.Data);
    }
    const std::vector<std::string> Order = {"dummy:Dummy", "Elecraft:K2", "Icom:IC-706", "Yaesu:FT-817"};
    const std::vector<int32_t> Data = {1, 2021, 311, 120};
    for (int I = 0; I < 4; ++I) {
        // A plain byte comparison would put "dummy:Dummy" last, because lowercase letters come
        // after uppercase ones.
        EXPECT_EQ(C.List(I), Order[static_cast<size_t>(I)]) << "sorted without regard to case";
        EXPECT_EQ(C.ItemData(I), Data[static_cast<size_t>(I)]);
    }
    EXPECT_EQ(C.ItemData(4), 0);
    C.SetItemData(-1, 5);  // ignored
    auto* W = static_cast<QComboBox*>(C.Widget());
    for (int I = 0; I < 4; ++I) EXPECT_EQ(W->itemText(I).toStdString(), Order[static_cast<size_t>(I)]);

    ui::ComboBox Plain(F, "cboSDRModel");
    Plain.AddItem("b");
    Plain.AddItem("a", 0);
    EXPECT_EQ(Plain.NewIndex(), 0);
    EXPECT_EQ(Plain.List(0), "a") << "an unsorted box takes the index given";
    // Removing the selected item: its data and the selection go with it, without a Click.
    int Clicks = 0;
    C.OnClick = [&] { ++Clicks; };
    C.SetListIndex(1);
    C.RemoveItem(1);
    C.RemoveItem(7);  // ignored
    EXPECT_EQ(C.ListCount(), 3);
    EXPECT_EQ(C.ListIndex(), -1);
    // "Elecraft:K2" was removed from index 1, so "Icom:IC-706" moves up from 2 to 1 and brings its
    // 311 along.
    EXPECT_EQ(C.ItemData(1), 311);
    EXPECT_EQ(W->count(), 3);
    EXPECT_EQ(W->itemText(1).toStdString(), "Icom:IC-706");
    // The single click comes from SetListIndex(1); the removal dropped the selection silently.
    EXPECT_EQ(Clicks, 1);
    C.Clear();
    EXPECT_EQ(C.NewIndex(), -1);
}

TEST_F(TextControlsTest, ComboBoxStyles) {
    ui::ComboBox List(F, "cboComPort");
    EXPECT_EQ(List.Style(), ui::ComboStyle::DropDownList);
    EXPECT_FALSE(static_cast<QComboBox*>(List.Widget())->isEditable());
    ui::ComboBox Typed(F, "cboRunPriority");
    int Clicks = 0;
    Typed.OnClick = [&] { ++Clicks; };
    Typed.SetStyle(ui::ComboStyle::DropDownCombo);
    for (const char* Item : {"Realtime", "High"}) Typed.AddItem(Item);
    auto* W = static_cast<QComboBox*>(Typed.Widget());
    ASSERT_TRUE(W->isEditable());
    W->setEditText("Whatever");  // typing selects nothing
    EXPECT_EQ(Typed.ListIndex(), -1);
    EXPECT_EQ(Clicks, 0);
}

TEST_F(TextControlsTest, ComboBoxClickOnlyOnARealChange) {
    ui::ComboBox C(F, "cboBandSelect");
    int Clicks = 0;
    C.OnClick = [&] { ++Clicks; };
    for (const char* Item : {"HF_Bands", "LW", "MW"}) C.AddItem(Item);
    EXPECT_EQ(C.ListCount(), 3);
    // A QComboBox normally makes the first item added to an empty box current, so the control has
    // to keep the selection at -1 itself.
    EXPECT_EQ(C.ListIndex(), -1);
    EXPECT_EQ(Clicks, 0) << "adding items selects nothing";

    C.SetListIndex(1);
    C.SetListIndex(1);
    EXPECT_EQ(Clicks, 1);
    EXPECT_EQ(C.Text(), "LW");
    // With three items the valid indexes are 0 to 2; these values leave both the selection and the
    // click count as they were.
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
    // The insert at 0 shifts "MW" from index 2 to 3, and the selected index has to follow it.
    EXPECT_EQ(C.List(C.ListIndex()), "MW");
    EXPECT_EQ(C.List(7), "");
    C.Clear();
    EXPECT_EQ(C.ListCount(), 0);
    EXPECT_EQ(C.ListIndex(), -1);
    // Neither the shifted index nor the selection lost in Clear counts as a click.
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
    // The box is worked out from the ends: 12465 - 0 gives the width, and the shared y of 2875
    // gives the top.
    EXPECT_EQ(L.Width(), 12465);
    EXPECT_GT(L.Height(), 0) << "a level line still has a pixel of height";
    L.SetVisible(false);
    EXPECT_FALSE(L.Widget()->isVisible());
}

TEST_F(TextControlsTest, DialNotchesCanBeTurnedOff) {
    ui::Dial D(F, "dialtuner");
    auto* W = static_cast<QDial*>(D.Widget());
    ASSERT_NE(W, nullptr);
    // A QDial hides its notches by default, so the control must have turned them on.
    EXPECT_TRUE(W->notchesVisible());
    D.SetNotchesVisible(false);
    EXPECT_FALSE(D.NotchesVisible());
    EXPECT_FALSE(W->notchesVisible());
}

}  // namespace
