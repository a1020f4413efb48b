/*
 * Tunes a receiver by text commands instead of a tuning word. The base class's frequency setting
 * ends in Write, which builds the command, sends it and remembers it, and Refresh repeats what
 * Write remembered. Initialise puts the lines at rest before it sets a frequency.
 */
#include "hardware/clsWJ8712.h"

clsWJ8712::clsWJ8712()
    : DDSChipOscillator({"clsWJ8712", 100000000, 4294967296.0, LimitType::Float32, true, ClampType::MaxOnly, false}) {}

clsWJ8712::Reply<> clsWJ8712::LetAutoRefresh(bool Value) {
    AutoRefresh_ = Value;
    return Member::Done();
}

// Integer division truncates: 71000005 gives 7100000 and the text FRQ 7100000 with CR LF.
std::string clsWJ8712::Command(int32_t Frequency) { return "FRQ " + std::to_string(Frequency / 10) + "\r\n"; }

bool clsWJ8712::SendText(const std::string& Text) {
    if (IFHandler_ == nullptr) return false;
    for (char C : Text) {
        // The first refused byte ends the sending; those before it have already gone out.
        if (!IFHandler_->Send(static_cast<uint8_t>(C))) return false;
    }
    return true;
}

clsWJ8712::Reply<> clsWJ8712::Refresh() {
    if (CMDOutActive_) return Member::Done();
    BusyFlag Active(CMDOutActive_);
    if (LastCommand_.empty()) return Member::Done();
    if (!SendText(LastCommand_)) {
        Trace("Refresh", "the transport did not take the command");
        return Member::Failed();
    }
    return Member::Done();
}

clsWJ8712::Reply<> clsWJ8712::Initialise() {
    if (Initialising_) return Member::Done();
    BusyFlag Guard(Initialising_);
    RestoreSettings();
    // A text transport need not have the synthesiser lines: a missing one is skipped.
    auto Taken = [](const Reply<>& Step) { return !Step.Failed(); };
    // IOUPD goes 0, 1, 0 to make one pulse, and the first failed step stops the rest.
    if (clsDDSInterface* T = IFHandler_;
        T != nullptr && !(Taken(T->sData(0)) && Taken(T->SCLCK(0)) && Taken(T->IOUPD(0)) &&
                          Taken(T->IOUPD(1)) && Taken(T->IOUPD(0)))) {
        Trace("Initialise", "the transport did not take the lines");
        return Member::Failed();
    }
    if (SetFrequency(0).Failed()) return Member::Failed();
    Initialised_ = true;
    return Member::Done();
}

clsWJ8712::Reply<std::optional<int32_t>> clsWJ8712::Write(int32_t F) {
    const std::string Text = Command(F);
    if (!SendText(Text)) {
        Trace("SetFrequency", "the transport did not take the command");
        return Member::Failed();
    }
    // Stored only after the whole text went, so Refresh does not repeat a command that failed
    // here.
    LastCommand_ = Text;
    return Member::Done(std::optional<int32_t>(F));
}
