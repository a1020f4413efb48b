/*
 * Follows forms through load, show, hide, unload and destruction, and checks their geometry, modal
 * showing and what becomes of controls and owned windows. TestForm counts the handlers that run
 * and can refuse an unload, so a test can compare those counts with the form's state. The list of
 * loaded forms is shared between tests: the fixture insists that it is empty before a body runs
 * and unloads whatever remains afterwards. Steps that depend on queued events or deferred
 * deletions must pump them before checking.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Pump.h"

namespace {

// Counts what the window asked of it; can refuse to unload.
class TestForm : public ui::Form {
public:
    explicit TestForm(std::string Name) : ui::Form(std::move(Name)) {}
    int Loads = 0, Unloads = 0, Resizes = 0, Queries = 0;
    // Stays at -1 until the first unload query, so a handler that never ran cannot pass for a real
    // mode.
    int LastUnloadMode = -1;
    bool CancelQuery = false, CancelUnload = false;
    int ScaleWidthSeen = -1;

protected:
    void Form_Load() override { ++Loads; }
    void Form_QueryUnload(int& Cancel, int UnloadMode) override {
        // Counted before the refusal, so a cancelled query is counted too.
        ++Queries;
        LastUnloadMode = UnloadMode;
        if (CancelQuery) Cancel = 1;
    }
    void Form_Unload(int& Cancel) override {
        ++Unloads;
        if (CancelUnload) Cancel = 1;
    }
    void Form_Resize() override {
        ++Resizes;
        // Read inside the handler to show that the new size is already in force when the handler
        // runs.
        ScaleWidthSeen = ScaleWidth();
    }
};

// Runs deferred deletions so windows let go of really go.
void Flush() {
    // Events go first because handling them may queue further deletions, which the next line then
    // carries out.
    ui::DoEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class FormTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ui::Forms().empty()) << "an earlier test left a form loaded"; }
    void TearDown() override {
        for (ui::Form* F : ui::Forms()) {
            // A form that still refuses would stay on the list and fail the next test's SetUp. The
            // cast gives null for other kinds of form, which have no such flags.
            if (auto* T = dynamic_cast<TestForm*>(F)) T->CancelQuery = T->CancelUnload = false;
            F->Unload();
        }
        Flush();
    }
};

TEST_F(FormTest, LoadShowHideUnloadAndTheFormsList) {
    TestForm A("frmA"), B("frmB");
    EXPECT_FALSE(A.IsLoaded());
    EXPECT_EQ(A.Widget(), nullptr);

    ASSERT_TRUE(A.Load());
    // Loading a loaded form succeeds without running Form_Load again.
    ASSERT_TRUE(A.Load());
    EXPECT_EQ(A.Loads, 1);
    EXPECT_TRUE(A.IsLoaded());
    EXPECT_FALSE(A.Visible());
    EXPECT_NE(A.Widget(), nullptr);

    // Show loads the form first when needed, so B joins the list behind A.
    B.Show();
    EXPECT_EQ(B.Loads, 1);
    EXPECT_TRUE(B.Visible());
    EXPECT_EQ(ui::Forms(), (std::vector<ui::Form*>{&A, &B}));

    B.Hide();
    EXPECT_FALSE(B.Visible());
    EXPECT_TRUE(B.IsLoaded());

    EXPECT_TRUE(A.Unload());
    EXPECT_EQ(A.Unloads, 1);
    EXPECT_EQ(A.LastUnloadMode, ui::vbFormCode);
    EXPECT_FALSE(A.IsLoaded());
    // The form object outlives its window: after an unload it has no widget but can be loaded
    // again.
    EXPECT_EQ(A.Widget(), nullptr);
    EXPECT_EQ(ui::Forms(), (std::vector<ui::Form*>{&B}));

    A.Show();  // a later load runs Form_Load again and joins at the end
    EXPECT_EQ(A.Loads, 2);
    EXPECT_EQ(ui::Forms(), (std::vector<ui::Form*>{&B, &A}));
}

TEST_F(FormTest, HidingAFormThatIsNotLoadedLoadsIt) {
    TestForm A("frmA");
    A.Hide();
    EXPECT_TRUE(A.IsLoaded());
    EXPECT_FALSE(A.Visible());
    EXPECT_EQ(A.Loads, 1);
}

TEST_F(FormTest, CancelledUnloadKeepsTheForm) {
    struct Case {
        bool Query, Unload;
        int UnloadHandlerRuns;
    };
    // The query comes first. Refusing there means Form_Unload never runs (0); refusing in
    // Form_Unload means it has run once (1).
    for (const Case C : {Case{true, false, 0}, Case{false, true, 1}}) {
        TestForm F("frmF");
        F.Show();
        F.CancelQuery = C.Query;
        F.CancelUnload = C.Unload;
        EXPECT_FALSE(F.Unload());
        EXPECT_TRUE(F.IsLoaded());
        EXPECT_TRUE(F.Visible());
        EXPECT_EQ(F.Unloads, C.UnloadHandlerRuns);
        EXPECT_EQ(ui::Forms().size(), 1u);
        // The refusal has to be lifted so that the form leaves the list before the next case
        // expects exactly one entry.
        F.CancelQuery = F.CancelUnload = false;
        EXPECT_TRUE(F.Unload());
    }
}

TEST_F(FormTest, UserCloseGoesThroughTheUnloadHandlers) {
    TestForm F("frmF");
    F.Show();
    F.CancelUnload = true;
    // Closing the widget takes the path of the title bar's close button, so the handlers get a
    // different mode than from Unload in code.
    F.Widget()->close();
    EXPECT_EQ(F.Queries, 1);
    EXPECT_EQ(F.LastUnloadMode, ui::vbFormControlMenu);
    EXPECT_EQ(F.Unloads, 1);
    EXPECT_TRUE(F.IsLoaded());
    // The window must ignore the close event when the unload is refused, or it would vanish while
    // the form stays loaded.
    EXPECT_TRUE(F.Visible());

    F.CancelUnload = false;
    F.Widget()->close();
    EXPECT_EQ(F.Unloads, 2);
    EXPECT_FALSE(F.IsLoaded());
    EXPECT_TRUE(ui::Forms().empty());
}

// The program's own pattern: a button's handler unloads its form, whose unload handler
// destroys that very button.
class SelfClosingForm : public ui::Form {
public:
    SelfClosingForm() : ui::Form("frmSelf") {}
    // Created in Form_Load and released in Form_Unload, so each load has a new button.
    std::unique_ptr<ui::CommandButton> cmdClose;
    int Unloads = 0;

protected:
    void Form_Load() override {
        cmdClose = std::make_unique<ui::CommandButton>(*this, "cmdClose");
        cmdClose->SetCaption("&Close");
        // Unload leads to Form_Unload, which destroys the button and with it this function while
        // it is still running. Nothing may be added after the call that uses the capture.
        cmdClose->OnClick = [this] { Unload(); };
    }
    void Form_Unload(int&) override {
        ++Unloads;
        cmdClose.reset();
    }
};

TEST_F(FormTest, HandlerMayUnloadItsOwnFormAndDestroyItsControl) {
    SelfClosingForm F;
    F.Show();
    ASSERT_NE(F.cmdClose, nullptr);
    auto* Button = qobject_cast<QPushButton*>(F.cmdClose->Widget());
    ASSERT_NE(Button, nullptr);
    // Button may dangle after this click, so the later checks go through the form.
    Button->click();
    EXPECT_EQ(F.Unloads, 1);
    EXPECT_FALSE(F.IsLoaded());
    // Carries out the old widget's deletion now, so that a late use of it would show up before the
    // form is shown again.
    Flush();
    F.Show();  // and it comes back with a new button
    ASSERT_NE(F.cmdClose, nullptr);
    EXPECT_NE(F.cmdClose->Widget(), nullptr);
}

TEST_F(FormTest, GeometryInTwipsReadsBackWhatWasSet) {
    struct Case {
        ui::BorderStyle Style;
        int FrameWidthTw, FrameHeightTw;  // the original desktop's frame at 96 dpi
    };
    // Width and Height include the frame, the Scale sizes leave it out. A sizable form of 6660 by
    // 4905 has 6660 - 120 = 6540 by 4905 - 450 = 4455 inside.
    for (const Case C : {Case{ui::BorderStyle::Sizable, 8 * 15, 30 * 15}, Case{ui::BorderStyle::FixedDialog, 6 * 15, 28 * 15},
                         Case{ui::BorderStyle::None, 0, 0}}) {
        TestForm F("frmGeo");
        F.SetBorderStyle(C.Style);
        F.Move(1500, 3000, 6660, 4905);
        // The same figures must come back before a window exists and after it is shown, whatever
        // frame the desktop really draws.
        for (const bool Loaded : {false, true}) {
            if (Loaded) F.Show();
            EXPECT_EQ(F.Left(), 1500);
            EXPECT_EQ(F.Top(), 3000);
            EXPECT_EQ(F.Width(), 6660);
            EXPECT_EQ(F.Height(), 4905);
            EXPECT_EQ(F.ScaleWidth(), 6660 - C.FrameWidthTw);
            EXPECT_EQ(F.ScaleHeight(), 4905 - C.FrameHeightTw);
        }
        // Qt's width leaves out the frame: 6540 / 15 = 436 pixels for the sizable style.
        EXPECT_EQ(F.Widget()->width(), (6660 - C.FrameWidthTw) / 15);
        F.Unload();
    }
}

TEST_F(FormTest, SplashStyleWindowHasNoTitleBar) {
    TestForm F("frmSplash");
    F.SetBorderStyle(ui::BorderStyle::FixedDialog);
    F.SetControlBox(false);
    F.SetCaption("");
    F.Move(0, 0, 4665, 1380);
    F.SetStartUpPositionCentreScreen();
    F.Show();
    EXPECT_TRUE(F.Widget()->windowFlags() & Qt::FramelessWindowHint);
    // Without a title bar the frame counts as zero although the style is FixedDialog; otherwise
    // this would be 4665 - 90 = 4575.
    EXPECT_EQ(F.ScaleWidth(), 4665);
    EXPECT_EQ(F.Width(), 4665);
    // Centred on the screen.
    const QRect Screen = F.Widget()->screen()->availableGeometry();
    // The width is 311 pixels, an odd number, and QRect rounds its centre, so one pixel of
    // difference is allowed.
    EXPECT_NEAR(F.Widget()->x() + F.Widget()->width() / 2.0, Screen.center().x(), 1.0);
}

TEST_F(FormTest, ResizeHandlerRunsOnShowAndSizeChange) {
    TestForm F("frmR");
    F.Move(0, 0, 3000, 3000);
    F.Show();
    ui::DoEvents();
    EXPECT_GE(F.Resizes, 1);
    const int Before = F.Resizes;
    // Position and height are kept, so the added resize comes from the width alone. The handler
    // should see 6000 - 120 = 5880.
    F.Move(F.Left(), F.Top(), 6000, 3000);
    ui::DoEvents();
    EXPECT_GT(F.Resizes, Before);
    EXPECT_EQ(F.ScaleWidthSeen, 6000 - 8 * 15);

    const int BeforeMin = F.Resizes;
    F.SetWindowState(ui::vbMinimized);
    EXPECT_EQ(F.WindowState(), ui::vbMinimized);
    // Minimizing counts as a size change for the handler.
    EXPECT_GT(F.Resizes, BeforeMin);
    F.SetWindowState(ui::vbNormal);
    EXPECT_EQ(F.WindowState(), ui::vbNormal);
}

TEST_F(FormTest, ModalShowReturnsWhenHiddenOrUnloaded) {
    TestForm F("frmModal");
    // Show(true) does not return while the form is up, so the call that ends it is queued
    // beforehand and runs inside the modal loop.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(F.Visible());
        F.Hide();
    });
    F.Show(true);
    EXPECT_TRUE(F.IsLoaded());
    EXPECT_FALSE(F.Visible());

    // The form is still loaded from the first round, and this time unloading it ends the loop.
    QTimer::singleShot(0, [&] { F.Unload(); });
    F.Show(true);
    EXPECT_FALSE(F.IsLoaded());
}

TEST_F(FormTest, DestroyingALoadedFormTakesItOffTheList) {
    auto F = std::make_unique<TestForm>("frmGone");
    F->Show();
    ASSERT_EQ(ui::Forms().size(), 1u);
    // There is no Unload call here: the destructor alone has to remove the pointer, or the list
    // would keep a dangling one.
    F.reset();
    EXPECT_TRUE(ui::Forms().empty());
}

// Controls made with the form object appear when it loads and keep their properties.
class MemberControlsForm : public ui::Form {
public:
    MemberControlsForm() : ui::Form("frmMembers") {
        lblInfo.SetCaption("Ready");
        lblInfo.Move(150, 150, 1500, 300);
        lstItems.AddItem("one");
        lstItems.AddItem("two");
    }
    // Declaration order matters: fraBox must exist before lblInfo, which is built inside it, and
    // members are destroyed in reverse, so the label goes before its frame.
    ui::Frame fraBox{*this, "fraBox"};
    ui::Label lblInfo{fraBox, "lblInfo"};
    ui::ListBox lstItems{*this, "lstItems"};
};

TEST_F(FormTest, MemberControlsAppearWhenTheFormLoads) {
    MemberControlsForm F;
    EXPECT_EQ(F.lblInfo.Widget(), nullptr);
    F.Show();
    ASSERT_NE(F.lblInfo.Widget(), nullptr);
    // The label's widget sits inside the frame's, so its position of 150 twips, or 10 pixels,
    // counts from the frame.
    EXPECT_EQ(F.lblInfo.Widget()->parentWidget(), F.fraBox.Widget());
    EXPECT_EQ(F.lblInfo.Widget()->geometry(), QRect(10, 10, 100, 20));
    EXPECT_TRUE(F.lblInfo.Widget()->isVisible());
    F.lblInfo.SetCaption("Changed");
    F.Unload();
    EXPECT_EQ(F.lblInfo.Widget(), nullptr);
    // Caption and items live in the controls, so they survive the loss of the widgets and serve
    // the next load.
    EXPECT_EQ(F.lblInfo.Caption(), "Changed");
    EXPECT_EQ(F.lstItems.ListCount(), 2);
    F.Show();
    ASSERT_NE(F.lstItems.Widget(), nullptr);
    EXPECT_NE(F.lblInfo.Widget(), nullptr);
}

TEST_F(FormTest, OwnedWindowSurvivesItsOwnersUnload) {
    TestForm Owner("frmOwner"), Owned("frmOwned");
    Owner.Show();
    Owned.Show(false, &Owner);
    EXPECT_EQ(Owned.Widget()->parentWidget(), Owner.Widget());
    // Qt deletes child widgets with their parent, so the owned window has to be detached before
    // the owner's goes.
    Owner.Unload();
    // Without this the owner's widget might still be waiting for deletion and the checks below
    // would prove little.
    Flush();
    ASSERT_TRUE(Owned.IsLoaded());
    ASSERT_NE(Owned.Widget(), nullptr);
    EXPECT_EQ(Owned.Widget()->parentWidget(), nullptr);
    EXPECT_TRUE(Owned.Visible());
}

}  // namespace
