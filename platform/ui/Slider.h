#pragma once
// Integer-position controls: the slider (Max, Min, Value, LargeChange, SmallChange,
// TickFrequency) and the dial (the same range and position, shown round). Setting Value from
// code clamps it to Min .. Max and raises OnChange only when the position really changes; the
// user moving the control raises it too. Setting Min or Max pulls Value into the new range
// (with OnChange when that moves it). OnValueChange comes with each OnChange and tells a
// user's move (ByUser true: mouse, keys) from a position set by code.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Controls.h"

namespace ui {

class Slider : public Control {
public:
    Slider(Container& Parent, std::string Name);

    int32_t Max() const { return MaxValue; }
    void SetMax(int32_t Value);
    int32_t Min() const { return MinValue; }
    void SetMin(int32_t Value);
    int32_t Value() const { return Position; }
    void SetValue(int32_t Value);
    int32_t LargeChange() const { return Large; }
    void SetLargeChange(int32_t Value);
    int32_t SmallChange() const { return Small; }
    void SetSmallChange(int32_t Value);
    int32_t TickFrequency() const { return Ticks; }
    void SetTickFrequency(int32_t Value);

    // Horizontal (the default) or vertical with Min at the top. Set before the form loads or
    // at any time; the position stays.
    enum class Orientation { Horizontal, Vertical };
    Orientation GetOrientation() const { return Dir; }
    void SetOrientation(Orientation Value);

    std::function<void()> OnChange;
    // The slider lost the keyboard focus.
    std::function<void()> OnLostFocus;
    std::function<void(bool ByUser)> OnValueChange;

protected:
    // Slider and Dial share everything but the widget.
    struct DialTag {};
    Slider(Container& Parent, std::string Name, DialTag);
    QWidget* CreateWidget(QWidget* Parent) override;
    void Realised() override;
    bool Notches = true;  // a dial's tick marks
    bool Wraps = false;   // a dial's turn goes round

private:
    void Show();
    void MoveTo(int32_t Value, bool ByUser = false);  // clamps, stores, shows, raises OnChange when it moved
    bool Round = false;
    std::shared_ptr<bool> PressFlag = std::make_shared<bool>(false);  // the widget is handling a press
    Orientation Dir = Orientation::Horizontal;
    int32_t MaxValue = 10, MinValue = 0, Position = 0;
    int32_t Large = 5, Small = 1, Ticks = 1;
};

// The dial: the slider's range and position on a round knob.
class Dial : public Slider {
public:
    Dial(Container& Parent, std::string Name);
    // The tick marks round the knob; shown until the program turns them off.
    bool NotchesVisible() const { return Notches; }
    void SetNotchesVisible(bool Value);
    // A user's turn past Max goes on from Min (and back); code still clamps.
    bool Wrapping() const { return Wraps; }
    void SetWrapping(bool Value);
};

}  // namespace ui
