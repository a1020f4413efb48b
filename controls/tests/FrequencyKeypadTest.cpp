// The frequency keypad: typing, entering in Hz, kHz and MHz, bad entries, dismissing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <string>
#include <vector>

#include "controls/FrequencyKeypad.h"
#include "frame/core/Format.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/clsVFO.h"
#include "platform/ui/Form.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Units.h"

namespace {

// Holds a keypad wired to a real tuning core. The core starts at 3.5 MHz, given in 0.1 Hz as
// 35000000, while its limits of 10,000 and 200,000,000 are in whole Hz. Message boxes are recorded
// and answered, so none waits for a user.
class Keypad : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Window.Load());
        // The digit buttons must exist before Install receives the array, and Type later finds
        // them by their value as index.
        for (int I = 0; I < 10; ++I) Digits.Add(I);
        ReceiverObjects::VFO = std::make_unique<clsVFO>();
        V().LetRxMaxFreq(200000000);
        V().LetRXMinFreq(10000);
        V().LetTunedFrequency(35000000);
        Panel.SetVisible(false);
        ui::SetMsgBoxResponder([this](const ui::MsgBoxRequest& R) {
            Boxes.push_back(R.Prompt);
            return static_cast<int>(ui::vbOK);
        });
        FrequencyKeypad::Install({Panel, Strip, Caption, Dismiss, Entry, Digits, Point, Back, Clear, Hz, KHz, MHz, KPD});
        clsVFO::TellUser = clsVFO::ShowOutcome;  // as the main window tells the tuning's outcomes
    }
    // The message hooks go first because the responder captures this fixture. The keypad's
    // handlers are then removed before the core they tune and the window they sit on.
    void TearDown() override {
        clsVFO::TellUser = nullptr;
        ui::SetMsgBoxResponder(nullptr);
        FrequencyKeypad::Remove();
        ReceiverObjects::VFO.reset();
        Window.Unload();
        // Runs Qt's deferred deletions now, as no event loop may follow to do it before the next
        // test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    clsVFO& V() { return *ReceiverObjects::VFO; }
    // Presses the keypad's buttons for each character: digits, "." and "<" for "Bksp".
    void Type(const std::string& Keys) {
        // Characters other than digits, the point and "<" must not be passed: they would turn into
        // an index outside the ten buttons.
        for (char Ch : Keys) {
            if (Ch == '.') Point.OnClick();
            else if (Ch == '<') Back.OnClick();
            else Digits.Item(Ch - '0').OnClick();
        }
    }
    // KPD toggles the panel, so it is pressed only when the panel is hidden; pressing it also
    // empties the entry. A failed assertion here leaves this helper, not the calling test.
    void Show() {
        if (!Panel.Visible()) KPD.OnClick();
        ASSERT_TRUE(Panel.Visible());
    }

    // The window comes first and each container before its contents, since members are built in
    // this order and destroyed in reverse.
    ui::Form Window{"frmMain"};
    ui::PictureBox Panel{Window, "picKeyboard"};
    ui::PictureBox Strip{Panel, "picFKeysCaption"};
    ui::Label Caption{Strip, "lblFKeysCaption"};
    ui::Label Dismiss{Strip, "lblFKeysDismiss"};
    ui::Label Entry{Panel, "lblKeyFDisplay"};
    ui::CommandButtonArray Digits{Panel, "cmdFKeys"};
    ui::CommandButton Point{Panel, "cmdFKeysDP"};
    ui::CommandButton Back{Panel, "cmdFKeysBksp"};
    ui::CommandButton Clear{Panel, "cmdFkeysClear"};
    ui::CommandButton Hz{Panel, "cmdFKeysEnter"};
    ui::CommandButton KHz{Panel, "cmdFKeysKHz"};
    ui::CommandButton MHz{Panel, "cmdFkeysMHz"};
    ui::CommandButton KPD{Window, "cmdEnterFreq"};
    std::vector<std::string> Boxes;
};

TEST_F(Keypad, EntriesTuneInTheirUnitAndHideThePanel) {
    struct Case {
        const char* Keys;
        char Unit;  // 'H', 'K' or 'M'

        int32_t Tuned;  // 0.1 Hz
        const char* Told = nullptr;  // the start of the message an entry beyond the limits gives
    };
    // The receiver is not retuned between rows, so a refused row expects the frequency of the last
    // accepted one and the order matters. Results are rounded to tenths: 21474836.47 Hz is
    // 214748364.7 tenths and gives 214748365.
    const Case Cases[] = {
        {"7.05", 'M', 70500000},
        {"7050", 'K', 70500000},
        {"7050000", 'H', 70500000},
        {"7.05.3", 'M', 70500000},  // the part before the second point counts
        {"14.0000005", 'M', 140000005},
        // Outside what the receiver reaches: refused, the receiver stays where it was.
        {"0.00005", 'H', 140000005, "0.0 Hz is outside"},  // 0.0005 tenths
        {".", 'H', 140000005, "0.0 Hz is outside"},
        {"999999999", 'H', 140000005, "999,999,999.0 Hz is outside"},  // past 32 bits
        {"123456789012345678901234567890", 'K', 140000005, "123,456,789,012,3"},  // no overflow
        {"21474836.47", 'H', 214748365},                     // the largest that fits
        {"200000.001", 'K', 214748365, "200,000,001.0 Hz is outside"},  // just past the upper limit
        {"200000", 'K', 2000000000},                         // the upper limit itself
    };
    for (const Case& C : Cases) {
        Boxes.clear();
        Show();
        Type(C.Keys);
        EXPECT_EQ(Entry.Caption(), C.Keys);
        (C.Unit == 'H' ? Hz : C.Unit == 'K' ? KHz : MHz).OnClick();
        QCoreApplication::processEvents();  // the window tells the outcome from its event loop
        EXPECT_EQ(V().TunedFrequency(), C.Tuned) << C.Keys;
        EXPECT_FALSE(Panel.Visible()) << C.Keys;
        EXPECT_EQ(FrequencyKeypad::Entered(), "") << C.Keys;
        EXPECT_EQ(Entry.Caption(), "") << C.Keys;
        // Must be fatal, because the checks below read the first box. The panel hides and the
        // entry empties for refused entries too.
        ASSERT_EQ(Boxes.size(), C.Told ? 1u : 0u) << C.Keys;
        if (C.Told) {
            EXPECT_EQ(Boxes[0].rfind(C.Told, 0), 0u) << Boxes[0];
            EXPECT_NE(Boxes[0].find("can tune now: 10,000.0 Hz to 200,000,000.0 Hz."), std::string::npos) << Boxes[0];
            EXPECT_NE(Boxes[0].find("stays at " + Format(C.Tuned / 10.0, "#,##0.0") + " Hz"), std::string::npos) << Boxes[0];
        }
    }
}

