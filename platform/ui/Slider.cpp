#include "platform/ui/Slider.h"

#include <algorithm>
#include <memory>

#include <QCoreApplication>
#include <QDial>
#include <QEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QSlider>

namespace ui {

namespace {

// Tells the slider when its widget loses the keyboard focus.
class FocusRelay final : public QObject {
public:
    FocusRelay(std::function<void()> Lost, QWidget* W) : QObject(W), OnLost(std::move(Lost)) { W->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* E) override {
        if (E->type() == QEvent::FocusOut && OnLost) OnLost();
        return false;
    }

private:
    std::function<void()> OnLost;
};

// A press and its release that arrive together (a touchpad tap) can meet a change handler
// that pumps messages while the slider still handles the press: the release would then come
// first, and the page repeat that the press starts afterwards would run on with the button
// up. The press is handled with a flag up, and a release met meanwhile is held back and
// posted again, so it always comes after its press.
class PressGuard final : public QObject {
public:
    PressGuard(std::shared_ptr<bool> Flag, QWidget* W) : QObject(W), InPress(std::move(Flag)) { W->installEventFilter(this); }

protected:
    bool eventFilter(QObject* Object, QEvent* E) override {
        if (E->type() != QEvent::MouseButtonPress && E->type() != QEvent::MouseButtonDblClick) return false;
        if (*InPress) return false;
        const std::shared_ptr<bool> Flag = InPress;  // this filter may go with the widget
        *Flag = true;
        static_cast<QObject*>(Object)->event(E);
        *Flag = false;
        return true;
    }

private:
    std::shared_ptr<bool> InPress;
};

class ReleaseHolder final : public QObject {
public:
    ReleaseHolder(std::shared_ptr<bool> Flag, QWidget* W) : QObject(W), InPress(std::move(Flag)) {
        W->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* Object, QEvent* E) override {
        if (E->type() != QEvent::MouseButtonRelease || !*InPress) return false;
        QCoreApplication::postEvent(Object, static_cast<QMouseEvent*>(E)->clone());
        E->accept();
        return true;
    }

private:
    std::shared_ptr<bool> InPress;
};

}  // namespace

Slider::Slider(Container& Parent, std::string Name) : Control(Parent, std::move(Name)) { Attach(); }

Slider::Slider(Container& Parent, std::string Name, DialTag) : Control(Parent, std::move(Name)), Round(true) {
    Attach();
}

Dial::Dial(Container& Parent, std::string Name) : Slider(Parent, std::move(Name), DialTag{}) {}

void Dial::SetNotchesVisible(bool Value) {
    Notches = Value;
    if (auto* W = As<QDial>()) W->setNotchesVisible(Value);
}

void Dial::SetWrapping(bool Value) {
    Wraps = Value;
    if (auto* W = As<QDial>()) W->setWrapping(Value);
}

QWidget* Slider::CreateWidget(QWidget* Parent) {
    QAbstractSlider* W = nullptr;
    if (Round) {
        W = new QDial(Parent);
    } else {
        auto* S = new QSlider(Dir == Orientation::Vertical ? Qt::Vertical : Qt::Horizontal, Parent);
        S->setTickPosition(QSlider::TicksBelow);
        // A vertical slider has its minimum at the top: the quantities it sets run downwards.
        S->setInvertedAppearance(Dir == Orientation::Vertical);
        S->setInvertedControls(Dir == Orientation::Vertical);
        W = S;
    }
    // Runs after the control's own mouse handlers (installed later), right round the widget's.
    new PressGuard(PressFlag, W);
    new FocusRelay(
        [S = Self(), W] {
            auto* C = static_cast<Slider*>(Live(S, W));
            if (!C || !C->OnLostFocus) return;
            const std::function<void()> Handler = C->OnLostFocus;
            Handler();
        },
        W);
    QObject::connect(W, &QAbstractSlider::valueChanged, W, [S = Self(), W](int Value) {
        if (auto* C = static_cast<Slider*>(Live(S, W))) C->MoveTo(Value, true);
    });
    return W;
}

void Slider::Realised() {
    // Installed last, so it sees a release before the control's own mouse handlers do.
    if (Widget()) new ReleaseHolder(PressFlag, Widget());
    Show();
}

void Slider::Show() {
    auto* W = As<QAbstractSlider>();
    if (!W) return;
    const QSignalBlocker Block(W);
    W->setRange(MinValue, MaxValue);
    W->setValue(Position);
    W->setPageStep(Large);
    W->setSingleStep(Small);
    if (auto* S = qobject_cast<QSlider*>(W)) S->setTickInterval(Ticks);
    if (auto* D = qobject_cast<QDial*>(W)) {
        D->setNotchesVisible(Notches);
        D->setWrapping(Wraps);
    }
}

void Slider::MoveTo(int32_t Value, bool ByUser) {
    const int32_t Clamped = std::clamp(Value, std::min(MinValue, MaxValue), std::max(MinValue, MaxValue));
    const bool Moved = Clamped != Position;
    Position = Clamped;
    Show();
    if (!Moved) return;
    const std::function<void()> Handler = OnChange;  // either may destroy the control
    const std::function<void(bool)> Source = OnValueChange;
    if (Handler) Handler();
    if (Source) Source(ByUser);
}

void Slider::SetValue(int32_t Value) { MoveTo(Value); }

void Slider::SetMax(int32_t Value) {
    MaxValue = Value;
    MoveTo(Position);
}

void Slider::SetMin(int32_t Value) {
    MinValue = Value;
    MoveTo(Position);
}

void Slider::SetOrientation(Orientation Value) {
    Dir = Value;
    auto* S = As<QSlider>();
    if (!S) return;
    S->setOrientation(Value == Orientation::Vertical ? Qt::Vertical : Qt::Horizontal);
    S->setInvertedAppearance(Value == Orientation::Vertical);
    S->setInvertedControls(Value == Orientation::Vertical);
}

void Slider::SetLargeChange(int32_t Value) {
    Large = Value;
    Show();
}

void Slider::SetSmallChange(int32_t Value) {
    Small = Value;
    Show();
}

void Slider::SetTickFrequency(int32_t Value) {
    Ticks = Value;
    Show();
}

}  // namespace ui
