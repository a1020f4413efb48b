#include "platform/ui/Slider.h"

#include <algorithm>

#include <QDial>
#include <QEvent>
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

void Slider::Realised() { Show(); }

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
