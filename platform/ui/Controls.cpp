/*
 * Puts a form's controls on top of Qt widgets. A control holds its own state, with sizes in twips,
 * and copies it to a widget whenever it has one, so it can be set up before the widget exists and
 * outlive it. Each derived constructor calls Attach, which creates the widget through Realise if
 * the container already has its own. Callbacks hold a shared pointer that the control's destructor
 * sets to null, and handlers run from a copy, because a handler may destroy its control. Keys
 * arrive through EventRelay or, for forms with key preview, through KeyRouter.
 */
#include "platform/ui/Controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QIcon>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "platform/ui/Units.h"

namespace ui {

namespace {

// Meaningful only while a key handler runs; KeyRepeated hands it out.
bool RepeatedKey = false;

// Marks the key handlers that run meanwhile as handling a repeat (or not).
class KeyRepeatScope {
public:
    // Remembers the earlier value, so that scopes can nest: when a handler opens a dialog whose
    // own keys are handled meanwhile, the outer handler gets its answer back afterwards.
    explicit KeyRepeatScope(const QKeyEvent* K) : Was(std::exchange(RepeatedKey, K->isAutoRepeat())) {}
    ~KeyRepeatScope() { RepeatedKey = Was; }
    KeyRepeatScope(const KeyRepeatScope&) = delete;
    KeyRepeatScope& operator=(const KeyRepeatScope&) = delete;

private:
    bool Was;
};

QString Qs(const std::string& Text) { return QString::fromStdString(Text); }

// A label has no access key of its own: "&&" shows "&", a single "&" is dropped.
QString WithoutAccessKey(const std::string& Caption) {
    QString Out;
    const QString In = Qs(Caption);
    // "&Save && E&xit" becomes "Save & Exit". A lone "&" at the very end is dropped as well.
    for (qsizetype I = 0; I < In.size(); ++I) {
        if (In[I] == QLatin1Char('&')) {
            if (I + 1 < In.size() && In[I + 1] == QLatin1Char('&')) {
                Out += QLatin1Char('&');
                ++I;
            }
            continue;
        }
        Out += In[I];
    }
    return Out;
}

// QLabel has no click signal, so the click is made from the mouse release. Label sets Clicked when
// it creates its widget.
class ClickLabel final : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> Clicked;

protected:
    // The release ending a double-click is no second click: the double-click stands for it.
    void mouseDoubleClickEvent(QMouseEvent* E) override {
        QLabel::mouseDoubleClickEvent(E);
        // Qt sends press, release, double-click, release. The first release raises the click, and
        // this flag swallows the second one.
        if (E->button() == Qt::LeftButton) SkipRelease = true;
    }
    void mouseReleaseEvent(QMouseEvent* E) override {
        QLabel::mouseReleaseEvent(E);
        const bool Skip = SkipRelease;
        // Cleared at every release, so one double-click never costs more than one release.
        SkipRelease = false;
        if (Skip) return;
        // A button pressed here but let go outside the label is no click.
        if (E->button() == Qt::LeftButton && rect().contains(E->position().toPoint()) && Clicked) {
            const std::function<void()> Handler = Clicked;  // the handler may delete this label
            // Must stay last: this label may no longer exist when the handler returns.
            Handler();
        }
    }

private:
    bool SkipRelease = false;
};

void Raise(const std::function<void()>& Event) {
    const std::function<void()> Handler = Event;  // the handler may destroy the control
    if (Handler) Handler();
}

// Adds up one bit for each button, so left and right together give 3. Other buttons are ignored.
int ButtonsOf(Qt::MouseButtons B) {
    return (B & Qt::LeftButton ? 1 : 0) | (B & Qt::RightButton ? 2 : 0) | (B & Qt::MiddleButton ? 4 : 0);
}

// Adds up one bit for each key, so Ctrl and Alt together give 6.
int ShiftOf(Qt::KeyboardModifiers M) {
    return (M & Qt::ShiftModifier ? 1 : 0) | (M & Qt::ControlModifier ? 2 : 0) | (M & Qt::AltModifier ? 4 : 0);
}

// Delivers a widget's mouse and key events to its control's handlers; the widget goes on
// to handle them as well.
class EventRelay final : public QObject {
public:
    // As a child of W the relay is deleted along with it, so nobody needs to keep the pointer.
    EventRelay(std::shared_ptr<Control*> Self, QWidget* W) : QObject(W), Target(std::move(Self)), Watched(W) {
        W->installEventFilter(this);
        // Without tracking, Qt reports moves only while a button is down.
        W->setMouseTracking(true);
    }
    // The control W belongs to (W's own, or that of the nearest widget above it with one), as
    // a reference that turns null when the control goes.
    static std::shared_ptr<Control*> ControlOf(QWidget* W) {
        for (; W; W = W->parentWidget()) {
            for (QObject* Child : W->children()) {
                auto* R = dynamic_cast<EventRelay*>(Child);  // no meta-object of its own: not qobject_cast
                Control* C = R && R->Target ? *R->Target : nullptr;
                // Skips a relay whose control has gone or has another widget by now. An inner
                // widget without a relay, such as a list's viewport, resolves to the control above
                // it.
                if (C && C->Widget() == W) return R->Target;
            }
        }
        return nullptr;
    }

protected:
    bool eventFilter(QObject* Object, QEvent* E) override {
        if (Object != Watched) return false;
        Control* C = Target ? *Target : nullptr;
        // A control that has been destroyed or has given up this widget gets no more events from
        // it.
        if (!C || C->Widget() != Watched) return false;
        switch (E->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease: {
            const auto* M = static_cast<QMouseEvent*>(E);
            // Only the control under the mouse sees it, not the frames it passes up through.
            if (Watched->childAt(M->position().toPoint())) return false;
            const bool Move = E->type() == QEvent::MouseMove;
            const bool Up = E->type() == QEvent::MouseButtonRelease;
            // A double-click counts as a further mouse down, with OnDblClick after it.
            const std::function<void(int, int, double, double)> Handler =
                Move ? C->OnMouseMove : Up ? C->OnMouseUp : C->OnMouseDown;
            // OnDblClick does not depend on a mouse-down handler, so it is raised here as well.
            if (!Handler) {
                if (E->type() == QEvent::MouseButtonDblClick && M->button() == Qt::LeftButton) Raise(C->OnDblClick);
                return false;
            }
            double X = 0, Y = 0;
            C->FromPixels(M->position().x(), M->position().y(), X, Y);
            // A move reports all buttons held, a press or release only the one that changed.
            const int Button = Move ? ButtonsOf(M->buttons()) : ButtonsOf(M->button());
            Handler(Button, ShiftOf(M->modifiers()), X, Y);
            // The handler may have destroyed the control, so Target is read again before C is
            // used.
            if (E->type() == QEvent::MouseButtonDblClick && M->button() == Qt::LeftButton && Target && *Target == C)
                Raise(C->OnDblClick);
            return false;
        }
        case QEvent::KeyPress: {
            // Without this test the control would get each stroke twice, from KeyRouter and from
            // here.
            if (C->ParentForm().KeyPreview()) return false;  // the window's key router delivers it
            const auto* K = static_cast<QKeyEvent*>(E);
            if (const QWidget* Focus = QApplication::focusWidget(); Focus && Focus != Watched && Watched->isAncestorOf(Focus))
                return false;  // a key passed up from the control that has the focus
            const int Shift = ShiftOf(K->modifiers());
            const int Character = KeyCharacter(K->key(), Shift, K->text().toStdString());
            const KeyRepeatScope Repeat(K);
            if (const std::function<void(int, int)> Down = C->OnKeyDown) Down(VirtualKeyCode(K->key()), Shift);
            // OnKeyDown may have destroyed the control, so C must not be touched before this
            // check.
            if (!Target || *Target != C) return false;
            // Character is 0 for a key that produces none; such a key raises OnKeyDown alone.
            if (const std::function<void(int)> Press = C->OnKeyPress; Press && Character != 0) Press(Character);
            return false;
        }
        case QEvent::FocusIn:
            if (auto* B = dynamic_cast<OptionButton*>(C)) {
                // Qt moves the focus between option buttons on an arrow key with a (back)tab reason.
                const Qt::FocusReason Why = static_cast<QFocusEvent*>(E)->reason();
                // The handler gets true when the focus came by keyboard, and false for a mouse
                // click or a call to SetFocus.
                if (const std::function<void(bool)> Got = B->OnGotFocus)
                    Got(Why == Qt::TabFocusReason || Why == Qt::BacktabFocusReason);
            }
            return false;
        case QEvent::FocusOut:
            // A drop-down or menu opening borrows the focus and gives it back when it closes.
            if (static_cast<QFocusEvent*>(E)->reason() == Qt::PopupFocusReason) return false;
            // Covers a popup that took the focus under another reason.
            if (const QWidget* To = QApplication::focusWidget(); To && To->window()->windowType() == Qt::Popup) return false;
            Raise(C->OnLostFocus);
            return false;
        default:
            return false;
        }
    }

private:
    std::shared_ptr<Control*> Target;
    QWidget* Watched;
};


// The key preview of the windows that ask for it: one filter on the application sees each
// stroke before the widget with the focus does, and hands it to the window and the control
// in the order of Form::KeyPreview.
class KeyRouter final : public QObject {
public:
    // Makes one router for the whole process, owned by the application. Without an application
    // nothing is stored, so a later call tries again.
    static void Install() {
        static KeyRouter* Router = nullptr;
        if (Router || !QCoreApplication::instance()) return;
        Router = new KeyRouter(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(Router);
    }

protected:
    explicit KeyRouter(QObject* Parent) : QObject(Parent) {}
    bool eventFilter(QObject* Object, QEvent* E) override {
        // A filter on the application sees the events of every object, among them key presses on
        // their way through the window object, which is no widget.
        if (E->type() != QEvent::KeyPress || !Object->isWidgetType()) return false;
        auto* W = static_cast<QWidget*>(Object);
        // A stroke the widget leaves goes on up to its parents: route it once, at its first widget.
        if (E == LastEvent && LastReceiver && LastReceiver != W && W->isAncestorOf(LastReceiver)) return false;
        LastEvent = E;
        LastReceiver = W;
        Form* Window = nullptr;
        // Looks for the previewing form whose widget is the top-level window of W. When there is
        // none, the stroke is left to EventRelay.
        for (Form* F : Forms())
            if (F->KeyPreview() && F->Widget() && F->Widget() == W->window()) Window = F;
        if (!Window) return false;
        const auto* K = static_cast<QKeyEvent*>(E);
        const int Code = VirtualKeyCode(K->key());
        const int Shift = ShiftOf(K->modifiers());
        const int Character = KeyCharacter(K->key(), Shift, K->text().toStdString());
        // Fetched before any handler runs, as a reference that turns null if a handler destroys
        // the control.
        const std::shared_ptr<Control*> Focused = EventRelay::ControlOf(W);
        const QPointer<QWidget> WindowAlive = Window->Widget();
        // WindowAlive is tested first, so that Window is not touched once its widget has been
        // destroyed.
        auto Still = [&] { return !WindowAlive.isNull() && Window->IsLoaded(); };
        auto Current = [&]() -> Control* { return Focused && Still() ? *Focused : nullptr; };
        const KeyRepeatScope Repeat(K);
        // The order is the window's key down, the control's key down, the window's key press, the
        // control's key press. Any of them may close the form or destroy the control, so Current
        // and Still are asked afresh between them.
        if (const std::function<void(int, int)> Down = Window->OnKeyDown) Down(Code, Shift);
        if (Control* C = Current(); C && C->OnKeyDown) {
            const std::function<void(int, int)> Down = C->OnKeyDown;
            Down(Code, Shift);
        }
        if (Character == 0 || !Still()) return false;
        if (const std::function<void(int)> Press = Window->OnKeyPress) Press(Character);
        if (Control* C = Current(); C && C->OnKeyPress) {
            const std::function<void(int)> Press = C->OnKeyPress;
            Press(Character);
        }
        return false;
    }

private:
    // Compared as an address and never read through, since the event is gone after its delivery. A
    // new event may get the same address, which is why the receiver is compared too.
    const QEvent* LastEvent = nullptr;
    QPointer<QWidget> LastReceiver;
};

}  // namespace

bool KeyRepeated() { return RepeatedKey; }

void Form::SetKeyPreview(bool Value) {
    // Turning the preview off leaves the router installed; it then finds no form for the stroke
    // and passes it on.
    Fs.PreviewKeys = Value;
    if (Value) KeyRouter::Install();
}

// ---- Control ------------------------------------------------------------------------------

Control::Control(Container& Parent, std::string Name) {
    Cs.Owner = &Parent;
    Cs.CtlName = std::move(Name);
    // Callbacks keep a copy of this pointer in place of a bare this, so that they can find out
    // that the control has gone.
    Cs.SelfPtr = std::make_shared<Control*>(this);
    Cs.Owner->ChildControls.push_back(this);
}

// Clears the shared pointer first, so that nothing triggered by the later steps reaches a
// half-destroyed control. Then it leaves the container's list and finally lets go of the widget.
Control::~Control() {
    *Cs.SelfPtr = nullptr;
    if (Cs.Owner) {
        auto& Kids = Cs.Owner->ChildControls;
        Kids.erase(std::remove(Kids.begin(), Kids.end(), this), Kids.end());
    }
    if (Cs.Wid && QCoreApplication::instance()) {
        // Deletion waits for the event loop, so hiding takes the widget off the screen at once.
        Cs.Wid->hide();
        Cs.Wid->deleteLater();  // we may be inside one of its signals
    }
}

QWidget* Control::Widget() const { return Cs.Wid.data(); }

double Control::TextPixels(std::string_view Text) const {
    // A widget's own font already includes what SetFont stored. Without a widget the same settings
    // are laid over the application's font, so text can be measured before the control is shown.
    QFont F = Cs.Wid ? Cs.Wid->font() : QApplication::font();
    if (!Cs.Wid && Cs.FontSet) {
        if (!Cs.FontFamily.empty()) F.setFamily(Qs(Cs.FontFamily));
        if (Cs.FontPoints > 0) F.setPointSizeF(Cs.FontPoints);
        F.setBold(Cs.Bold);
    }
    const QString T = Qs(std::string(Text));
    return Cs.Wid ? QFontMetricsF(F, Cs.Wid.data()).horizontalAdvance(T) : QFontMetricsF(F).horizontalAdvance(T);
}

void Control::Repaint() {
    // repaint() draws before it returns, where update() would wait for the event loop.
    if (Cs.Wid) Cs.Wid->repaint();
}

// Called by the derived constructors and not by Control's own, because a virtual call made there
// would not reach the derived CreateWidget. If the container has no widget yet, nothing happens
// here and the control waits for a later Realise.
void Control::Attach() {
    if (Cs.Owner && Cs.Owner->ClientWidget()) Realise(Cs.Owner->ClientWidget());
}

// The check that callbacks make before using a control: it must still exist, and W must still be
// its widget. A late signal from a widget given up by Unrealise therefore yields null.
Control* Control::Live(const SelfRef& S, const QObject* W) {
    Control* C = S ? *S : nullptr;
    return (C && W && C->Cs.Wid.data() == W) ? C : nullptr;
}

namespace {

// Marks the widgets of floating panels, which stay above every other control beside them.
constexpr char FloatingProperty[] = "orvikFloating";

// Above the siblings of W, but under the lowest floating panel among them.
void RaiseUnderFloating(QWidget* W) {
    // Goes to the very top first and stays there if no sibling floats. Otherwise the first
    // floating sibling found is the lowest one, because the children are listed in stacking order.
    W->raise();
    QWidget* Parent = W->parentWidget();
    if (!Parent) return;
    for (QObject* O : Parent->children()) {  // bottom to top
        auto* Sibling = qobject_cast<QWidget*>(O);
        if (Sibling && Sibling != W && Sibling->property(FloatingProperty).toBool()) {
            W->stackUnder(Sibling);
            return;
        }
    }
}

}  // namespace

void Control::Realise(QWidget* ParentWidget) {
    // Makes repeated calls harmless: a control never gets a second widget while it has one.
    if (Cs.Wid) return;
    QWidget* W = CreateWidget(ParentWidget);
    // Stored before the Apply calls, which all work through Cs.Wid.
    Cs.Wid = W;
    if (!W) return;
    ApplyGeometry();
    ApplyColours();
    ApplyFont();
    W->setEnabled(Cs.IsEnabled);
    W->setToolTip(Qs(Cs.ToolTip));
    // Comes after geometry, colours and font, so the widget does not appear with the wrong looks
    // first.
    W->setVisible(Cs.IsVisible);
    // W is the timer's context object, so the call is dropped if W is deleted before then.
    if (Cs.IsVisible && Cs.RaiseOnShow)  // once the controls made after it have their widgets
        QTimer::singleShot(0, W, [S = Self(), W] {
            if (Live(S, W)) RaiseUnderFloating(W);
        });
    new EventRelay(Cs.SelfPtr, W);
    // Comes last because a derived class may build on everything above: an auto-sized label
    // measures its text with the font just set and replaces the size.
    Realised();
}

// Leaves the result unrounded. At 15 twips to the pixel, 10.5 pixels give 157.5.
void Control::FromPixels(double PixelX, double PixelY, double& X, double& Y) const {
    X = PixelX * TwipsPerPixelX();
    Y = PixelY * TwipsPerPixelY();
}

// Only forgets the widget and does not delete it. The stored state stays, so a later Realise
// builds an equal one.
void Control::Unrealise() { Cs.Wid = nullptr; }

// The values are stored even without a widget, for Realise to apply. A negative width or height
// becomes 0.
void Control::Move(int LeftTwips, int TopTwips, int WidthTwips, int HeightTwips) {
    Cs.LeftTw = LeftTwips;
    Cs.TopTw = TopTwips;
    Cs.WidthTw = std::max(0, WidthTwips);
    Cs.HeightTw = std::max(0, HeightTwips);
    ApplyGeometry();
}

void Control::ApplyGeometry() {
    if (!Cs.Wid) return;
    // Only the widget gets pixels; the twips stay as they were given, so rounding does not add up
    // over repeated calls.
    Cs.Wid->setGeometry(TwipsToPixelsX(Cs.LeftTw), TwipsToPixelsY(Cs.TopTw), TwipsToPixelsX(Cs.WidthTw), TwipsToPixelsY(Cs.HeightTw));
}

// The opposite of ApplyGeometry, for a widget that has chosen its own size. The position is not
// touched.
void Control::TakeWidgetSize() {
    if (!Cs.Wid) return;
    Cs.WidthTw = PixelsToTwipsX(Cs.Wid->width());
    Cs.HeightTw = PixelsToTwipsY(Cs.Wid->height());
}

void Control::SetVisible(bool Value) {
    // isVisibleTo asks for the widget's own flag; isVisible would be false whenever the parent is
    // hidden. The second test lets the call through when the widget's flag no longer agrees with
    // the stored value.
    if (Cs.IsVisible == Value && (!Cs.Wid || Cs.Wid->isVisibleTo(Cs.Wid->parentWidget()) == Value)) return;
    Cs.IsVisible = Value;
    ApplyVisible();
}

void Control::ApplyVisible() {
    if (!Cs.Wid) return;
    // Restacked before it is shown, so it does not first appear under its neighbours.
    if (Cs.IsVisible && Cs.RaiseOnShow) RaiseUnderFloating(Cs.Wid);
    Cs.Wid->setVisible(Cs.IsVisible);
}

void Control::SetEnabled(bool Value) {
    if (Cs.IsEnabled == Value) return;
    Cs.IsEnabled = Value;
    EnabledChanged();
}

// Kept apart from SetEnabled so that a control without a widget can react in its own way, as Timer
// does.
void Control::EnabledChanged() {
    if (Cs.Wid) Cs.Wid->setEnabled(Cs.IsEnabled);
}

void Control::SetToolTipText(std::string_view Text) {
    if (Cs.ToolTip == Text) return;  // the window repaints only on a real change
    Cs.ToolTip = Text;
    if (Cs.Wid) Cs.Wid->setToolTip(Qs(Cs.ToolTip));
}

void Control::SetBackColor(uint32_t Colour) {
    if (Cs.Back == Colour) return;
    Cs.Back = Colour;
    ApplyColours();
}

void Control::SetForeColor(uint32_t Colour) {
    if (Cs.Fore == Colour) return;
    Cs.Fore = Colour;
    ApplyColours();
}

void Control::ApplyColours() {
    if (!Cs.Wid) return;
    // Starts from the widget's palette, so that roles not set below keep their colours.
    QPalette P = Cs.Wid->palette();
    const QColor B = ToQColor(Cs.Back), F = ToQColor(Cs.Fore);
    // The box of a check box or option button stays light whatever the control's colours.
    const bool OwnBase = !dynamic_cast<CheckBox*>(this) && !dynamic_cast<OptionButton*>(this);
    // The Disabled group is left out, so a disabled control keeps its greyed look.
    for (const auto Group : {QPalette::Active, QPalette::Inactive}) {
        P.setColor(Group, QPalette::Window, B);
        P.setColor(Group, QPalette::Button, B);
        P.setColor(Group, QPalette::Base, OwnBase ? B : QApplication::palette().color(Group, QPalette::Base));
        P.setColor(Group, QPalette::WindowText, F);
        P.setColor(Group, QPalette::ButtonText, F);
        P.setColor(Group, QPalette::Text, F);
    }
    Cs.Wid->setPalette(P);
    Cs.Wid->setAutoFillBackground(OpaqueBackground());
}

void Control::SetFont(std::string_view Name, double SizePoints, bool IsBold) {
    // An empty name keeps the family, and a size of 0 or less keeps the size. Until FontSet is
    // true, ApplyFont leaves the widget's font alone altogether.
    Cs.FontFamily = Name;
    Cs.FontPoints = SizePoints > 0 ? SizePoints : 0;
    Cs.Bold = IsBold;
    Cs.FontSet = true;
    ApplyFont();
}

void Control::ApplyFont() {
    if (!Cs.Wid || !Cs.FontSet) return;
    QFont F = Cs.Wid->font();
    if (!Cs.FontFamily.empty()) F.setFamily(Qs(Cs.FontFamily));
    if (Cs.FontPoints > 0) F.setPointSizeF(Cs.FontPoints);
    F.setBold(Cs.Bold);
    Cs.Wid->setFont(F);
}

void Control::SetFocus() {
    // The reason matters: an option button reports it to OnGotFocus as focus that did not come by
    // Tab.
    if (QWidget* W = FocusWidget()) W->setFocus(Qt::OtherFocusReason);
}

// ---- Label --------------------------------------------------------------------------------

Label::Label(Container& Parent, std::string Name) : Control(Parent, std::move(Name)) { Attach(); }

QWidget* Label::CreateWidget(QWidget* Parent) {
    auto* L = new ClickLabel(Parent);
    // By default QLabel guesses the format, and a caption containing tags would then be shown as
    // rich text.
    L->setTextFormat(Qt::PlainText);
    L->Clicked = [S = Self(), L] {
        // The cast holds because Live returns only the control that owns L, and that is the label
        // which created it.
        if (auto* C = static_cast<Label*>(Live(S, L))) Raise(C->OnClick);
    };
    return L;
}

void Label::Realised() {
    ApplyText();
    // Looks redundant, but an earlier call may have come before there was a widget to draw the
    // border on.
    SetBorderStyle(Border);
}

void Label::SetBorderStyle(int Value) {
    // Any value other than 1 means no border.
    Border = Value == 1 ? 1 : 0;
    if (auto* L = As<QLabel>()) {
        L->setFrameShape(Border ? QFrame::Box : QFrame::NoFrame);
        L->setLineWidth(1);
    }
}

void Label::ApplyText() {
    auto* L = As<QLabel>();
    if (!L) return;
    L->setText(WithoutAccessKey(Text));
    const Qt::Alignment H = Align == Alignment::Right ? Qt::AlignRight : Align == Alignment::Center ? Qt::AlignHCenter : Qt::AlignLeft;
    L->setAlignment(H | Qt::AlignTop);
    // An auto-sized label must not wrap, so that its width follows the text.
    L->setWordWrap(!Auto);
    if (Auto) {
        L->adjustSize();
        // Stores the new size in twips; otherwise the next ApplyGeometry would bring back the old
        // one.
        TakeWidgetSize();
    }
}

void Label::SetCaption(std::string_view Caption) {
    if (Text == Caption) return;
    Text = Caption;
    ApplyText();
}

void Label::SetAlignment(Alignment Value) {
    Align = Value;
    ApplyText();
}

void Label::SetBackStyleTransparent(bool Value) {
    Transparent = Value;
    ApplyColours();
}

void Label::SetAutoSize(bool Value) {
    Auto = Value;
    ApplyText();
}

// ---- CommandButton ------------------------------------------------------------------------

CommandButton::CommandButton(Container& Parent, std::string Name) : Control(Parent, std::move(Name)) { Attach(); }

QWidget* CommandButton::CreateWidget(QWidget* Parent) {
    auto* B = new QPushButton(Qs(Text), Parent);
    // In a dialog, Qt would otherwise let Enter press the button as soon as it has the focus.
    B->setAutoDefault(false);
    QObject::connect(B, &QPushButton::clicked, B, [S = Self(), B] {
        if (auto* C = static_cast<CommandButton*>(Live(S, B))) Raise(C->OnClick);
    });
    return B;
}

void CommandButton::SetPicture(ButtonPicture Value) {
    Pic = Value;
    ShowPicture();
}

void CommandButton::ShowPicture() {
    auto* B = As<QPushButton>();
    if (!B) return;
    if (Pic == ButtonPicture::None) {
        B->setIcon(QIcon());
        return;
    }
    // Indexed by the value of ButtonPicture, so the entries must follow the order of that enum.
    static constexpr QStyle::StandardPixmap Icons[] = {
        QStyle::SP_CustomBase, QStyle::SP_DialogYesButton, QStyle::SP_MediaPlay, QStyle::SP_MediaPause,
        QStyle::SP_MediaStop, QStyle::SP_MediaSkipForward, QStyle::SP_MediaSkipBackward, QStyle::SP_BrowserReload,
        QStyle::SP_DialogOpenButton, QStyle::SP_DialogSaveButton, QStyle::SP_DialogCloseButton};
    QIcon Icon = B->style()->standardIcon(Icons[static_cast<int>(Pic)], nullptr, B);
    if (Pic == ButtonPicture::MediaRecord) {
        // No standard record icon: a red dot.
        QPixmap Dot(32, 32);
        Dot.fill(Qt::transparent);
        QPainter P(&Dot);
        P.setRenderHint(QPainter::Antialiasing);
        P.setBrush(QColor(220, 0, 0));
        P.setPen(Qt::NoPen);
        // A circle of 20 pixels with a margin of 6 on each side fills the 32 pixel square.
        P.drawEllipse(6, 6, 20, 20);
        Icon = QIcon(Dot);
    }
    B->setIcon(Icon);
}

void CommandButton::SetCaption(std::string_view Caption) {
    Text = Caption;
    if (auto* B = As<QPushButton>()) B->setText(Qs(Text));
}

namespace {

// An option button or check box that can be drawn as a push button: the panel pressed in
// while checked, the caption centred over the whole button, which takes clicks anywhere.
template <class Box>
class GraphicalButton final : public Box {
public:
    using Box::Box;
    bool Graphical = false;

protected:
    bool hitButton(const QPoint& Pos) const override {
        return Graphical ? this->rect().contains(Pos) : Box::hitButton(Pos);
    }
    void paintEvent(QPaintEvent* E) override {
        if (!Graphical) {
            Box::paintEvent(E);
            return;
        }
        QPainter P(this);
        QStyleOptionButton O;
        O.initFrom(this);
        // isDown makes the button look pressed while the mouse holds it, before its state changes.
        const bool In = this->isChecked() || this->isDown();
        O.state |= In ? QStyle::State_Sunken : QStyle::State_Raised;
        if (In) {
            // Pressed in shows on any background, a black one too: a step towards grey.
            const QColor Face = this->palette().color(QPalette::Button);
            // Moves a colour channel two fifths of the way to 128: 0 becomes 51, 255 becomes 205,
            // and 128 stays.
            const auto Towards = [](int From) { return From + (128 - From) * 2 / 5; };
            O.palette.setColor(QPalette::Button, QColor(Towards(Face.red()), Towards(Face.green()), Towards(Face.blue())));
        }
        this->style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &O, &P, this);
        P.setPen(this->palette().color(QPalette::ButtonText));
        // TextShowMnemonic underlines the access key in place of showing its "&".
        P.drawText(this->rect(), Qt::AlignCenter | Qt::TextShowMnemonic, this->text());
        // Drawn here because Qt's own painting, which would show the focus, is bypassed.
        if (this->hasFocus()) {
            QStyleOptionFocusRect F;
            F.initFrom(this);
            F.rect = this->rect().adjusted(2, 2, -2, -2);
            this->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &F, &P, this);
        }
    }
};

