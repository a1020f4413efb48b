#pragma once
// Hands a window timer (the main window's tmrRxReset) to the tuning core as its reset timer.
#include "hardware/clsVFO.h"
#include "platform/ui/Controls.h"

class UiResetTimer final : public VFOResetTimer {
public:
    explicit UiResetTimer(ui::Timer& WindowTimer) : Timer(WindowTimer) {}
    void SetEnabled(bool Value) override { Timer.SetEnabled(Value); }
    void SetInterval(int32_t Milliseconds) override { Timer.SetInterval(Milliseconds); }

private:
    ui::Timer& Timer;
};
