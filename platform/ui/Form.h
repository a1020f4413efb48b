#pragma once
// Windows of the program: a Form is one top-level window with the life cycle of the original
// desktop toolkit. The program owns its Form objects (Qt never deletes one); the window
// itself (a QWidget) exists only while the form is loaded.
//
//  - Load() makes the window, hidden, realises the form's controls, joins Forms() and runs
//    Form_Load. Show() loads first; Hide() loads too, as touching a window did.
//  - Unload() runs Form_QueryUnload and Form_Unload; either may cancel. Otherwise the window
//    goes (it is deleted once control returns to the event loop, so a handler may unload its
//    own form), the form leaves Forms(), and a later Load() runs Form_Load again. Closing the
//    window from its title bar, Alt+F4 or a close request takes the same path with UnloadMode
//    vbFormControlMenu; the program's Unload() passes vbFormCode.
//  - Form_Resize runs when the client area changes size and when the window is minimised,
//    maximised or restored, and on first showing.
//
// Geometry is in twips. Left/Top place the outer frame; Width/Height are the outer size,
// taken as the client area plus the frame the original desktop drew at 96 dpi (4-pixel
// sizable or 3-pixel fixed borders, 22-pixel title bar, 16 for tool windows, nothing without
// a title bar), so that designed sizes give the designed client areas and sizes read back
// exactly what was set. ScaleWidth/ScaleHeight are the client area.
//
// Properties set while the form is not loaded are kept and applied when it loads; properties
// of the form and its controls are kept across Unload (a form that fills controls in
// Form_Load clears them there, or makes them there).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QPoint>

class QWidget;
class QEventLoop;

namespace ui {

class Control;
class Form;
namespace detail {
class FormWidget;
}

// WindowState values.
inline constexpr int vbNormal = 0, vbMinimized = 1, vbMaximized = 2;
// UnloadMode values passed to Form_QueryUnload.
inline constexpr int vbFormControlMenu = 0, vbFormCode = 1, vbAppWindows = 2, vbAppTaskManager = 3;

enum class BorderStyle : int { None = 0, FixedSingle = 1, Sizable = 2, FixedDialog = 3, FixedToolWindow = 4, SizableToolWindow = 5 };
enum class StartUpPosition : int { Manual = 0, CenterOwner = 1, CenterScreen = 2, WindowsDefault = 3 };

// Something controls are placed in: a form or a frame. Child coordinates are twips from its
// top-left corner.
class Container {
public:
    Container() = default;
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;
    virtual ~Container();

    // The widget children are created in; null while the form is not loaded.
    virtual QWidget* ClientWidget() const = 0;
    virtual Form& ParentForm() = 0;
    // Direct children, in creation order.
    const std::vector<Control*>& Controls() const { return ChildControls; }

protected:
    void RealiseChildren();
    void UnrealiseChildren();

private:
    friend class Control;
    std::vector<Control*> ChildControls;
};

class Form : public Container {
public:
    explicit Form(std::string Name);
    ~Form() override;

    const std::string& Name() const { return Fs.FormName; }

    // False when the window cannot be made (no QApplication) or Form_Load unloaded it again.
    bool Load();
    // Loads if needed, then shows; Modal waits (running events) until the form is hidden or
    // unloaded. An Owner keeps this window above it.
    void Show(bool Modal = false, Form* Owner = nullptr);
    void Hide();
    // True when the form is no longer loaded.
    bool Unload();
    bool IsLoaded() const { return Fs.Loaded; }
    bool Visible() const;
    void SetVisible(bool Value);

    const std::string& Caption() const { return Fs.CaptionText; }
    void SetCaption(std::string_view Text);

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int Twips);
    void SetTop(int Twips);
    void SetWidth(int Twips);
    void SetHeight(int Twips);
    void Move(int LeftTwips, int TopTwips);
    void Move(int LeftTwips, int TopTwips, int WidthTwips, int HeightTwips);
    int ScaleWidth() const;
    int ScaleHeight() const;

    int WindowState() const;
    void SetWindowState(int State);

