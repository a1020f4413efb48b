/*
 * Keeps one single-shot QTimer per key, made when the key is first armed and reused from then on.
 * Disarm and Fire leave the slot in the map and clear its callback, and Fire ignores a slot
 * without one. A timeout reaches Fire through a shared pointer to this object, which the
 * destructor sets to null.
 */
#include "platform/ui/KeyedTimer.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>

namespace ui {

KeyedTimer::KeyedTimer(int MinimumPeriodMs) : SelfPtr(std::make_shared<KeyedTimer*>(this)) {
    SetMinimumPeriod(MinimumPeriodMs);
}

KeyedTimer::~KeyedTimer() {
    *SelfPtr = nullptr;
    for (auto& [Key, S] : Slots) {
        if (!S.Clock) continue;
        S.Clock->stop();
        // We may be inside this timer's own timeout.
        if (QCoreApplication::instance()) S.Clock.release()->deleteLater();
    }
}

// Affects later armings; a clock already running keeps its due time.
void KeyedTimer::SetMinimumPeriod(int Milliseconds) { MinPeriodMs = std::max(0, Milliseconds); }

bool KeyedTimer::Arm(std::string_view Key, int Milliseconds, std::function<void()> Callback) {
    if (!Callback || !QCoreApplication::instance()) return false;
    auto It = Slots.find(Key);
    if (It == Slots.end()) It = Slots.emplace(std::string(Key), Slot{}).first;
    Slot& S = It->second;
    if (!S.Clock) {
        S.Clock = std::make_unique<QTimer>();
        S.Clock->setSingleShot(true);
        S.Clock->setTimerType(Qt::PreciseTimer);
        // The key is captured by copy, and SelfPtr by shared ownership, so neither depends on this
        // object's lifetime.
        QObject::connect(S.Clock.get(), &QTimer::timeout, [Self = SelfPtr, Name = It->first] {
            if (*Self) (*Self)->Fire(Name);
        });
    }
    S.Callback = std::move(Callback);
    // Starting a running QTimer restarts it. With a minimum of 10, arming for 1 ms waits 10 ms.
    S.Clock->start(std::max({Milliseconds, MinPeriodMs, 0}));
    return true;
}

void KeyedTimer::Disarm(std::string_view Key) {
    auto It = Slots.find(Key);
    if (It == Slots.end()) return;
    if (It->second.Clock) It->second.Clock->stop();
    It->second.Callback = nullptr;
}

void KeyedTimer::DisarmAll() {
    for (auto& [Key, S] : Slots) {
        if (S.Clock) S.Clock->stop();
        S.Callback = nullptr;
    }
}

bool KeyedTimer::Pending(std::string_view Key) const {
    auto It = Slots.find(Key);
    return It != Slots.end() && It->second.Clock && It->second.Clock->isActive();
}

void KeyedTimer::Fire(const std::string& Key) {
    auto It = Slots.find(Key);
    if (It == Slots.end() || !It->second.Callback) return;
    // Off before the call, so that the callback can arm this key again.
    const std::function<void()> Callback = std::move(It->second.Callback);
    It->second.Callback = nullptr;
    // The local copy keeps the callable alive while it runs, even if it arms this key again or
    // destroys this object; no member is touched afterwards.
    Callback();
}

}  // namespace ui
