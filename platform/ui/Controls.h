#pragma once
// Controls placed in a form or a frame, with the properties and events the program's code
// uses. Each control keeps its properties itself and mirrors them into its widget, which
// exists while the form is loaded: a control may be made before the form loads (as a member
// of the form) or while it is loaded (in Form_Load); either way it appears when both exist.
// Geometry is in twips from the top-left of the container; colours are 0x00BBGGRR or a
// desktop colour (Units.h). Captions take "&" before the access key and "&&" for "&".
//
// Events are std::function members, called on the GUI thread:
//  - CommandButton::OnClick: the user presses the button.
//  - CheckBox::OnClick: the user clicks it, or the program sets Value to a different value.
//  - OptionButton::OnClick: the button becomes selected, by the user or by the program
//    setting Value to true; clicking an already selected button raises nothing. The others
//    of the same container are cleared without an event.
//  - ListBox::OnClick: ListIndex changes, by the user or by the program.
//  - Label::OnClick: the user clicks the label (a double-click gives one Click, then DblClick).
//  - Timer::OnTimer: every Interval ms while Enabled, Interval > 0 and the form is loaded.
// A handler may unload the form or destroy the control that raised it.
//
// A control must not outlive its container: declare a frame before the controls it holds.
// New kinds of control derive from Control, make their widget in CreateWidget and call
// Attach() at the end of their constructor.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QPointer>

#include "platform/ui/Form.h"

class QObject;
class QTimer;
class QWidget;

namespace ui {

// True while a key handler runs for the keyboard's repeat of a key held down, false for a press.
bool KeyRepeated();

template <class T>
class ControlArray;

class Control {
public:
    Control(Container& Parent, std::string Name);
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control();

    const std::string& Name() const { return Cs.CtlName; }
    // The element's index in a control array; -1 for a control of its own.
    int Index() const { return Cs.ArrayIndex; }
    Container& Parent() const { return *Cs.Owner; }
    Form& ParentForm() const { return Cs.Owner->ParentForm(); }

    int Left() const { return Cs.LeftTw; }
    int Top() const { return Cs.TopTw; }
    int Width() const { return Cs.WidthTw; }
    int Height() const { return Cs.HeightTw; }
    void SetLeft(int Twips) { Move(Twips, Cs.TopTw, Cs.WidthTw, Cs.HeightTw); }
    void SetTop(int Twips) { Move(Cs.LeftTw, Twips, Cs.WidthTw, Cs.HeightTw); }
    void SetWidth(int Twips) { Move(Cs.LeftTw, Cs.TopTw, Twips, Cs.HeightTw); }
    void SetHeight(int Twips) { Move(Cs.LeftTw, Cs.TopTw, Cs.WidthTw, Twips); }
    void Move(int LeftTwips, int TopTwips) { Move(LeftTwips, TopTwips, Cs.WidthTw, Cs.HeightTw); }
    void Move(int LeftTwips, int TopTwips, int WidthTwips, int HeightTwips);

    bool Visible() const { return Cs.IsVisible; }
    void SetVisible(bool Value);
    // A control that lies over others only while shown (a list revealed on hover, say): each
    // time it is shown it comes above the controls beside it, below floating panels.
    bool RaisedWhenShown() const { return Cs.RaiseOnShow; }
    void SetRaisedWhenShown(bool Value) { Cs.RaiseOnShow = Value; }
    bool Enabled() const { return Cs.IsEnabled; }
    void SetEnabled(bool Value);
    const std::string& ToolTipText() const { return Cs.ToolTip; }
    void SetToolTipText(std::string_view Text);

    uint32_t BackColor() const { return Cs.Back; }
    void SetBackColor(uint32_t Colour);
    uint32_t ForeColor() const { return Cs.Fore; }
    void SetForeColor(uint32_t Colour);

    // An empty name or a size of 0 keeps the application's font for that part.
    const std::string& FontName() const { return Cs.FontFamily; }
    double FontSize() const { return Cs.FontPoints; }
    bool FontBold() const { return Cs.Bold; }
    void SetFont(std::string_view Name, double SizePoints, bool IsBold);
    void SetFontName(std::string_view Name) { SetFont(Name, Cs.FontPoints, Cs.Bold); }
    void SetFontSize(double SizePoints) { SetFont(Cs.FontFamily, SizePoints, Cs.Bold); }
    void SetFontBold(bool IsBold) { SetFont(Cs.FontFamily, Cs.FontPoints, IsBold); }

