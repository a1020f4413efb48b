/*
 * Plays mouse and keyboard input into the X server through XTest, on a connection separate from
 * Qt's, and reads the result back as Qt state and window grabs. Sending input changes nothing in
 * the program until Qt's event loop runs, so the helpers pump events after it. Mouse helpers wait
 * until the server and Qt agree on where the window lies, move the pointer, and then press. A test
 * calls ShowMain after SetUp has filled the program folder and before it touches a control.
 */
#include "mainwindow/xtests/MainWindowOnX.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <string>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <algorithm>
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/ui/Units.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

// ---- XInput ---------------------------------------------------------------------------------

namespace XInput {

namespace {

// Opened at first need and shared by the functions of this namespace. Null means not open, so
// after a failed attempt or a Close the next call tries again.
Display* Connection = nullptr;

// A window that went meanwhile is no reason to end the process (Xlib's own handler would).
int KeepGoing(Display*, XErrorEvent*) { return 0; }

Display* Server() {
    if (!Connection) {
        Connection = XOpenDisplay(nullptr);  // DISPLAY is the private server's
        // Xlib keeps one error handler for the whole process, not one per connection. With this
        // one, a query on a destroyed window comes back as a zero status, which ServerOrigin turns
        // into nullopt.
        if (Connection) XSetErrorHandler(KeepGoing);
    }
    return Connection;
}

// XSync flushes the requests and waits until the server has processed them. That says nothing
// about the application having handled the resulting events, which takes a Pump.
void Send() {
    if (Display* D = Server()) XSync(D, False);
}

}  // namespace

void MoveTo(QPoint Global) {
    Display* D = Server();
    if (!D) return;
    // Screen -1 is the one the pointer is on. The last argument of the XTest calls is a delay in
    // milliseconds; CurrentTime is 0, so there is none.
    XTestFakeMotionEvent(D, -1, Global.x(), Global.y(), CurrentTime);
    Send();
}

// XButton counts as X does: 1 left, 2 middle, 3 right. A press needs its release, or the server
// holds the button down for whatever comes next.
void Button(int XButton, bool Press) {
    Display* D = Server();
    if (!D) return;
    XTestFakeButtonEvent(D, static_cast<unsigned>(XButton), Press ? True : False, CurrentTime);
    Send();
}

// Modifiers go down in the given order and up in reverse: {Control, Shift} with S gives Control,
// Shift, S down, then S, Shift, Control up. A symbol is mapped to its physical key, so one that
// needs Shift must have Shift among the modifiers.
void Key(unsigned long Sym, std::initializer_list<unsigned long> Modifiers) {
    Display* D = Server();
    if (!D) return;
    auto Code = [D](unsigned long S) { return XKeysymToKeycode(D, static_cast<::KeySym>(S)); };
    for (unsigned long M : Modifiers) XTestFakeKeyEvent(D, Code(M), True, CurrentTime);
    XTestFakeKeyEvent(D, Code(Sym), True, CurrentTime);
    XTestFakeKeyEvent(D, Code(Sym), False, CurrentTime);
    for (auto It = std::rbegin(Modifiers); It != std::rend(Modifiers); ++It) XTestFakeKeyEvent(D, Code(*It), False, CurrentTime);
    Send();
}

// The key stays down on the server until a second call with Down false, and modifies input sent in
// between.
void KeyHeld(unsigned long Sym, bool Down) {
    Display* D = Server();
    if (!D) return;
    XTestFakeKeyEvent(D, XKeysymToKeycode(D, static_cast<::KeySym>(Sym)), Down ? True : False, CurrentTime);
    Send();
}

void DoubleClick() {
    Display* D = Server();
    if (!D) return;
    // One request batch: the server stamps the four events with one moment, however busy the
    // machine is, so the program counts them as a double-click.
    for (int I = 0; I < 2; ++I) {
        XTestFakeButtonEvent(D, 1, True, CurrentTime);
        XTestFakeButtonEvent(D, 1, False, CurrentTime);
    }
    Send();
}

std::optional<QPoint> ServerOrigin(unsigned long Window) {
    Display* D = Server();
    if (!D || !Window) return std::nullopt;
    XWindowAttributes A{};
    // A window that is gone, unmapped or has an unmapped ancestor has no usable position.
    if (!XGetWindowAttributes(D, Window, &A) || A.map_state != IsViewable) return std::nullopt;
    int X = 0, Y = 0;
    ::Window Child = 0;
    // The attributes give a position relative to the parent, which may be a window manager's
    // frame. Translating the window's own 0,0 to the root gives its place on the screen.
    if (!XTranslateCoordinates(D, Window, DefaultRootWindow(D), 0, 0, &X, &Y, &Child)) return std::nullopt;
    return QPoint(X, Y);
}

// A window manager may intercept the move and carry it out later or elsewhere, so on return the
// window need not be there yet.
void MoveWindow(unsigned long Window, QPoint Global) {
    Display* D = Server();
    if (!D || !Window) return;
    XMoveWindow(D, Window, Global.x(), Global.y());
    Send();
}

void Close() {
    if (Connection) XCloseDisplay(Connection);
    Connection = nullptr;
}

namespace {

// The connection goes when the tests end, before the application and the X server do.
class CloseAtTheEnd : public ::testing::Environment {
    void TearDown() override { Close(); }
};
// Registered during static initialisation, before the tests run. Googletest takes ownership of the
// environment and deletes it.
[[maybe_unused]] const auto* const Registered = ::testing::AddGlobalTestEnvironment(new CloseAtTheEnd);

}  // namespace

}  // namespace XInput