    BorderStyle GetBorderStyle() const { return Fs.Border; }
    // Also sets the minimise and maximise buttons as the toolkit's default for the style:
    // present for Sizable, absent otherwise.
    void SetBorderStyle(BorderStyle Style);
    bool ControlBox() const { return Fs.HasControlBox; }
    void SetControlBox(bool Value);
    void SetMinButton(bool Value);
    void SetMaxButton(bool Value);
    bool ShowInTaskbar() const { return Fs.InTaskbar; }
    void SetShowInTaskbar(bool Value);
    // Title bar and border present (ShowTitleBar). Removing them keeps Width/Height, so the
    // client area grows by the title bar, and by the border too unless the window is sizable
    // (its border's room stays out of the client area); adding them back shrinks it. The
    // client area keeps its place on the screen: the frame moves around it.
    bool TitleBar() const { return Fs.HasTitleBar; }
    void SetTitleBar(bool Value);

    uint32_t BackColor() const { return Fs.Back; }
    void SetBackColor(uint32_t Colour);

    // False: showing the window leaves the active window active (a pop-up beside the pointer
    // that must not take the keys); a click still activates it.
    bool ActivatesOnShow() const { return Fs.ActivateOnShow; }
    void SetActivatesOnShow(bool Value);
    // Makes the window the active one, with the keyboard focus.
    void SetFocus();

    StartUpPosition GetStartUpPosition() const { return Fs.StartPosition; }
    void SetStartUpPosition(StartUpPosition Position);
    void SetStartUpPositionCentreScreen() { SetStartUpPosition(StartUpPosition::CenterScreen); }

    // The window system's own move of the window, started from a mouse press (where the
    // program cannot place its window itself, as on Wayland). False when it cannot.
    bool StartSystemMove();

    // Mouse over the window's own client area (not its controls): as Control's handlers,
    // X and Y in twips.
    std::function<void(int Button, int Shift, double X, double Y)> OnMouseDown, OnMouseMove, OnMouseUp;

    // Key preview: while set, each key stroke on one of the window's controls goes, in order,
    // to the window's OnKeyDown, the focused control's OnKeyDown, the window's OnKeyPress and
    // the focused control's OnKeyPress (a stroke without a character skips the last two).
    bool KeyPreview() const { return Fs.PreviewKeys; }
    void SetKeyPreview(bool Value);
    std::function<void(int KeyCode, int Shift)> OnKeyDown;
    std::function<void(int KeyAscii)> OnKeyPress;

    // The window; null while the form is not loaded.
    QWidget* Widget() const;
    QWidget* ClientWidget() const override;
    Form& ParentForm() override { return *this; }

protected:
    virtual void Form_Load() {}
    virtual void Form_QueryUnload(int& /*Cancel*/, int /*UnloadMode*/) {}
    virtual void Form_Unload(int& /*Cancel*/) {}
    virtual void Form_Resize() {}
    virtual void Form_Activate() {}

private:
    friend class detail::FormWidget;

    bool UnloadWithMode(int UnloadMode);
    void Teardown();
    void ApplyWindowFlags();
    void ApplyGeometry();
    void ApplyBackColor();
    void PlaceForShow(Form* Owner);
    bool Frameless() const;
    bool KeepsSizingBorder() const;
    int FrameWidthTwips() const;
    int FrameHeightTwips() const;
    // From the window.
    void OnResize();
    void OnCloseRequest();
    void OnHidden();
    void OnWidgetDestroyed();

    // In one member, so that the forms deriving from this class may use any name.
    struct FormState {
        std::string FormName;
        std::string CaptionText;
        detail::FormWidget* Wid = nullptr;
        bool Loaded = false;
        bool Unloading = false;
        bool ShownSinceLoad = false;
        bool PositionSet = false;  // the program placed the window itself
        int LeftTw = 0, TopTw = 0, WidthTw = 4800, HeightTw = 3600;
        int State = vbNormal;
        BorderStyle Border = BorderStyle::Sizable;
        bool HasControlBox = true, HasMinButton = true, HasMaxButton = true;
        bool InTaskbar = true;
        bool HasTitleBar = true;
        bool PreviewKeys = false;
        bool ActivateOnShow = true;
        uint32_t Back = 0x8000000Fu;
        StartUpPosition StartPosition = StartUpPosition::WindowsDefault;
        QEventLoop* ModalLoop = nullptr;
    } Fs;
};

// The loaded forms, in the order they were loaded.
std::vector<Form*> Forms();

}  // namespace ui