    std::string Tag;

    // How many pixels across Text takes in the control's font (the application's font with the
    // control's name, size and weight while it has no widget).
    double TextPixels(std::string_view Text) const;

    // The control's widget; null while the form is not loaded (and always for a Timer).
    QWidget* Widget() const;
    void SetFocus();
    // Paints the control now rather than at the next paint.
    void Repaint();

    // Mouse and keyboard: Button 1 left, 2 right, 4 middle (the buttons held, for a move);
    // Shift 1 Shift, 2 Ctrl, 4 Alt; X and Y in the control's own scale (twips, or a picture
    // box's user scale); KeyCode the desktop's virtual-key code (37 Left, 39 Right, ...).
    std::function<void(int Button, int Shift, double X, double Y)> OnMouseDown, OnMouseMove, OnMouseUp;
    std::function<void(int KeyCode, int Shift)> OnKeyDown;
    // The character of a key stroke (KeyCharacter in Units.h), after OnKeyDown.
    std::function<void(int KeyAscii)> OnKeyPress;
    // A double-click with the left button, after the press's OnMouseDown.
    std::function<void()> OnDblClick;
    // The keyboard focus went elsewhere.
    std::function<void()> OnLostFocus;
    // A point of the widget (pixels) in the control's scale.
    virtual void FromPixels(double PixelX, double PixelY, double& X, double& Y) const;

protected:
    // Every concrete control calls this last in its constructor: it makes the widget at once
    // when the form is already loaded.
    void Attach();
    // Makes the widget as a child of Parent, showing this control's own properties, and
    // connects its signals (through Live). The base applies the common properties after.
    virtual QWidget* CreateWidget(QWidget* Parent) = 0;
    // After the widget has been made and the common properties applied.
    virtual void Realised() {}
    // Whether the background is painted with BackColor.
    virtual bool OpaqueBackground() const { return true; }

    virtual void Realise(QWidget* ParentWidget);
    virtual void Unrealise();
    virtual void EnabledChanged();
    // Shows or hides the widget as Visible says.
    virtual void ApplyVisible();
    // The widget that SetFocus focuses.
    virtual QWidget* FocusWidget() const { return Widget(); }

    void ApplyColours();
    void ApplyFont();
    void ApplyGeometry();
    // Takes the widget's size into Width/Height (auto-sized controls).
    void TakeWidgetSize();

    // For signal handlers: this control when W is still its current widget, else null (the
    // form was unloaded or the control destroyed since the connection was made).
    using SelfRef = std::shared_ptr<Control*>;
    const SelfRef& Self() const { return Cs.SelfPtr; }
    static Control* Live(const SelfRef& S, const QObject* W);

    template <class W>
    W* As() const { return static_cast<W*>(Cs.Wid.data()); }
    Container* ParentContainer() const { return Cs.Owner; }
    // For controls whose default colours are not the button's.
    void SetDefaultColours(uint32_t BackColour, uint32_t ForeColour) {
        Cs.Back = BackColour;
        Cs.Fore = ForeColour;
    }

private:
    friend class Container;
    template <class T>
    friend class ControlArray;

    // In one member, so that controls deriving from this class may use any name.
    struct ControlState {
        Container* Owner;  // null once the container has gone
        std::string CtlName;
        int ArrayIndex = -1;
        QPointer<QWidget> Wid;
        SelfRef SelfPtr;
        int LeftTw = 0, TopTw = 0, WidthTw = 1215, HeightTw = 495;
        bool IsVisible = true, IsEnabled = true;
        bool RaiseOnShow = false;
        std::string ToolTip;
        std::string FontFamily;
        double FontPoints = 0;
        bool Bold = false;
        bool FontSet = false;
        uint32_t Back = 0x8000000Fu;  // button face
        uint32_t Fore = 0x80000012u;  // button text
    } Cs;
};

enum class Alignment : int { Left = 0, Right = 1, Center = 2 };

class Label : public Control {
public:
    Label(Container& Parent, std::string Name);
    const std::string& Caption() const { return Text; }
    void SetCaption(std::string_view Caption);
    Alignment GetAlignment() const { return Align; }
    void SetAlignment(Alignment Value);
    bool BackStyleTransparent() const { return Transparent; }
    void SetBackStyleTransparent(bool Value);
    // Grows or shrinks to the caption on one line.
    bool AutoSize() const { return Auto; }
    void SetAutoSize(bool Value);
    // 0 none, 1 a single line round the label.
    int BorderStyle() const { return Border; }
    void SetBorderStyle(int Value);