using GraphicalCheck = GraphicalButton<QCheckBox>;
using GraphicalRadio = GraphicalButton<QRadioButton>;

}  // namespace

// ---- CheckBox -----------------------------------------------------------------------------

CheckBox::CheckBox(Container& Parent, std::string Name) : Control(Parent, std::move(Name)) { Attach(); }

QWidget* CheckBox::CreateWidget(QWidget* Parent) {
    auto* B = new GraphicalCheck(Qs(Text), Parent);
    B->Graphical = ButtonLook;
    // Qt sends clicked for the user's action but not for setCheckState, so changes made by the
    // program do not come back through here.
    QObject::connect(B, &QCheckBox::clicked, B, [S = Self(), B] {
        auto* C = static_cast<CheckBox*>(Live(S, B));
        if (!C) return;
        // The user only checks and clears; grayed comes from the program.
        const int Now = B->checkState() == Qt::Unchecked ? vbUnchecked : vbChecked;
        const bool Changed = Now != C->State;
        C->State = Now;
        // Also switches the third state off again: clicking a grayed box checks it, and the next
        // click clears it.
        C->ShowState();
        // State is already stored, so the handler reads the new value. It must stay last, because
        // C may be gone afterwards.
        if (Changed) Raise(C->OnClick);
    });
    return B;
}

