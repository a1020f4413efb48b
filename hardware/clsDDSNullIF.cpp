/*
 * Stands in for a real transport where there is no chip to clock: calls succeed at once and no
 * line or port is touched. A few values (the names, the inverting flag, the wait time and the
 * initialised flag) are kept so that they read back as set, while the port properties read as
 * fixed values and ignore what is written. Frames still pass through the base class's
 * SendSequence, which ends in the empty line members here.
 */
#include "hardware/clsDDSNullIF.h"

// With NeedsInitialise false, frames are accepted before Initialise has run.
clsDDSNullIF::clsDDSNullIF() : LineFrameSender({.NeedsInitialise = false, .ClockLowAfterByte = true}) {}

// A virtual call in a destructor resolves to this class's own version, so a SaveSettings
// overridden in a derived class would not run from here.
clsDDSNullIF::~clsDDSNullIF() { SaveSettings(); }

clsDDSNullIF::Reply<std::string> clsDDSNullIF::RxName() const { return Member::Done(RxNameValue); }
clsDDSNullIF::Reply<> clsDDSNullIF::LetRxName(const std::string& Value) {
    RxNameValue = Value;
    return Member::Done();
}
clsDDSNullIF::Reply<bool> clsDDSNullIF::Initialised() const { return Member::Done(InitialisedValue); }
// Leaves InitialisedValue alone, so Initialised still answers true after a close.
clsDDSNullIF::Reply<int32_t> clsDDSNullIF::ClosePort() { return Member::Done(0); }
clsDDSNullIF::Reply<bool> clsDDSNullIF::EventMode() const { return Member::Done(false); }
clsDDSNullIF::Reply<> clsDDSNullIF::LetEventMode(bool) { return Member::Done(); }
clsDDSNullIF::Reply<int32_t> clsDDSNullIF::hComm() const { return Member::Done(0); }
clsDDSNullIF::Reply<> clsDDSNullIF::LethComm(int32_t) { return Member::Done(); }
clsDDSNullIF::Reply<int32_t> clsDDSNullIF::Initialise() {
    // The one place that sets the flag; nothing in this class clears it again.
    InitialisedValue = true;
    return Member::Done(0);
}
clsDDSNullIF::Reply<MSComm*> clsDDSNullIF::MSCommCtl() const {
    // The cast gives Done a value of the pointer type; a bare nullptr has a type of its own.
    // Callers get a successful reply holding a null pointer, so they must test the pointer as well
    // as the reply.
    return Member::Done(static_cast<MSComm*>(nullptr));
}
clsDDSNullIF::Reply<> clsDDSNullIF::LetMSCommCtl(MSComm*) { return Member::Done(); }
clsDDSNullIF::Reply<bool> clsDDSNullIF::Inverting() const { return Member::Done(InvertingValue); }
clsDDSNullIF::Reply<> clsDDSNullIF::LetInverting(bool Value) {
    // Kept for reading back only: the line members below ignore their levels, so there is nothing
    // to invert.
    InvertingValue = Value;
    return Member::Done();
}
// Opening does not set the initialised flag; that takes Initialise.
clsDDSNullIF::Reply<int32_t> clsDDSNullIF::OpenPort(bool) { return Member::Done(0); }
clsDDSNullIF::Reply<int32_t> clsDDSNullIF::PortNo() const { return Member::Done(0); }
clsDDSNullIF::Reply<> clsDDSNullIF::LetPortNo(int32_t) { return Member::Done(); }
// The braces make the value a uint8_t, where a plain 0 would be an int.
clsDDSNullIF::Reply<uint8_t> clsDDSNullIF::PortState() const { return Member::Done(uint8_t{0}); }
clsDDSNullIF::Reply<> clsDDSNullIF::LetPortState(uint8_t) { return Member::Done(); }
clsDDSNullIF::Reply<double> clsDDSNullIF::WaitTime() const { return Member::Done(WaitTimeValue); }
clsDDSNullIF::Reply<> clsDDSNullIF::LetWaitTime(double Value) {
    // Stored unchecked and without effect on timing here. The starting value, 1/230400 s, is about
    // 4.3 microseconds.
    WaitTimeValue = Value;
    return Member::Done();
}
// The three encoder reads give a constant 0, so a caller that compares successive readings sees no
// movement.
clsDDSNullIF::Reply<int32_t> clsDDSNullIF::GetEncoderBits() { return Member::Done(0); }
clsDDSNullIF::Reply<int32_t> clsDDSNullIF::GetEncoderB1() { return Member::Done(0); }
clsDDSNullIF::Reply<int32_t> clsDDSNullIF::GetEncoderB0() { return Member::Done(0); }
clsDDSNullIF::Reply<std::string> clsDDSNullIF::Name() const { return Member::Done(NameValue); }
clsDDSNullIF::Reply<> clsDDSNullIF::LetName(const std::string& Value) {
    NameValue = Value;
    return Member::Done();
}
clsDDSNullIF::Reply<int32_t> clsDDSNullIF::Send(uint8_t) { return Member::Done(0); }
// Starting and ending a sequence keep no state, so here they need not be paired.
clsDDSNullIF::Reply<int32_t> clsDDSNullIF::StartSequence() { return Member::Done(0); }
clsDDSNullIF::Reply<int32_t> clsDDSNullIF::EndSequence() { return Member::Done(0); }
clsDDSNullIF::Reply<int32_t> clsDDSNullIF::PortAddress() const { return Member::Done(0); }
clsDDSNullIF::Reply<> clsDDSNullIF::LetPortAddress(int32_t) { return Member::Done(); }
// No settings of this transport are stored.
clsDDSNullIF::Reply<> clsDDSNullIF::SaveSettings() { return Member::Done(); }
// Name, RxName, Inverting and WaitTime therefore keep their current values through a restore.
clsDDSNullIF::Reply<> clsDDSNullIF::RestoreSettings() { return Member::Done(); }
clsDDSNullIF::Reply<> clsDDSNullIF::Out8(uint8_t) { return Member::Done(); }
clsDDSNullIF::Reply<> clsDDSNullIF::Out8LSB(uint8_t) { return Member::Done(); }
clsDDSNullIF::Reply<> clsDDSNullIF::Out16(int32_t) { return Member::Done(); }
clsDDSNullIF::Reply<> clsDDSNullIF::Out32(int32_t) { return Member::Done(); }
clsDDSNullIF::Reply<> clsDDSNullIF::SendDataBit(int32_t) { return Member::Done(); }
clsDDSNullIF::Reply<> clsDDSNullIF::SetClock(int32_t) { return Member::Done(); }
clsDDSNullIF::Reply<> clsDDSNullIF::SetFSync(int32_t) { return Member::Done(); }
clsDDSNullIF::Reply<> clsDDSNullIF::IOUPD(int32_t) { return Member::Done(); }
clsDDSNullIF::Reply<> clsDDSNullIF::SCLCK(int32_t) { return Member::Done(); }
clsDDSNullIF::Reply<> clsDDSNullIF::sData(int32_t) { return Member::Done(); }

// Reset and update answer 0 like the other status members, so a chip's set-up sequence runs
// through without a failure.
clsDDSNullIF::Reply<int32_t> clsDDSNullIF::ResetDevice() { return Member::Done(0); }
clsDDSNullIF::Reply<int32_t> clsDDSNullIF::UpdateDevice() { return Member::Done(0); }