TEST_F(Keypad, EditingKeysAndEmptyEntries) {
    Show();
    Back.OnClick();
    EXPECT_EQ(FrequencyKeypad::Entered(), "") << "Bksp on an empty entry";
    Type("123<4");
    EXPECT_EQ(Entry.Caption(), "124");
    Clear.OnClick();
    EXPECT_EQ(Entry.Caption(), "");
    // An empty entry tunes nothing and tells nothing, unlike a lone point, which counts as 0 Hz
    // and is refused.
    Hz.OnClick();
    EXPECT_FALSE(Panel.Visible()) << "an empty entry only hides";
    EXPECT_EQ(V().TunedFrequency(), 35000000);
}

TEST_F(Keypad, DismissingKeepsTheEntryUntilTheNextShowing) {
    Show();
    EXPECT_EQ(Dismiss.ForeColor(), ui::RGB(255, 0, 0));
    EXPECT_EQ(Caption.ForeColor(), ui::RGB(255, 255, 255));
    Type("145");
    Dismiss.OnClick();
    EXPECT_FALSE(Panel.Visible());
    EXPECT_EQ(FrequencyKeypad::Entered(), "145");
    KPD.OnClick();
    EXPECT_EQ(FrequencyKeypad::Entered(), "");
    EXPECT_EQ(Entry.Caption(), "");
    KPD.OnClick();
    EXPECT_FALSE(Panel.Visible()) << "KPD hides a shown keypad";
    EXPECT_EQ(V().TunedFrequency(), 35000000);
}

TEST_F(Keypad, TypedCharactersWorkAsTheButtons) {
    struct Case {
        const char* Typed;
        int32_t Tuned;
        bool Shown;
    };
    // Tuned is what the entry amounts to, even if it is refused. In "1234\bh" the backspace leaves
    // 123, and "h" enters it as Hz: 1230 tenths. In "55c6.5H" the "c" clears 55, leaving 6.5 Hz.
    // Return enters in Hz as well. The row that leaves the panel open must stay last, or the next
    // one would start with its "8" still entered.
    const Case Cases[] = {
        {"7050k", 70500000, false},
        {"7050K", 70500000, false},
        {"7.05m", 70500000, false},
        {"1234\bh", 1230, false},
        {"99x\r", 990, false},       // other characters do nothing
        {"55c6.5H", 65, false},
        {"8\x1b", 35000000, false},  // Esc dismisses
        {"8", 35000000, true},
    };
    for (const Case& C : Cases) {
        V().LetTunedFrequency(35000000);
        Show();
        for (const char* P = C.Typed; *P; ++P) Panel.OnKeyPress(static_cast<unsigned char>(*P));
        // Below the receiver's lowest frequency: refused, nothing moves.
        EXPECT_EQ(V().TunedFrequency(), C.Tuned < 100000 ? 35000000 : C.Tuned) << C.Typed;
        EXPECT_EQ(Panel.Visible(), C.Shown) << C.Typed;
    }
}

TEST_F(Keypad, DraggedByStripCaptionAndBody) {
    Panel.Move(1000, 1000, 2700, 2400);
    Show();
    for (ui::Control* Handle : {static_cast<ui::Control*>(&Panel), static_cast<ui::Control*>(&Strip),
                                static_cast<ui::Control*>(&Caption)}) {
        // Read again for each handle, as the previous drag has left the panel elsewhere.
        const int Left = Panel.Left(), Top = Panel.Top();
        // The fractions show rounding to the nearest unit: 400 - 100.4 = 299.6 moves the panel by
        // 300, and 350 - 50.6 = 299.4 by 299.
        Handle->OnMouseDown(1, 0, 100.4, 50.6);
        Handle->OnMouseMove(1, 0, 400, 350);
        EXPECT_EQ(Panel.Left(), Left + 300) << Handle->Name();
        EXPECT_EQ(Panel.Top(), Top + 299) << Handle->Name();
        Handle->OnMouseUp(1, 0, 400, 350);
        Handle->OnMouseMove(0, 0, 900, 900);
        EXPECT_EQ(Panel.Left(), Left + 300) << "no drag after the release";
    }
}

}  // namespace
