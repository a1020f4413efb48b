#include "platform/ui/Form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "platform/ui/Controls.h"
#include "platform/ui/Units.h"

namespace ui {

namespace detail {

// The window of a loaded form: passes the window's events to the form.
class FormWidget final : public QWidget {
public:
    explicit FormWidget(Form* F) : QWidget(nullptr, Qt::Window), Owner(F) {}
    ~FormWidget() override {
        if (Owner) Owner->OnWidgetDestroyed();
    }
    Form* Owner;  // null once the form has let go of this window

private:
    void Mouse(QMouseEvent* E, std::function<void(int, int, double, double)> Handler) {
        // Over a control the event is the control's, even when it passes it up.
        if (!Handler || childAt(E->position().toPoint())) return;
        const Qt::MouseButtons B = E->type() == QEvent::MouseMove ? E->buttons() : Qt::MouseButtons(E->button());
        const int Button = (B & Qt::LeftButton ? 1 : 0) | (B & Qt::RightButton ? 2 : 0) | (B & Qt::MiddleButton ? 4 : 0);
        const Qt::KeyboardModifiers M = E->modifiers();
        const int Shift = (M & Qt::ShiftModifier ? 1 : 0) | (M & Qt::ControlModifier ? 2 : 0) | (M & Qt::AltModifier ? 4 : 0);
        Handler(Button, Shift, E->position().x() * TwipsPerPixelX(), E->position().y() * TwipsPerPixelY());
    }

protected:
    void closeEvent(QCloseEvent* E) override {
        E->ignore();  // the form decides, through its unload handlers
        if (Owner) Owner->OnCloseRequest();
    }
    void resizeEvent(QResizeEvent* E) override {
        QWidget::resizeEvent(E);
        if (Owner) Owner->OnResize();
    }
    void changeEvent(QEvent* E) override {
        QWidget::changeEvent(E);
        if (Owner && E->type() == QEvent::WindowStateChange) Owner->OnResize();
    }
    void hideEvent(QHideEvent* E) override {
        QWidget::hideEvent(E);
        if (Owner && !E->spontaneous()) Owner->OnHidden();
    }
    void mousePressEvent(QMouseEvent* E) override { Mouse(E, Owner ? Owner->OnMouseDown : nullptr); }
    void mouseMoveEvent(QMouseEvent* E) override { Mouse(E, Owner ? Owner->OnMouseMove : nullptr); }
    void mouseReleaseEvent(QMouseEvent* E) override { Mouse(E, Owner ? Owner->OnMouseUp : nullptr); }
    bool event(QEvent* E) override {
        if (E->type() != QEvent::WindowActivate) return QWidget::event(E);  // may delete us
        const bool Handled = QWidget::event(E);
        if (Owner && Owner->Fs.Loaded) Owner->Form_Activate();
        return Handled;
    }
};

}  // namespace detail

namespace {

std::vector<Form*>& LoadedForms() {
    static std::vector<Form*> List;
    return List;
}

void Forget(Form* F) {
    auto& List = LoadedForms();
    List.erase(std::remove(List.begin(), List.end(), F), List.end());
}

bool HasApplication() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// The frame the original desktop drew, in pixels at 96 dpi.
constexpr int SizableBorderPx = 4;
constexpr int FixedBorderPx = 3;
constexpr int CaptionPx = 22;
constexpr int ToolCaptionPx = 16;

bool IsSizable(BorderStyle S) { return S == BorderStyle::Sizable || S == BorderStyle::SizableToolWindow; }
bool IsToolWindow(BorderStyle S) { return S == BorderStyle::FixedToolWindow || S == BorderStyle::SizableToolWindow; }

}  // namespace

// ---- Container ----------------------------------------------------------------------------

Container::~Container() {
    // Controls left behind (their container went first) lose their widgets with it.
    for (Control* C : ChildControls) {
        C->Unrealise();
        C->Cs.Owner = nullptr;
    }
}

void Container::RealiseChildren() {
    QWidget* W = ClientWidget();
    if (!W) return;
    const std::vector<Control*> Kids = ChildControls;
    for (Control* C : Kids) C->Realise(W);
}

void Container::UnrealiseChildren() {
    const std::vector<Control*> Kids = ChildControls;
    for (Control* C : Kids) C->Unrealise();
}

// ---- Form ---------------------------------------------------------------------------------

Form::Form(std::string Name) { Fs.FormName = std::move(Name); }

Form::~Form() {
    Forget(this);
    detail::FormWidget* W = Fs.Wid;
    Fs.Wid = nullptr;
    Fs.Loaded = false;
    if (Fs.ModalLoop) Fs.ModalLoop->quit();
    UnrealiseChildren();
    if (!W) return;
    W->Owner = nullptr;
    // After the application object has gone the widget cannot be touched any more.
    if (!QCoreApplication::instance()) return;
    for (Form* F : LoadedForms()) {
        if (F->Fs.Wid && F->Fs.Wid->parentWidget() == W) {
            const bool WasVisible = F->Fs.Wid->isVisible();
            F->Fs.Wid->setParent(nullptr, F->Fs.Wid->windowFlags());
            if (WasVisible) F->Fs.Wid->show();
        }
    }
    delete W;
}

QWidget* Form::Widget() const { return Fs.Wid; }
QWidget* Form::ClientWidget() const { return Fs.Wid; }

bool Form::StartSystemMove() {
    QWidget* W = Fs.Wid;
    QWindow* Handle = W ? W->windowHandle() : nullptr;
    return Handle && Handle->startSystemMove();
}

bool Form::Load() {
    if (Fs.Loaded) return true;
    if (!HasApplication()) return false;
    Fs.Wid = new detail::FormWidget(this);
    Fs.Wid->setMouseTracking(true);
    Fs.Wid->setAttribute(Qt::WA_ShowWithoutActivating, !Fs.ActivateOnShow);
    Fs.Wid->setWindowTitle(QString::fromStdString(Fs.CaptionText));
    ApplyWindowFlags();
    ApplyBackColor();
    ApplyGeometry();
    if (Fs.State != vbNormal) SetWindowState(Fs.State);
    Fs.Loaded = true;
    Fs.ShownSinceLoad = false;
    LoadedForms().push_back(this);
    RealiseChildren();
    Form_Load();
    return Fs.Loaded;
}

void Form::Show(bool Modal, Form* OwnerForm) {
    if (!Load() || !Fs.Wid) return;
    if (OwnerForm && OwnerForm != this && OwnerForm->Fs.Wid && Fs.Wid->parentWidget() != OwnerForm->Fs.Wid) {
        const bool WasVisible = Fs.Wid->isVisible();
        Fs.Wid->setParent(OwnerForm->Fs.Wid, Fs.Wid->windowFlags());
        if (WasVisible) Fs.Wid->show();
    }
    if (!Fs.ShownSinceLoad) {
        PlaceForShow(OwnerForm);
        Fs.ShownSinceLoad = true;
    }
    const bool RunModal = Modal && !Fs.ModalLoop;
    if (RunModal) {
        if (Fs.Wid->isVisible()) Fs.Wid->hide();  // modality takes effect on showing
        Fs.Wid->setWindowModality(Qt::ApplicationModal);
    }
    const bool WasVisible = Fs.Wid->isVisible();
    Fs.Wid->show();
    // Showing a visible window brings it to the front (the offscreen platform cannot).
    if (WasVisible && QGuiApplication::platformName() != QLatin1String("offscreen")) Fs.Wid->raise();
    if (!RunModal) return;
    QEventLoop Loop;
    Fs.ModalLoop = &Loop;
    if (Fs.Wid && Fs.Wid->isVisible()) Loop.exec();
    Fs.ModalLoop = nullptr;
    if (Fs.Wid) Fs.Wid->setWindowModality(Qt::NonModal);
}

void Form::Hide() {
    if (!Load() || !Fs.Wid) return;
    Fs.Wid->hide();
}

bool Form::Visible() const { return Fs.Wid && Fs.Wid->isVisible(); }

void Form::SetVisible(bool Value) {
    if (Value) Show();
    else Hide();
}

bool Form::Unload() { return UnloadWithMode(vbFormCode); }

bool Form::UnloadWithMode(int UnloadMode) {
    if (!Fs.Loaded) return true;
    if (Fs.Unloading) return false;  // Unload from inside our own unload handlers
    Fs.Unloading = true;
    int Cancel = 0;
    Form_QueryUnload(Cancel, UnloadMode);
    if (Cancel == 0 && Fs.Loaded) Form_Unload(Cancel);
    Fs.Unloading = false;
    if (!Fs.Loaded) return true;  // the window went while the handlers ran
    if (Cancel != 0) return false;
    Teardown();
    return true;
}

void Form::Teardown() {
    Forget(this);
    Fs.Loaded = false;
    UnrealiseChildren();
    detail::FormWidget* W = Fs.Wid;
    Fs.Wid = nullptr;
    if (W) {
        W->Owner = nullptr;
        // Windows owned by this one stay loaded: they go back to the desktop.
        for (Form* F : LoadedForms()) {
            if (F->Fs.Wid && F->Fs.Wid->parentWidget() == W) {
                const bool WasVisible = F->Fs.Wid->isVisible();
                F->Fs.Wid->setParent(nullptr, F->Fs.Wid->windowFlags());
                if (WasVisible) F->Fs.Wid->show();
            }
        }
        W->hide();
        // Deleted from the event loop: the handler that unloads us may be running inside one
        // of this window's events.
        W->deleteLater();
    }
    if (Fs.ModalLoop) Fs.ModalLoop->quit();
}

void Form::OnWidgetDestroyed() {
    Fs.Wid = nullptr;
    Forget(this);
    Fs.Loaded = false;
    UnrealiseChildren();
    if (Fs.ModalLoop) Fs.ModalLoop->quit();
}

void Form::OnCloseRequest() { UnloadWithMode(vbFormControlMenu); }

void Form::OnResize() {
    if (Fs.Loaded) Form_Resize();
}

void Form::OnHidden() {
    if (Fs.ModalLoop) Fs.ModalLoop->quit();
}

// ---- Properties ---------------------------------------------------------------------------

void Form::SetCaption(std::string_view Text) {
    const bool WasFrameless = Frameless();
    Fs.CaptionText = Text;
    if (!Fs.Wid) return;
    Fs.Wid->setWindowTitle(QString::fromStdString(Fs.CaptionText));
    if (Frameless() != WasFrameless) ApplyWindowFlags();
}

bool Form::Frameless() const {
    // The toolkit drew no title bar for an empty caption without a control box.
    return Fs.Border == BorderStyle::None || !Fs.HasTitleBar || (Fs.CaptionText.empty() && !Fs.HasControlBox);
}

// A sizable window whose title bar was taken away keeps its sizing border, as the layouts
// expect of it, though the window manager draws none: the border's room stays outside the
// client area.
bool Form::KeepsSizingBorder() const { return !Fs.HasTitleBar && IsSizable(Fs.Border); }

int Form::FrameWidthTwips() const {
    if (KeepsSizingBorder()) return PixelsToTwipsX(2 * SizableBorderPx);
    if (Frameless()) return 0;
    const int BorderPx = IsSizable(Fs.Border) ? SizableBorderPx : FixedBorderPx;
    return PixelsToTwipsX(2 * BorderPx);
}

int Form::FrameHeightTwips() const {
    if (KeepsSizingBorder()) return PixelsToTwipsY(2 * SizableBorderPx);
    if (Frameless()) return 0;
    const int BorderPx = IsSizable(Fs.Border) ? SizableBorderPx : FixedBorderPx;
    return PixelsToTwipsY(2 * BorderPx + (IsToolWindow(Fs.Border) ? ToolCaptionPx : CaptionPx));
}

int Form::Left() const { return Fs.Wid ? PixelsToTwipsX(Fs.Wid->x()) : Fs.LeftTw; }
int Form::Top() const { return Fs.Wid ? PixelsToTwipsY(Fs.Wid->y()) : Fs.TopTw; }
int Form::Width() const { return Fs.Wid ? PixelsToTwipsX(Fs.Wid->width()) + FrameWidthTwips() : Fs.WidthTw; }
int Form::Height() const { return Fs.Wid ? PixelsToTwipsY(Fs.Wid->height()) + FrameHeightTwips() : Fs.HeightTw; }
int Form::ScaleWidth() const { return Fs.Wid ? PixelsToTwipsX(Fs.Wid->width()) : std::max(0, Fs.WidthTw - FrameWidthTwips()); }
int Form::ScaleHeight() const {
    return Fs.Wid ? PixelsToTwipsY(Fs.Wid->height()) : std::max(0, Fs.HeightTw - FrameHeightTwips());
}

void Form::SetLeft(int Twips) { Move(Twips, Top(), Width(), Height()); }
void Form::SetTop(int Twips) { Move(Left(), Twips, Width(), Height()); }
void Form::SetWidth(int Twips) { Move(Left(), Top(), Twips, Height()); }
void Form::SetHeight(int Twips) { Move(Left(), Top(), Width(), Twips); }
void Form::Move(int LeftTwips, int TopTwips) { Move(LeftTwips, TopTwips, Width(), Height()); }

void Form::Move(int LeftTwips, int TopTwips, int WidthTwips, int HeightTwips) {
    // Only a real change of place counts as placing the window: Move(Left(), Top(), w, h)
    // leaves the placement to StartUpPosition or the window manager.
    if (Fs.Wid) {
        if (TwipsToPixelsX(LeftTwips) != Fs.Wid->x() || TwipsToPixelsY(TopTwips) != Fs.Wid->y()) Fs.PositionSet = true;
    } else if (LeftTwips != Fs.LeftTw || TopTwips != Fs.TopTw) {
        Fs.PositionSet = true;
    }
    Fs.LeftTw = LeftTwips;
    Fs.TopTw = TopTwips;
    Fs.WidthTw = WidthTwips;
    Fs.HeightTw = HeightTwips;
    if (Fs.Wid) ApplyGeometry();
}

void Form::ApplyGeometry() {
    if (!Fs.Wid) return;
    if (Fs.PositionSet || Fs.StartPosition == StartUpPosition::Manual) {
        const QPoint P(TwipsToPixelsX(Fs.LeftTw), TwipsToPixelsY(Fs.TopTw));
        if (Fs.Wid->pos() != P) Fs.Wid->move(P);
    }
    const QSize Client(std::max(0, TwipsToPixelsX(Fs.WidthTw - FrameWidthTwips())),
                       std::max(0, TwipsToPixelsY(Fs.HeightTw - FrameHeightTwips())));
    if (IsSizable(Fs.Border)) {
        Fs.Wid->setMinimumSize(0, 0);
        Fs.Wid->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        if (Fs.Wid->size() != Client) Fs.Wid->resize(Client);
    } else {
        Fs.Wid->setFixedSize(Client);
    }
}

int Form::WindowState() const {
    if (!Fs.Wid) return Fs.State;
    const Qt::WindowStates S = Fs.Wid->windowState();
    if (S & Qt::WindowMinimized) return vbMinimized;
    if (S & (Qt::WindowMaximized | Qt::WindowFullScreen)) return vbMaximized;
    return vbNormal;
}

void Form::SetWindowState(int NewState) {
    if (NewState < vbNormal || NewState > vbMaximized) return;
    Fs.State = NewState;
    if (!Fs.Wid) return;
    const Qt::WindowState S = NewState == vbMinimized   ? Qt::WindowMinimized
                              : NewState == vbMaximized ? Qt::WindowMaximized
                                                        : Qt::WindowNoState;
    Fs.Wid->setWindowState(S);
}

void Form::SetBorderStyle(BorderStyle Style) {
    // Keep the outer size: a different frame leaves a different client area.
    const int W = Width(), H = Height();
    Fs.Border = Style;
    Fs.HasMinButton = Fs.HasMaxButton = Style == BorderStyle::Sizable;
    ApplyWindowFlags();
    Fs.WidthTw = W;
    Fs.HeightTw = H;
    ApplyGeometry();
}

void Form::SetControlBox(bool Value) {
    const int W = Width(), H = Height();
    Fs.HasControlBox = Value;
    ApplyWindowFlags();
    Fs.WidthTw = W;
    Fs.HeightTw = H;
    ApplyGeometry();
}

void Form::SetMinButton(bool Value) {
    Fs.HasMinButton = Value;
    ApplyWindowFlags();
}

void Form::SetMaxButton(bool Value) {
    Fs.HasMaxButton = Value;
    ApplyWindowFlags();
}

void Form::SetShowInTaskbar(bool Value) {
    Fs.InTaskbar = Value;
    ApplyWindowFlags();
}

void Form::SetActivatesOnShow(bool Value) {
    Fs.ActivateOnShow = Value;
    if (Fs.Wid) Fs.Wid->setAttribute(Qt::WA_ShowWithoutActivating, !Value);
}

void Form::SetFocus() {
    // Hovers call this on every pointer move: ask the window system only when needed.
    if (!Fs.Wid || !Fs.Wid->isVisible() || Fs.Wid->isActiveWindow()) return;
    Fs.Wid->activateWindow();
}

void Form::SetTitleBar(bool Value) {
    if (Fs.HasTitleBar == Value) return;
    const int L = Left(), T = Top(), W = Width(), H = Height();
    QWindow* Native = Fs.Wid && Fs.Wid->testAttribute(Qt::WA_WState_Created) ? Fs.Wid->windowHandle() : nullptr;
    // The client area stays where it is on the screen, so the controls stay under the pointer:
    // asked for by the client's own place (the window manager keeps the client still as it
    // takes the frame away or puts it back) before the frame changes, and again after.
    const QPoint Client = Native ? Fs.Wid->geometry().topLeft() : QPoint();
    if (Native) Native->setGeometry(QRect(Client, Fs.Wid->size()));
    Fs.HasTitleBar = Value;
    ApplyWindowFlags();
    Fs.LeftTw = L;
    Fs.TopTw = T;
    Fs.WidthTw = W;
    Fs.HeightTw = H;
    ApplyGeometry();
    if (Native) Native->setGeometry(QRect(Client, Fs.Wid->size()));
}

void Form::ApplyWindowFlags() {
    if (!Fs.Wid) return;
    Qt::WindowFlags F = (Fs.InTaskbar && !IsToolWindow(Fs.Border)) ? Qt::Window : Qt::Tool;
    if (Frameless()) {
        F |= Qt::FramelessWindowHint;
    } else {
        F |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (Fs.HasControlBox) {
            F |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (Fs.HasMinButton) F |= Qt::WindowMinimizeButtonHint;
            if (Fs.HasMaxButton) F |= Qt::WindowMaximizeButtonHint;
        }
    }
    if (Fs.Wid->windowFlags() == F) return;
    QWindow* Native = Fs.Wid->testAttribute(Qt::WA_WState_Created) ? Fs.Wid->windowHandle() : nullptr;
    if (Native) {
        // Changed in place: the window keeps its place, size and stacking, as when the
        // desktop redraws a frame.
        Fs.Wid->overrideWindowFlags(F);
        Native->setFlags(F);
        return;
    }
    Fs.Wid->setWindowFlags(F);
}

void Form::SetBackColor(uint32_t Colour) {
    Fs.Back = Colour;
    ApplyBackColor();
}

void Form::ApplyBackColor() {
    if (!Fs.Wid) return;
    QPalette P = Fs.Wid->palette();
    P.setColor(QPalette::Window, ToQColor(Fs.Back));
    Fs.Wid->setPalette(P);
    Fs.Wid->setAutoFillBackground(true);
}

void Form::SetStartUpPosition(StartUpPosition Position) { Fs.StartPosition = Position; }

void Form::PlaceForShow(Form* OwnerForm) {
    if (Fs.PositionSet) return;  // the program placed the window itself
    if (Fs.StartPosition != StartUpPosition::CenterScreen && Fs.StartPosition != StartUpPosition::CenterOwner) return;
    const QSize Outer(Fs.Wid->width() + TwipsToPixelsX(FrameWidthTwips()), Fs.Wid->height() + TwipsToPixelsY(FrameHeightTwips()));
    QRect Area;
    if (Fs.StartPosition == StartUpPosition::CenterOwner && OwnerForm && OwnerForm->Fs.Wid) {
        Area = OwnerForm->Fs.Wid->frameGeometry();
    } else {
        const QScreen* S = Fs.Wid->screen() ? Fs.Wid->screen() : QGuiApplication::primaryScreen();
        if (!S) return;
        Area = S->availableGeometry();
    }
    Fs.Wid->move(Area.x() + (Area.width() - Outer.width()) / 2, Area.y() + (Area.height() - Outer.height()) / 2);
}

std::vector<Form*> Forms() { return LoadedForms(); }

}  // namespace ui