    std::function<void()> OnClick;

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    void Realised() override;
    bool OpaqueBackground() const override { return !Transparent; }

private:
    void ApplyText();
    std::string Text;
    Alignment Align = Alignment::Left;
    bool Transparent = false;
    bool Auto = false;
    int Border = 0;
};

// Pictures a button can carry: the desktop style's own icons.
enum class ButtonPicture {
    None, MediaRecord, MediaPlay, MediaPause, MediaStop, MediaSkipForward, MediaSkipBackward, MediaLoop,
    OpenFile, SaveFile, Close
};

class CommandButton : public Control {
public:
    CommandButton(Container& Parent, std::string Name);
    const std::string& Caption() const { return Text; }
    void SetCaption(std::string_view Caption);
    // A picture in place of (or beside) the caption; None removes it.
    ButtonPicture Picture() const { return Pic; }
    void SetPicture(ButtonPicture Value);

    std::function<void()> OnClick;

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    void Realised() override { ShowPicture(); }

private:
    void ShowPicture();
    std::string Text;
    ButtonPicture Pic = ButtonPicture::None;
};

class CheckBox : public Control {
public:
    static constexpr int vbUnchecked = 0, vbChecked = 1, vbGrayed = 2;
    CheckBox(Container& Parent, std::string Name);
    const std::string& Caption() const { return Text; }
    void SetCaption(std::string_view Caption);
    int Value() const { return State; }
    // 0 unchecked, 1 checked, 2 grayed; other values are ignored.
    void SetValue(int Value);
    // Graphical style: a push button with its caption centred, pressed in while checked, and
    // no square box (narrow boxes keep their whole caption).
    bool Graphical() const { return ButtonLook; }
    void SetGraphical(bool Value);

    std::function<void()> OnClick;

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    void Realised() override;

private:
    void ShowState();
    std::string Text;
    int State = vbUnchecked;
    bool ButtonLook = false;
};

class OptionButton : public Control {
public:
    OptionButton(Container& Parent, std::string Name);
    const std::string& Caption() const { return Text; }
    void SetCaption(std::string_view Caption);
    bool Value() const { return Selected; }
    void SetValue(bool Value);
    // Graphical style: a push button with its caption centred, pressed in while selected,
    // and no round box (narrow buttons keep their whole caption).
    bool Graphical() const { return ButtonLook; }
    void SetGraphical(bool Value);

    std::function<void()> OnClick;
    // The focus arrived; ByKeyboard when Tab, Shift+Tab or an arrow key moved it here (not a
    // mouse press, nor the program's SetFocus).
    std::function<void(bool ByKeyboard)> OnGotFocus;

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    void Realised() override;

private:
    void Select(bool RaiseEvent);
    void ShowState();
    std::string Text;
    bool Selected = false;
    bool ButtonLook = false;
};

class Frame : public Control, public Container {
public:
    Frame(Container& Parent, std::string Name);
    ~Frame() override;
    const std::string& Caption() const { return Text; }
    void SetCaption(std::string_view Caption);

    // Brings the frame above the controls beside it (a panel floating over the window);
    // it stays above them when the form is loaded again. It is moved as little as needed to
    // lie wholly inside its container and on the window's screen.
    void ZOrder();

    QWidget* ClientWidget() const override { return Widget(); }
    Form& ParentForm() override { return Control::ParentForm(); }

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    void Realise(QWidget* ParentWidget) override;
    void Unrealise() override;

private:
    void KeepInView();
    std::string Text;
    bool OnTop = false;
};

// The items and the selection of a list control, apart from its widget.
struct ItemList {
    std::vector<std::string> Items;
    int Current = -1;  // -1: nothing selected

