#include "spectrum/modWheelMouse.h"

#include <QApplication>
#include <QPointer>
#include <QWheelEvent>

#include "frame/core/Format.h"
#include "frame/core/SharedVars.h"
#include "spectrum/MouseOverS.h"
#include "platform/ui/Controls.h"

namespace modWheelMouse {
namespace {

int32_t PassOn(int32_t Code, int32_t WParam, const WheelMessage& Msg) {
    return NextHook ? NextHook(Code, WParam, Msg) : 0;
}

// Steps 5 to 9 of a wheel message on the hot entry.
void StepHotEntry(CtlArrayEntry& E, const WheelMessage& Msg) {
    E.LastMessage = Msg;
    if (!MouseOverS::TakesInput(static_cast<int32_t>(&E - CtlArray.data()))) return;
    const int32_t Keys = Msg.WParam & 0xFFFF;
    float Step = E.Step;
    Hook.StepKind = 0;
    if (Keys & MK_CONTROL) {  // Control wins over Shift
        Step = E.FineStep;
        Hook.StepKind = 2;
    } else if (Keys & MK_SHIFT) {
        Step = E.CoarseStep;
        Hook.StepKind = 1;
    }
    if (Msg.WParam > 0) E.Value += Step;
    else if (Msg.WParam < 0) E.Value -= Step;
    const MouseOverS::StepRange R = MouseOverS::StepLimits(static_cast<int32_t>(&E - CtlArray.data()));
    if (E.Value <= R.Min) E.Value = R.Min;
    if (E.Value >= R.Max) E.Value = R.Max;
    if (!E.Format.empty() && E.ShowCaption && E.Control) E.Control->SetCaption(::Format(E.Value, E.Format));
    if (E.Handler) {
        const std::function<void()> Handler = E.Handler;  // the handler may refill the entry
        Handler();
    }
}

// Turns physical wheel events into hook messages. A wheel event reaches the application's
// filters once per widget it propagates through (and once for the window); only the first
// delivery to a widget is spontaneous, so that one stands for the physical event.
class WheelFilter : public QObject {
public:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() != QEvent::Wheel || !Event->spontaneous() || !Watched->isWidgetType()) return false;
        const auto* W = static_cast<QWheelEvent*>(Event);
        int Delta = W->angleDelta().y();
        if (Delta == 0) Delta = W->angleDelta().x();  // some platforms turn Alt/Shift+wheel sideways
        Accumulated += Delta;
        const bool Shift = W->modifiers() & Qt::ShiftModifier;
        const bool Control = W->modifiers() & Qt::ControlModifier;
        const QPoint At = W->globalPosition().toPoint();
        while (Accumulated >= WheelDelta || Accumulated <= -WheelDelta) {
            const int32_t Notch = Accumulated > 0 ? WheelDelta : -WheelDelta;
            Accumulated -= Notch;
            WheelMessage Msg = MakeWheelMessage(Notch, Shift, Control, At.x(), At.y());
            Msg.Time = static_cast<int32_t>(W->timestamp());
            // Two messages per notch: the hook steps on every second one.
            WheelHookProc(0, 0, Msg);
            WheelHookProc(0, 0, Msg);
        }
        return false;  // the hook never takes a message away from its window
    }

private:
    int Accumulated = 0;  // 1/8 degree units not yet making a whole notch
};

QPointer<WheelFilter> Installed;

}  // namespace

WheelMessage MakeWheelMessage(int32_t Distance, bool Shift, bool Control, int32_t PtX, int32_t PtY) {
    WheelMessage Msg;
    Msg.Message = WM_MOUSEWHEEL;
    const uint32_t Keys = (Shift ? MK_SHIFT : 0) | (Control ? MK_CONTROL : 0);
    Msg.WParam = static_cast<int32_t>((static_cast<uint32_t>(Distance) << 16) | Keys);
    Msg.LParam = static_cast<int32_t>((static_cast<uint32_t>(PtY) << 16) | (static_cast<uint32_t>(PtX) & 0xFFFF));
    Msg.PtX = PtX;
    Msg.PtY = PtY;
    return Msg;
}

int32_t WheelHookProc(int32_t Code, int32_t WParam, const WheelMessage& Msg) {
    if (Hook.Busy) return PassOn(Code, WParam, Msg);  // a handler further up is pumping messages
    Hook.Busy = true;
    int32_t Result = 0;
    const bool Valid = HotReadout >= 0 && HotReadout < CtlArrayCount;
    if (Valid && CtlArray[static_cast<size_t>(HotReadout)].Disabled) {
        Result = PassOn(Code, WParam, Msg);
    } else if (Msg.Message == WM_MOUSEMOVE && HotReadout > 0) {
        Result = PassOn(Code, WParam, Msg);
    } else if (Msg.Message == WM_MOUSEWHEEL && HotReadout > 0) {
        if (Hook.WheelCount < 1) {
            ++Hook.WheelCount;
        } else {
            Hook.WheelCount = 0;
            if (Valid) StepHotEntry(CtlArray[static_cast<size_t>(HotReadout)], Msg);
        }
        Result = PassOn(Code, WParam, Msg);
    } else if (Msg.Message == WM_KEYDOWN || Msg.Message == WM_MOUSEMOVE || Msg.Message == WM_MOUSEWHEEL) {
        Result = 0;  // hidden from the hooks further down; the window still gets it
    } else {
        Result = PassOn(Code, WParam, Msg);
    }
    Hook.Busy = false;
    return Result;
}

bool InstallWheelHook() {
    if (Installed) return true;
    auto* App = QCoreApplication::instance();
    if (!App) return false;
    Installed = new WheelFilter;
    Installed->setParent(App);
    App->installEventFilter(Installed);
    return true;
}

void RemoveWheelHook() {
    if (!Installed) return;
    if (auto* App = QCoreApplication::instance()) App->removeEventFilter(Installed);
    delete Installed.data();
}

bool WheelHookInstalled() { return !Installed.isNull(); }

void SetCtlArrayLabels(ui::Label* Label) {
    for (auto& E : CtlArray) E.Control = Label;
}

bool init(ui::Frame* frFreqCtl, ui::PictureBox* picFreqDisp, ui::Label* lblTuningRate, ui::Form* MainForm) {
    Controls = InitControls{frFreqCtl, picFreqDisp, lblTuningRate, MainForm};
    return true;
}

}  // namespace modWheelMouse