// ---- MainWindowOnX --------------------------------------------------------------------------

namespace {

// The time X takes to hand an event to the application, and the application to handle it.
constexpr int SettleMs = 60;

// The failure is recorded without ending the test, and null is returned; the callers here check
// for it.
QWidget* WidgetOf(const ui::Control& C) {
    QWidget* W = C.Widget();
    EXPECT_NE(W, nullptr) << C.Name() << " has no widget (window not loaded?)";
    return W;
}

}  // namespace

void MainWindowOnX::SetUp() {
    if (!XDesktopReady) GTEST_SKIP() << "no X server with a window manager (Xvfb, openbox)";
    StartedProgramFixture::SetUp();
    // The shipped data, as the build copies it into the program folder.
    std::error_code Ec;
    // If the folder can't be opened, Ec makes the loop empty instead of throwing. Files already in
    // the program folder are kept, and subfolders are left out.
    for (const fs::directory_entry& E : fs::directory_iterator(testsupport::ShippedFile(""), Ec)) {
        if (E.is_regular_file() && E.path().filename() != "CMakeLists.txt") fs::copy_file(E.path(), Home.Path() / E.path().filename(), fs::copy_options::skip_existing);
    }
}

void MainWindowOnX::TearDown() {
    // Googletest runs TearDown even when SetUp skipped, and then the base fixture was not set up.
    if (!XDesktopReady) return;
    // The pointer leaves the window, so that the next test starts with no hover state.
    XInput::MoveTo(QPoint(1270, 1010));
    StartedProgramFixture::TearDown();
}

// A band plan a test adds must be in the program folder before this call. A failed assertion
// leaves this method but not the calling test.
void MainWindowOnX::ShowMain(int Model) {
    std::vector<std::string> Plans;
    for (const fs::directory_entry& E : fs::directory_iterator(Home.Path()))
        if (E.path().extension() == ".bpl") Plans.push_back(E.path().filename().string());
    // Directory order is unspecified; sorting fixes the order of registration, so HF_Bands.bpl
    // comes before Second_Plan.bpl on any machine.
    std::sort(Plans.begin(), Plans.end());
    for (const std::string& Name : Plans) modBandPlan::RegisterBandPlan((Home.Path() / Name).string(), Name);
    Open(Model);
    QWidget* W = Main.Widget();
    ASSERT_NE(W, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return W->windowHandle() && W->windowHandle()->isExposed() && QApplication::activeWindow() == W; }))
        << "the window manager did not show and activate the main window";
    ASSERT_TRUE(Placed(W)) << "the main window is not where Qt has it";
    Pump(200);  // the first paint of every control
}

void MainWindowOnX::PowerOn() {
    ASSERT_TRUE(ClickUntil(K().optPwr.Item(0).Widget(), [] { return ReceiverRunning; })) << "a click on \"On\" did not start the receiver";
    Pump(500);
}

// If the mode already equals Index, nothing is clicked.
void MainWindowOnX::ChooseDisplaySize(int Index) {
    ASSERT_TRUE(ClickUntil(K().optDisplaySize.Item(Index).Widget(), [&] { return DisplayMode == Index; }))
        << "a click on a display size did not choose it";
    Pump(300);
}