    int Count() const { return static_cast<int>(Items.size()); }
    // Index -1 (or past the end) appends; the selection stays on its item. Returns the index.
    int Insert(std::string_view Item, int Index);
    // Out-of-range indexes do nothing; the selection of a removed item goes.
    void Remove(int Index);
    void Clear();
    // "" for an index out of range.
    std::string At(int Index) const;
    // A real change of the selection: -1 .. Count() - 1 and not the current one.
    bool IsNewSelection(int Index) const { return Index >= -1 && Index < Count() && Index != Current; }
};

class ListBox : public Control {
public:
    ListBox(Container& Parent, std::string Name);
    // Index -1 (or past the end) appends.
    void AddItem(std::string_view Item, int Index = -1);
    void RemoveItem(int Index);
    void Clear();
    int ListCount() const { return Rows.Count(); }
    // "" for an index out of range.
    std::string List(int Index) const { return Rows.At(Index); }
    void SetList(int Index, std::string_view Item);
    // -1: nothing selected. Setting selects the item and scrolls it into view; values out of
    // range are ignored.
    int ListIndex() const { return Rows.Current; }
    void SetListIndex(int Index);

    std::function<void()> OnClick;

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    void Realised() override;

private:
    void ShowCurrent();
    ItemList Rows;
};

class Timer : public Control {
public:
    Timer(Container& Parent, std::string Name);
    ~Timer() override;
    int Interval() const { return IntervalMs; }
    // Milliseconds; 0 stops the ticks. Setting it starts the interval again.
    void SetInterval(int Milliseconds);

    std::function<void()> OnTimer;

protected:
    QWidget* CreateWidget(QWidget* Parent) override;
    void Realise(QWidget* ParentWidget) override;
    void Unrealise() override;
    void EnabledChanged() override;

private:
    void Restart();
    int IntervalMs = 0;
    QPointer<QTimer> Ticker;
};

// Controls sharing a name, told apart by Index (e.g. optPwr(0..2)). Elements are made with
// Add; an element's OnClick raises the array's OnClick with its index. The array must outlive
// nothing it hands out: destroying it destroys its elements.
template <class T>
class ControlArray {
public:
    ControlArray(Container& Parent, std::string Name) : Owner(Parent), ArrayName(std::move(Name)) {}
    ControlArray(const ControlArray&) = delete;
    ControlArray& operator=(const ControlArray&) = delete;

    const std::string& Name() const { return ArrayName; }

    // The element Index, made when it does not exist yet.
    T& Add(int Index) { return Add(Index, Owner); }
    // The same, in another container than the array's (an array spread over frames); the
    // container must outlive the array.
    T& Add(int Index, Container& In) {
        auto It = Items.find(Index);
        if (It != Items.end()) return *It->second;
        auto Element = std::make_unique<T>(In, ArrayName);
        Element->Cs.ArrayIndex = Index;
        if constexpr (requires(T & E) { E.OnClick = std::function<void()>(); }) {
            Element->OnClick = [this, Index] {
                const std::function<void(int)> Handler = OnClick;  // it may destroy this array
                if (Handler) Handler(Index);
            };
        }
        T& Ref = *Element;
        Items.emplace(Index, std::move(Element));
        return Ref;
    }
    void Remove(int Index) { Items.erase(Index); }

    bool Exists(int Index) const { return Items.count(Index) != 0; }
    // Null when there is no such element.
    T* Find(int Index) const {
        auto It = Items.find(Index);
        return It == Items.end() ? nullptr : It->second.get();
    }
    // The element must exist: a missing one is a programming error and stops the program.
    T& Item(int Index) const {
        T* E = Find(Index);
        if (!E) std::abort();
        return *E;
    }
    T& operator[](int Index) const { return Item(Index); }

    int Count() const { return static_cast<int>(Items.size()); }
    int LBound() const { return Items.empty() ? 0 : Items.begin()->first; }
    int UBound() const { return Items.empty() ? -1 : Items.rbegin()->first; }
    std::vector<int> Indexes() const {
        std::vector<int> Out;
        for (const auto& [I, E] : Items) Out.push_back(I);
        return Out;
    }

    std::function<void(int Index)> OnClick;

private:
    Container& Owner;
    std::string ArrayName;
    std::map<int, std::unique_ptr<T>> Items;
};

using OptionButtonArray = ControlArray<OptionButton>;
using CheckBoxArray = ControlArray<CheckBox>;
using LabelArray = ControlArray<Label>;
using CommandButtonArray = ControlArray<CommandButton>;

}  // namespace ui
