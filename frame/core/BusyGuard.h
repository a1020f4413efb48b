#pragma once
// A handler's own re-entry flag, cleared on every way out.
class BusyGuard {
public:
    explicit BusyGuard(bool& Flag) : Busy(Flag), Entered(!Flag) {
        if (Entered) Busy = true;
    }
    ~BusyGuard() {
        if (Entered) Busy = false;
    }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;
    // False: the handler was already running further up the stack.
    explicit operator bool() const { return Entered; }

private:
    bool& Busy;
    bool Entered;
};