void CheckBox::Realised() { ShowState(); }

void CheckBox::ShowState() {
    auto* B = As<QCheckBox>();
    if (!B) return;
    // Keeps the widget from signalling a change that the control itself is making.
    const QSignalBlocker Block(B);
    B->setTristate(State == vbGrayed);
    B->setCheckState(State == vbChecked ? Qt::Checked : State == vbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
}

void CheckBox::SetCaption(std::string_view Caption) {
    Text = Caption;
    if (auto* B = As<QCheckBox>()) B->setText(Qs(Text));
}

void CheckBox::SetGraphical(bool Value) {
    ButtonLook = Value;
    // Graphical belongs to the local widget class, so the cast goes to that class. It gives null
    // while there is no widget.
    if (auto* B = dynamic_cast<GraphicalCheck*>(Widget())) {
        B->Graphical = Value;
        B->update();
    }
}

void CheckBox::SetValue(int Value) {
    // A value out of range is ignored, not brought into range, and setting the present value
    // raises no click.
    if (Value < vbUnchecked || Value > vbGrayed || Value == State) return;
    State = Value;
    ShowState();
    Raise(OnClick);
}

// ---- OptionButton -------------------------------------------------------------------------

OptionButton::OptionButton(Container& Parent, std::string Name) : Control(Parent, std::move(Name)) { Attach(); }

QWidget* OptionButton::CreateWidget(QWidget* Parent) {
    auto* B = new GraphicalRadio(Qs(Text), Parent);
    B->Graphical = ButtonLook;
    QObject::connect(B, &QRadioButton::clicked, B, [S = Self(), B] {
        auto* C = static_cast<OptionButton*>(Live(S, B));
        // A click on the button that is already selected raises nothing.
        if (C && !C->Selected) C->Select(true);
    });
    return B;
}

void OptionButton::Realised() { ShowState(); }

void OptionButton::ShowState() {
    auto* B = As<QRadioButton>();
    if (!B) return;
    const QSignalBlocker Block(B);
    if (Selected) {
        B->setChecked(true);
    } else {
        // An exclusive button refuses to be cleared; all of a group may be clear here.
        B->setAutoExclusive(false);
        B->setChecked(false);
        B->setAutoExclusive(true);
    }
}

// Clears the rest of the group before raising the event, so the handler finds exactly one button
// selected. The buttons that lose the selection raise no event.
void OptionButton::Select(bool RaiseEvent) {
    Selected = true;
    ShowState();
    if (!ParentContainer()) return;
    for (Control* Other : ParentContainer()->Controls()) {
        // The group consists of the option buttons directly in the same container, so those inside
        // a frame form a group of their own.
        auto* O = dynamic_cast<OptionButton*>(Other);
        if (!O || O == this || !O->Selected) continue;
        O->Selected = false;
        O->ShowState();
    }
    if (RaiseEvent) Raise(OnClick);
}

void OptionButton::SetGraphical(bool Value) {
    ButtonLook = Value;
    if (auto* B = dynamic_cast<GraphicalRadio*>(Widget())) {
        B->Graphical = Value;
        B->update();
    }
}

void OptionButton::SetCaption(std::string_view Caption) {
    Text = Caption;
    if (auto* B = As<QRadioButton>()) B->setText(Qs(Text));
}

void OptionButton::SetValue(bool Value) {
    if (Value == Selected) return;
    if (Value) {
        Select(true);
    } else {
        // Leaves the whole group without a selection and raises no click, unlike setting to true.
        Selected = false;
        ShowState();
    }
}

// ---- Frame --------------------------------------------------------------------------------

Frame::Frame(Container& Parent, std::string Name) : Control(Parent, std::move(Name)) { Attach(); }

Frame::~Frame() = default;

QWidget* Frame::CreateWidget(QWidget* Parent) { return new QGroupBox(Qs(Text), Parent); }

void Frame::Realise(QWidget* ParentWidget) {
    // The frame's own widget has to come first, because the children are created inside it.
    Control::Realise(ParentWidget);
    RealiseChildren();
    // Once the controls made after this one have their windows too, so that they do not cover it.
    if (OnTop && Widget())
        QTimer::singleShot(0, Widget(), [S = Self(), W = Widget()] {
            if (!Live(S, W)) return;
            W->setProperty(FloatingProperty, true);
            W->raise();
        });
}

void Frame::ZOrder() {
    // Remembered for a frame without a widget, which Realise then raises later.
    OnTop = true;
    if (!Widget()) return;
    // The mark makes RaiseUnderFloating keep other controls below this frame when they are shown
    // later.
    Widget()->setProperty(FloatingProperty, true);
    Widget()->raise();
    KeepInView();
}

void Frame::KeepInView() {
    QWidget* W = Widget();
    QWidget* Parent = W ? W->parentWidget() : nullptr;
    if (!Parent) return;
    // What of the container the user can see: all of it, less what lies off the screen.
    QRect Room = Parent->rect();
    if (Parent->isVisible())
        if (const QScreen* On = Parent->screen()) {
            const QRect Screen = On->availableGeometry();
            // The screen's free area is moved into the container's coordinates before the two are
            // intersected.
            const QRect Seen = Room & QRect(Parent->mapFromGlobal(Screen.topLeft()), Screen.size());
            // If the container lies wholly off the screen, its full area is used instead.
            if (!Seen.isEmpty()) Room = Seen;
        }
    const QRect Now = W->geometry();
    // right() is the last pixel inside, hence the + 1. With Room from 0 to 399 and a width of 100,
    // an X of 350 becomes 300. The outer max wins when the frame is wider than Room, so its left
    // edge stays in view.
    const int X = std::max(Room.left(), std::min(Now.x(), Room.right() + 1 - Now.width()));
    const int Y = std::max(Room.top(), std::min(Now.y(), Room.bottom() + 1 - Now.height()));
    // Without a change nothing is moved, so the stored twips do not pick up rounding from the
    // pixels.
    if (X != Now.x() || Y != Now.y()) Move(PixelsToTwipsX(X), PixelsToTwipsY(Y));
}

void Frame::Unrealise() {
    // The children let go of their widgets before the frame does, the reverse of the order in
    // Realise.
    UnrealiseChildren();
    Control::Unrealise();
}

void Frame::SetCaption(std::string_view Caption) {
    Text = Caption;
    if (auto* G = As<QGroupBox>()) G->setTitle(Qs(Text));
}

// ---- ListBox ------------------------------------------------------------------------------

int ItemList::Insert(std::string_view Item, int Index) {
    // An index out of range, negative ones included, means the end of the list. The index really
    // used is returned, for the widget's row to match.
    if (Index < 0 || Index > Count()) Index = Count();
    Items.insert(Items.begin() + Index, std::string(Item));
    // Keeps the same item selected: with Current at 2, inserting at 1 makes it 3. No selection,
    // -1, is never changed, as Index is at least 0 here.
    if (Current >= Index) ++Current;
    return Index;
}

void ItemList::Remove(int Index) {
    if (Index < 0 || Index >= Count()) return;
    Items.erase(Items.begin() + Index);
    // Removing the selected item leaves none selected. With Current at 3, removing 1 makes it 2.
    if (Current == Index) Current = -1;
    else if (Current > Index) --Current;
}

void ItemList::Clear() {
    Items.clear();
    Current = -1;
}

std::string ItemList::At(int Index) const {
    if (Index < 0 || Index >= Count()) return {};
    return Items[static_cast<size_t>(Index)];
}

ListBox::ListBox(Container& Parent, std::string Name) : Control(Parent, std::move(Name)) {
    // Must come before Attach, which may create the widget and apply the colours at once.
    SetDefaultColours(vbWindowBackground, vbWindowText);
    Attach();
}

QWidget* ListBox::CreateWidget(QWidget* Parent) {
    auto* L = new QListWidget(Parent);
    L->setSelectionMode(QAbstractItemView::SingleSelection);
    // Items may have been added before there was a widget. They are filled in before the signal is
    // connected, so no click is raised for them.
    for (const std::string& Item : Rows.Items) L->addItem(Qs(Item));
    QObject::connect(L, &QListWidget::currentRowChanged, L, [S = Self(), L](int Row) {
        auto* C = static_cast<ListBox*>(Live(S, L));
        // A row that is already current raises no click, nor does one that the stored list does
        // not have.
        if (!C || Row == C->Rows.Current || Row >= C->ListCount()) return;
        C->Rows.Current = Row;
        Raise(C->OnClick);
    });
    return L;
}

namespace {
// A list's own widget does not see the pointer over its rows (its viewport does): the
// viewport's moves go to the list's OnMouseMove, in the list's scale. The filter belongs to
// the viewport and never calls the scroll area: while the area is being destroyed its
// viewport still gets events, and the area is no longer a scroll area then.
class ViewportMoves final : public QObject {
public:
    // Needs its own tracking, as the setting made on the list by EventRelay does not extend to the
    // viewport.
    ViewportMoves(std::shared_ptr<Control*> Self, QWidget* Viewport) : QObject(Viewport), Target(std::move(Self)), Port(Viewport) {
        Port->setMouseTracking(true);
        Port->installEventFilter(this);
    }
    ~ViewportMoves() override {
        // Port turns null by itself when the viewport goes first, so a widget being destroyed is
        // not called.
        if (Port) Port->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* Object, QEvent* E) override {
        if (E->type() != QEvent::MouseMove || Object != Port) return false;
        Control* C = Target ? *Target : nullptr;
        if (!C || !C->OnMouseMove) return false;
        const auto* M = static_cast<QMouseEvent*>(E);
        // The viewport sits inside the list's frame: its parent's coordinates are the list's.
        const QPointF At = Port->mapToParent(M->position());
        double X = 0, Y = 0;
        C->FromPixels(At.x(), At.y(), X, Y);
        const std::function<void(int, int, double, double)> Handler = C->OnMouseMove;
        Handler(ButtonsOf(M->buttons()), ShiftOf(M->modifiers()), X, Y);
        return false;
    }

private:
    std::shared_ptr<Control*> Target;
    QPointer<QWidget> Port;
};
}  // namespace

void ListBox::Realised() {
    if (auto* L = As<QListWidget>()) new ViewportMoves(Self(), L->viewport());
    ShowCurrent();
}

void ListBox::ShowCurrent() {
    auto* L = As<QListWidget>();
    if (!L) return;
    // Without the block, the widget would report the new row as if the user had chosen it.
    const QSignalBlocker Block(L);
    L->setCurrentRow(Rows.Current);
    if (Rows.Current < 0) L->clearSelection();
    else if (QListWidgetItem* It = L->item(Rows.Current)) L->scrollToItem(It);
}

void ListBox::AddItem(std::string_view Item, int Index) {
    // Takes back the corrected index, so that the widget's row and the stored item stay at the
    // same place.
    Index = Rows.Insert(Item, Index);
    if (auto* L = As<QListWidget>()) {
        // Qt may shift its current row when one is inserted, and that must not raise a click.
        const QSignalBlocker Block(L);
        L->insertItem(Index, Qs(Rows.At(Index)));
    }
}

void ListBox::RemoveItem(int Index) {
    if (Index < 0 || Index >= ListCount()) return;
    Rows.Remove(Index);
    if (auto* L = As<QListWidget>()) {
        const QSignalBlocker Block(L);
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete L->takeItem(Index);
    }
    // Qt moves to a neighbouring row when the current one goes; this puts back the selection that
    // Rows holds, if any.
    ShowCurrent();
}

void ListBox::Clear() {
    Rows.Clear();
    if (auto* L = As<QListWidget>()) {
        const QSignalBlocker Block(L);
        L->clear();
    }
}

void ListBox::SetList(int Index, std::string_view Item) {
    if (Index < 0 || Index >= ListCount()) return;
    Rows.Items[static_cast<size_t>(Index)] = Item;
    if (auto* L = As<QListWidget>())
        if (QListWidgetItem* It = L->item(Index)) It->setText(Qs(Rows.At(Index)));
}

void ListBox::SetListIndex(int Index) {
    // An index that IsNewSelection turns down changes nothing and raises no click.
    if (!Rows.IsNewSelection(Index)) return;
    Rows.Current = Index;
    ShowCurrent();
    Raise(OnClick);
}

// ---- Timer --------------------------------------------------------------------------------

Timer::Timer(Container& Parent, std::string Name) : Control(Parent, std::move(Name)) { Attach(); }

Timer::~Timer() {
    if (Ticker && QCoreApplication::instance()) {
        // Stopped at once, because the deletion waits for the event loop and a tick could still
        // come first.
        Ticker->stop();
        Ticker->deleteLater();  // we may be inside its tick
    }
}

// A timer shows nothing. Its Realise creates a QTimer in place of a widget.
QWidget* Timer::CreateWidget(QWidget* /*Parent*/) { return nullptr; }

void Timer::Realise(QWidget* ParentWidget) {
    if (Ticker) return;
    auto* T = new QTimer(ParentWidget);
    Ticker = T;
    QObject::connect(T, &QTimer::timeout, T, [S = Self(), T] {
        auto* C = S ? static_cast<Timer*>(*S) : nullptr;
        // Live cannot serve here, as it compares widgets. A tick from a QTimer that Unrealise has
        // let go is ignored.
        if (!C || C->Ticker.data() != T) return;
        Raise(C->OnTimer);
    });
    Restart();
}

void Timer::Unrealise() {
    if (Ticker) Ticker->stop();
    Ticker = nullptr;  // goes with the form's window
}

// Enabling starts the ticking and disabling stops it, so Control::SetEnabled works for timers too.
void Timer::EnabledChanged() { Restart(); }

void Timer::SetInterval(int Milliseconds) {
    IntervalMs = std::max(0, Milliseconds);
    Restart();
}

void Timer::Restart() {
    if (!Ticker) return;
    // An interval of 0 means stopped, whereas a QTimer started with 0 would fire without pause.
    // Starting a running timer begins a full new interval.
    if (Enabled() && IntervalMs > 0) Ticker->start(IntervalMs);
    else Ticker->stop();
}

}  // namespace ui
