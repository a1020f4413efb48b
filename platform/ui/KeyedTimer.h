#pragma once
// One-shot timers told apart by a key, as window timers with an id were: arming a key that is
// already pending replaces it (only its due time and callback change), so at most one call
// per key is pending. A key is off between its call and the next arming, and its callback may
// arm or disarm any key, its own included. Callbacks run on the GUI thread from the event loop
// (or a ui::DoEvents inside a handler).
//
// A minimum period raises every shorter arming to it: a 1 ms re-arm from a callback would
// otherwise run about a thousand times a second here.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

class QTimer;

namespace ui {

class KeyedTimer {
public:
    explicit KeyedTimer(int MinimumPeriodMs = 0);
    KeyedTimer(const KeyedTimer&) = delete;
    KeyedTimer& operator=(const KeyedTimer&) = delete;
    ~KeyedTimer();

    // Negative values count as 0.
    int MinimumPeriod() const { return MinPeriodMs; }
    void SetMinimumPeriod(int Milliseconds);

    // Calls Callback once after max(Milliseconds, MinimumPeriod) ms. False (nothing armed)
    // without an application object or without a callback.
    bool Arm(std::string_view Key, int Milliseconds, std::function<void()> Callback);
    // Drops a pending call; nothing when the key is not pending.
    void Disarm(std::string_view Key);
    void DisarmAll();
    bool Pending(std::string_view Key) const;

private:
    struct Slot {
        std::unique_ptr<QTimer> Clock;
        std::function<void()> Callback;
    };
    void Fire(const std::string& Key);

    int MinPeriodMs = 0;
    std::map<std::string, Slot, std::less<>> Slots;
    std::shared_ptr<KeyedTimer*> SelfPtr;  // lets a firing timer see whether we still exist
};

}  // namespace ui
