#pragma once
// The main window on a private X server with a window manager, as a person uses it: shown on
// the screen, driven by real mouse and key events that the X server delivers (XTest), and
// judged by what the server shows (the window's grabbed image) or by the widget actually at
// a point.
//
// A test derives from MainWindowOnX (or uses it as it stands):
//
//   TEST_F(MainWindowOnX, Something) {
//       ShowMain();                          // frmMain loaded, shown and active
//       PowerOn();                           // a click on "On": the signal generator plays
//       Click(K().lbl7Seg.Item(4));          // the mouse moves there and clicks
//       Key(XInput::XK::Right);              // a key stroke to the active window
//       const QImage Shot = Grab(K().picSmeter.Item(2));   // what the screen shows there
//       EXPECT_GT(CountPixels(Shot, 0x00FF00), 0);
//       SavePicture(Grab(), "something");    // build/screenshots/x-something.png
//   }
//
// The sandbox is the one of the offscreen window tests (StartedProgramFixture): a temporary
// program folder (Home) with the numeric library and the shipped data, a temporary settings
// folder and data folder, the built-in devices only (capture: the signal generator;
// playback: the null output), every message box answered "OK" and kept in Boxes. The
// process's HOME and runtime folder are temporary too (tests/support/SealedHome). Without
// Xvfb or the window manager every test skips. Each ctest entry is a process of its own with its own X server.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include "mainwindow/tests/MainWindowFixture.h"

class QWidget;

// Set by the X tests' main: an X server with a window manager runs and the application uses it.
extern bool XDesktopReady;

// Real input through the X server's test extension. Points are in screen pixels.
namespace XInput {
// Key symbols the tests use (X11 keysym values).
namespace XK {
inline constexpr unsigned long Left = 0xff51, Up = 0xff52, Right = 0xff53, Down = 0xff54;
inline constexpr unsigned long Return = 0xff0d, Escape = 0xff1b, Tab = 0xff09, Space = 0x20;
inline constexpr unsigned long ControlL = 0xffe3, ShiftL = 0xffe1;
}  // namespace XK
void MoveTo(QPoint Global);
// Button 1 left, 2 middle, 3 right (X numbering).
void Button(int XButton, bool Press);
// Modifiers: the key symbols held down around the stroke (e.g. XK::ControlL).
void Key(unsigned long Sym, std::initializer_list<unsigned long> Modifiers = {});
// A key pressed (Down) or released alone, e.g. Shift held around a click.
void KeyHeld(unsigned long Sym, bool Down);
// Two clicks of button 1 where the pointer is, sent to the server together.
void DoubleClick();
// Where the X server has the top-left corner of a native window's client area, on the screen;
// none while it is not mapped.
std::optional<QPoint> ServerOrigin(unsigned long Window);
// Asks for a native window to be moved (the window manager carries it out).
void MoveWindow(unsigned long Window, QPoint Global);
// Drops the connection (at the end of the process).
void Close();
}  // namespace XInput

class MainWindowOnX : public StartedProgramFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Registers the band plans of the program folder in name order, as start-up does (a test
    // may write more .bpl files there first), loads and shows the main window with receiver
    // model Model stored, and waits until the window manager has mapped and activated it.
    void ShowMain(int Model = 13);
    // A click on "On" of the Power frame; waits until blocks arrive.
    void PowerOn();
    // The display size by a click on its option ("Comp", "Std", "Ext", "Full": 0 to 3).
    void ChooseDisplaySize(int Index);

    // ---- input (the mouse pointer really moves there; the events pass through X) ----
    // Before each, the widget's window is mapped and where the X server has it is where Qt
    // believes it is (the window manager may still be placing it); a test fails when that does
    // not come about within seconds.
    // At is in the widget's pixels; the default is its centre.
    void MoveTo(QWidget* W, std::optional<QPoint> At = {});
    void MoveTo(const ui::Control& C, std::optional<QPoint> At = {});
    // Button: 1 left, 2 right (as the program counts them).
    void Click(QWidget* W, std::optional<QPoint> At = {}, int Button = 1);
    void Click(const ui::Control& C, std::optional<QPoint> At = {}, int Button = 1);
    // One double-click to the program (checked: the widget gets it as a double-click).
    void DoubleClick(const ui::Control& C, std::optional<QPoint> At = {});
    // Clicks W until Done, again (while W shows) after a click that had no effect within three
    // seconds; false when Timeout passes first.
    bool ClickUntil(QWidget* W, const std::function<bool()>& Done, std::chrono::milliseconds Timeout = std::chrono::seconds(10),
                    std::optional<QPoint> At = {}, int Button = 1);
    // Answers a modal window the program is about to wait in: once Find returns a shown
    // button, clicks it until its window closes. At Timeout the window is closed, so that the
    // program's wait ends, and Answered stays false. Call before the action that opens it.
    class ModalClick {
    public:
        ModalClick(MainWindowOnX& Test, std::function<QWidget*()> Find, std::chrono::milliseconds Timeout = std::chrono::seconds(15));
        ~ModalClick();
        ModalClick(const ModalClick&) = delete;
        ModalClick& operator=(const ModalClick&) = delete;
        bool Seen = false;      // the button showed
        bool Answered = false;  // its window closed after a click

    private:
        struct State;
        State* S;
    };
    // True once W's window is mapped and its X position and Qt's agree; false at Timeout.
    static bool Placed(QWidget* W, std::chrono::milliseconds Timeout = std::chrono::seconds(5));
    // A key stroke to the active window (XInput::XK symbols), then the events are handled.
    void Key(unsigned long Sym, std::initializer_list<unsigned long> Modifiers = {});

    // ---- looking ----
    // What the X server shows of the main window's client area, or of one control of it.
    QImage Grab();
    QImage Grab(QWidget* W);
    QImage Grab(const ui::Control& C);
    // The widget under a point of the screen, as a mouse event there would find it.
    static QWidget* WidgetAt(QPoint Global);
    // The centre of a control's widget on the screen.
    static QPoint CentreOf(const ui::Control& C);
    // The column of the spectrum picture where the trace (drawn in full yellow at the test's
    // level) reaches highest, in its pixels; -1 without a trace.
    int PeakColumn();
    // Pixels of Image in the colour 0x00BBGGRR (exactly, or within Tolerance per channel).
    static int CountPixels(const QImage& Image, uint32_t Colour, int Tolerance = 0);
    // Pixels that differ from the colour 0x00BBGGRR.
    static int CountOtherPixels(const QImage& Image, uint32_t Colour);
    // Writes Image to the screenshot folder as "x-<Name>.png"; false when it cannot.
    static bool SavePicture(const QImage& Image, const std::string& Name);

    // ---- time ----
    // Handles events for Ms milliseconds.
    static void Pump(int Ms);
    // Handles events until Done is true or Timeout passes; Done's last answer.
    static bool PumpUntil(const std::function<bool()>& Done, std::chrono::milliseconds Timeout = std::chrono::seconds(5));
};