namespace {

// The screen point of At (pixels of W) by Qt's geometry.
QPoint GlobalOf(QWidget* W, std::optional<QPoint> At) { return W->mapToGlobal(At.value_or(W->rect().center())); }

std::string NameOf(const QWidget* W) {
    if (!W) return "a widget that is gone";
    const QString Name = W->objectName().isEmpty() ? QString::fromLatin1(W->metaObject()->className()) : W->objectName();
    return Name.toStdString();
}

// Counts the double-clicks that reach a widget or its children.
class DoubleClicks final : public QObject {
public:
    // A filter on the application sees events before their receivers do. Counting lasts as long as
    // this object, so it must exist before the double-click is sent.
    explicit DoubleClicks(QWidget* W) : Target(W) { QCoreApplication::instance()->installEventFilter(this); }
    ~DoubleClicks() override { QCoreApplication::instance()->removeEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject* Object, QEvent* E) override {
        // The filter also sees events for non-widgets such as QWindow, for which the cast would be
        // wrong. A double-click a child ignores is offered to its parent too, so one may count
        // more than once: test for more than 0, not for 1.
        if (E->type() == QEvent::MouseButtonDblClick && Target && Object->isWidgetType()) {
            auto* W = static_cast<QWidget*>(Object);
            if (W == Target || Target->isAncestorOf(W)) ++Count;
        }
        return false;
    }

private:
    QPointer<QWidget> Target;
};

}  // namespace

// Qt learns of a move through an event, so its geometry can lag behind the server's. If the server
// has the window at 104,103 and Qt still at 100,80, this keeps pumping until they match or time
// runs out. A click aimed by the stale position would miss.
bool MainWindowOnX::Placed(QWidget* W, std::chrono::milliseconds Timeout) {
    const QPointer<QWidget> Alive = W;
    return PumpUntil(
        [&] {
            if (!Alive) return false;
            QWidget* Top = Alive->window();
            const QWindow* Handle = Top->windowHandle();
            if (!Top->isVisible() || !Handle || !Handle->isExposed()) return false;
            const std::optional<QPoint> OnServer = XInput::ServerOrigin(Top->winId());
            return OnServer && *OnServer == Top->mapToGlobal(QPoint(0, 0));
        },
        Timeout);
}

// Pumping can delete W, hence the guarded pointer. A misplaced window is reported as a failure,
// but the pointer is still moved there.
void MainWindowOnX::MoveTo(QWidget* W, std::optional<QPoint> At) {
    if (!W) return;
    const QPointer<QWidget> Alive = W;
    QElapsedTimer Clock;
    Clock.start();
    // The window manager may move the window just as the pointer gets there: then again.
    while (Alive) {
        if (!Placed(Alive)) {
            const std::optional<QPoint> OnServer = XInput::ServerOrigin(Alive->window()->winId());
            const QPoint ByQt = Alive->window()->mapToGlobal(QPoint(0, 0));
            ADD_FAILURE() << "the window of " << NameOf(Alive) << " is not where Qt has it: X "
                          << (OnServer ? std::to_string(OnServer->x()) + "," + std::to_string(OnServer->y()) : std::string("not mapped"))
                          << ", Qt " << ByQt.x() << "," << ByQt.y();
        }
        if (!Alive) return;
        const QPoint Global = GlobalOf(Alive, At);
        // Through a point beside the target first, so that the target sees the pointer move in.
        XInput::MoveTo(Global + QPoint(1, 1));
        Pump(SettleMs / 2);
        XInput::MoveTo(Global);
        Pump(SettleMs);
        // Aimed at 400,300 while the window shifts 5 pixels right, the target is now 405,300, so
        // the loop aims again.
        if (!Alive || (Placed(Alive, std::chrono::milliseconds(0)) && GlobalOf(Alive, At) == Global)) return;
        if (Clock.elapsed() > 10000) {
            ADD_FAILURE() << "the window of " << NameOf(Alive) << " kept moving";
            return;
        }
    }
}

void MainWindowOnX::MoveTo(const ui::Control& C, std::optional<QPoint> At) { MoveTo(WidgetOf(C), At); }

