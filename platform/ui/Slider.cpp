#include "platform/ui/Slider.h"

#include <algorithm>

#include <QDial>
#include <QSignalBlocker>
#include <QSlider>

namespace ui {

Slider::Slider(Container& Parent, std::string Name) : Control(Parent, std::move(Name)) { Attach(); }

Slider::Slider(Container& Parent, std::string Name, DialTag) : Control(Parent, std::move(Name)), Round(true) {
    Attach();
}

Dial::Dial(Container& Parent, std::string Name) : Slider(Parent, std::move(Name), DialTag{}) {}

void Dial::SetNotchesVisible(bool Value) {
    Notches = Value;
    if (auto* W = As<QDial>()) W->setNotchesVisible(Value);
}

QWidget* Slider::CreateWidget(QWidget* Parent) {
    QAbstractSlider* W = nullptr;
    if (Round) {
        W = new QDial(Parent);
    } else {
        auto* S = new QSlider(Qt::Horizontal, Parent);
        S->setTickPosition(QSlider::TicksBelow);
        W = S;
    }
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
    if (auto* D = qobject_cast<QDial*>(W)) D->setNotchesVisible(Notches);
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
