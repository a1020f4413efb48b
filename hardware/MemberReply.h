#pragma once
// The answer of a call by member name on an oscillator or transport object. Each class
// offers a subset of the interface; a member it lacks answers NotOffered, and the caller
// either skips the step and carries on or, where it must, abandons what it was doing.
// Header only and free of Qt, so the clock-generator library can use it too.
#include <concepts>
#include <cstdint>
#include <utility>

namespace Member {

enum class Status : uint8_t {
    Done,        // the member ran
    NotOffered,  // the object has no such member (or no object was wired)
    Failed,      // the member ran and raised an error
};

template <class T = void>
class Reply {
public:
    Reply() = default;  // NotOffered
    Reply(Status State, T Value) : State_(State), Value_(std::move(Value)) {}
    // Carries a state over from another reply type: lets `return Member::Failed();` and
    // `return Member::Done(HeldInt);` serve a reply of a wider type.
    template <class U>
        requires std::convertible_to<U, T>
    Reply(const Reply<U>& Other) : State_(Other.State()), Value_(static_cast<T>(Other.Value())) {}
    Reply(const Reply<void>& Other);

    Status State() const { return State_; }
    bool Offered() const { return State_ != Status::NotOffered; }
    bool Ok() const { return State_ == Status::Done; }
    bool Failed() const { return State_ == Status::Failed; }
    explicit operator bool() const { return Ok(); }
    // The value of a call that ran; T{} otherwise.
    const T& Value() const { return Value_; }
    // What a skipping caller uses: the value when the call ran, else its own fallback.
    T ValueOr(T Fallback) const { return Ok() ? Value_ : std::move(Fallback); }

private:
    Status State_ = Status::NotOffered;
    T Value_{};
};

template <>
class Reply<void> {
public:
    Reply() = default;  // NotOffered
    explicit Reply(Status State) : State_(State) {}
    Status State() const { return State_; }
    bool Offered() const { return State_ != Status::NotOffered; }
    bool Ok() const { return State_ == Status::Done; }
    bool Failed() const { return State_ == Status::Failed; }
    explicit operator bool() const { return Ok(); }

private:
    Status State_ = Status::NotOffered;
};

template <class T>
Reply<T>::Reply(const Reply<void>& Other) : State_(Other.State()) {}

inline Reply<> Done() { return Reply<>(Status::Done); }
template <class T>
Reply<std::decay_t<T>> Done(T&& Value) {
    return Reply<std::decay_t<T>>(Status::Done, std::forward<T>(Value));
}
inline Reply<> Failed() { return Reply<>(Status::Failed); }
inline Reply<> NotOffered() { return Reply<>(); }

}  // namespace Member