void MainWindowOnX::Click(QWidget* W, std::optional<QPoint> At, int Button) {
    if (!W) return;
    MoveTo(W, At);
    // Button is 1 for left, 2 for right and 4 for middle, while X has middle as 2 and right as 3.
    const int XButton = Button == 2 ? 3 : Button == 4 ? 2 : 1;
    XInput::Button(XButton, true);
    Pump(SettleMs / 2);
    XInput::Button(XButton, false);
    Pump(SettleMs);
}

void MainWindowOnX::Click(const ui::Control& C, std::optional<QPoint> At, int Button) { Click(WidgetOf(C), At, Button); }

void MainWindowOnX::DoubleClick(const ui::Control& C, std::optional<QPoint> At) {
    QWidget* W = WidgetOf(C);
    if (!W) return;
    MoveTo(W, At);
    const DoubleClicks Seen(W);
    XInput::DoubleClick();
    EXPECT_TRUE(PumpUntil([&] { return Seen.Count > 0; }, std::chrono::seconds(3)))
        << C.Name() << " got the double-click as two clicks (Qt's double-click interval is "
        << QApplication::doubleClickInterval() << " ms)";
    Pump(SettleMs);
}

// Done is asked before the first click, and a widget that is hidden or gone ends the clicking.
// Several clicks may be sent, so this suits choices a repeated click leaves as they are, not
// toggles.
bool MainWindowOnX::ClickUntil(QWidget* W, const std::function<bool()>& Done, std::chrono::milliseconds Timeout,
                               std::optional<QPoint> At, int Button) {
    const QPointer<QWidget> Alive = W;
    QElapsedTimer Clock;
    Clock.start();
    while (Alive && Alive->isVisible() && !Done()) {
        Click(Alive, At, Button);
        // A click that landed has shown its effect by then, even on a starved machine.
        const auto Left = std::chrono::milliseconds(std::max<qint64>(0, Timeout.count() - Clock.elapsed()));
        // One wait lasts 3 seconds at most and is cut to the time left: with a 5000 ms timeout and
        // 3500 ms gone, it is 1500 ms.
        if (PumpUntil(Done, std::min<std::chrono::milliseconds>(std::chrono::seconds(3), Left))) return true;
        if (Clock.elapsed() >= Timeout.count()) break;
    }
    return Done();
}

// Answers a modal dialog while the test is stuck in the call that opened it: the dialog's own
// event loop still fires the timer. The ModalClick must therefore be created before that call.
struct MainWindowOnX::ModalClick::State {
    State(MainWindowOnX& T, std::function<QWidget*()> F, std::chrono::milliseconds Limit, ModalClick& O)
        : Test(T), Find(std::move(F)), Timeout(Limit), Owner(O) {}
    MainWindowOnX& Test;
    std::function<QWidget*()> Find;
    std::chrono::milliseconds Timeout;
    ModalClick& Owner;
    QTimer Poll;
    bool Busy = false;

    void Tick() {
        // ClickUntil pumps events within Tick, so a nested call has to return at once.
        if (Busy) return;
        const QPointer<QWidget> Button = Find();
        if (!Button || !Button->isVisible()) return;
        Busy = true;
        // The timer is not started again, so one ModalClick deals with one dialog.
        Poll.stop();
        Owner.Seen = true;
        const QPointer<QWidget> Dialog = Button->window();
        auto Closed = [&] { return !Dialog || !Dialog->isVisible(); };
        Owner.Answered = Button && Test.ClickUntil(Button, Closed, Timeout);
        if (!Closed()) {
            // Nobody would answer it: end the program's wait, or the test would never end.
            if (auto* D = qobject_cast<QDialog*>(Dialog.data())) {
                D->reject();
            } else {
                Dialog->close();
            }
            // A dialog can refuse to close. Hiding a QDialog also ends its exec loop.
            if (!PumpUntil(Closed, std::chrono::seconds(2)) && Dialog) Dialog->hide();
        }
        Busy = false;
    }
};

MainWindowOnX::ModalClick::ModalClick(MainWindowOnX& Test, std::function<QWidget*()> Find, std::chrono::milliseconds Timeout)
    : S(new State(Test, std::move(Find), Timeout, *this)) {
    S->Poll.setInterval(50);
    // The timer is a member of State, so deleting State ends the connection that holds this
    // pointer.
    QObject::connect(&S->Poll, &QTimer::timeout, [St = S] { St->Tick(); });
    S->Poll.start();
}

MainWindowOnX::ModalClick::~ModalClick() { delete S; }

// XTest keys go to the window with the input focus, not to a chosen widget; without an active
// window the key is sent all the same.
void MainWindowOnX::Key(unsigned long Sym, std::initializer_list<unsigned long> Modifiers) {
    if (QWidget* Active = QApplication::activeWindow()) {
        EXPECT_TRUE(Placed(Active)) << "the active window is not where Qt has it";
    }
    XInput::Key(Sym, Modifiers);
    Pump(SettleMs);
}

QImage MainWindowOnX::Grab() { return Grab(Main.Widget()); }

QImage MainWindowOnX::Grab(QWidget* W) {
    if (!W || !W->window()->windowHandle()) return {};
    Pump(SettleMs);
    QWidget* Top = W->window();
    // Painted now rather than whenever the update timer comes round on a busy machine: the
    // picture goes out on the same connection as the grab, so the server has it first.
    Top->repaint();
    // The grab is taken from the top-level window, cut to the widget's rectangle. A widget at
    // 40,25 sized 200x30 gives that part of the window.
    const QPoint Origin = W->mapTo(Top, QPoint(0, 0));
    QScreen* On = Top->windowHandle()->screen();
    return On->grabWindow(Top->winId(), Origin.x(), Origin.y(), W->width(), W->height()).toImage().convertToFormat(QImage::Format_RGB32);
}

QImage MainWindowOnX::Grab(const ui::Control& C) { return Grab(WidgetOf(C)); }

QWidget* MainWindowOnX::WidgetAt(QPoint Global) { return QApplication::widgetAt(Global); }

QPoint MainWindowOnX::CentreOf(const ui::Control& C) {
    QWidget* W = WidgetOf(C);
    return W ? W->mapToGlobal(W->rect().center()) : QPoint();
}

// Finds the column of the highest bright yellow pixel, or -1 if there is none. Rows are searched
// just down to the best one so far, so ties keep the leftmost: with yellow at 10,40, 11,35 and
// 12,35 the result is 11.
int MainWindowOnX::PeakColumn() {
    const QImage Shot = Grab(K().picScope.Item(0));
    int Best = -1, BestY = Shot.height();
    for (int X = 0; X < Shot.width(); ++X)
        for (int Y = 0; Y < BestY; ++Y) {
            const QColor P = Shot.pixelColor(X, Y);
            if (P.red() >= 0xF0 && P.green() >= 0xF0 && P.blue() <= 0x40) {
                Best = X;
                BestY = Y;
                break;
            }
        }
    return Best;
}

// The tolerance holds for red, green and blue separately and includes its ends: 8 around 100
// accepts 92 to 108.
int MainWindowOnX::CountPixels(const QImage& Image, uint32_t Colour, int Tolerance) {
    const QColor Want = ui::ToQColor(Colour);
    int N = 0;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X) {
            const QColor P = Image.pixelColor(X, Y);
            if (std::abs(P.red() - Want.red()) <= Tolerance && std::abs(P.green() - Want.green()) <= Tolerance &&
                std::abs(P.blue() - Want.blue()) <= Tolerance)
                ++N;
        }
    return N;
}

// A null image gives 0, the same as one wholly in Colour.
int MainWindowOnX::CountOtherPixels(const QImage& Image, uint32_t Colour) {
    return Image.width() * Image.height() - CountPixels(Image, Colour);
}

bool MainWindowOnX::SavePicture(const QImage& Image, const std::string& Name) {
    const fs::path Dir(ORVIK_SCREENSHOT_DIR);
    std::error_code Ec;
    fs::create_directories(Dir, Ec);
    // A folder that could not be created shows up here as a failed save, so the result is false.
    return !Image.isNull() && Image.save(QString::fromStdString((Dir / ("x-" + Name + ".png")).string()), "PNG");
}

// AllEvents does not wait for events, so the short sleep keeps the loop from spinning. It can last
// longer than Ms when a handler does.
void MainWindowOnX::Pump(int Ms) {
    QElapsedTimer T;
    T.start();
    while (T.elapsed() < Ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Done is tested before the clock and once more on expiry, so a condition already met succeeds
// even with a zero timeout.
bool MainWindowOnX::PumpUntil(const std::function<bool()>& Done, std::chrono::milliseconds Timeout) {
    QElapsedTimer T;
    T.start();
    while (!Done()) {
        if (T.elapsed() > Timeout.count()) return Done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
