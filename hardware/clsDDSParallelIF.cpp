/*
 * Drives the chip by editing single bits of one cached byte, PortStateValue, and writing that
 * whole byte to the port on each change. The line methods reduce their state to 0 or 1 and hand it
 * to Drive, which applies the inversion, edits the byte, calls WritePort and waits a bit period.
 * ResetDevice edits the same byte but keeps its own, longer timing. Initialise restores the
 * settings before it touches a line, since they decide the address, the bit numbers and the
 * polarity.
 */
#include "hardware/clsDDSParallelIF.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "frame/core/Convert.h"
#include "frame/frmLog.h"
#include "frame/modTiming.h"
#include "hardware/DeviceNotice.h"
#include "hardware/WaitTimeLimit.h"
#include "platform/settings/Settings.h"

namespace {

constexpr const char* App = "OrvikSDR";
constexpr uint8_t ResetPulseMask = 16;  // bit 4, whatever RESETBitNo holds
constexpr float ResetPhaseUs = 3000.0F;

}  // namespace

clsDDSParallelIF::clsDDSParallelIF() : LinePortTransport("clsDDSParallelIF", 0, 1, 2) { modTiming::InitTiming(); }

clsDDSParallelIF::~clsDDSParallelIF() { SaveSettings(); }

clsDDSParallelIF::Reply<> clsDDSParallelIF::LetRESETBitNo(uint8_t Value) {
    // Keeps the number within the eight data bits: 12 is stored as 4.
    RESETBit = Value & 7;
    return Member::Done();
}

clsDDSParallelIF::Reply<> clsDDSParallelIF::LetPortAddress(int32_t Value) {
    LinePortTransport::LetPortAddress(Value);
    LastWrite = plat::ParportResult::Done;  // a refusal of the new address is traced afresh
    return Member::Done();
}

clsDDSParallelIF::Reply<int32_t> clsDDSParallelIF::Initialise() {
    modTiming::InitTiming();
    RestoreSettings();
    IOUPD(1);
    sData(0);
    SCLCK(1);
    InitialisedValue = true;
    return Member::Done(0);
}

clsDDSParallelIF::Reply<> clsDDSParallelIF::RestoreSettings() {
    if (RxNameValue.empty()) return Member::Done();
    // The current value goes in as the fallback, and text that does not convert is skipped below,
    // so a missing or unreadable setting leaves its field alone.
    auto Get = [this](const char* Key, const std::string& Current) {
        return plat::GetSetting(App, RxNameValue, Key, Current);
    };
    if (const auto Value = ToLong(Get("PortAddress", Str(PortAddressValue)))) LetPortAddress(*Value);
    const double Current = WaitTime().Value();
    if (const auto Value = ToDouble(Get("ParallelWaitTime", Str(Current))))
        LetWaitTime(WaitTimeLimit::Clamp(*Value, Current, NameValue + ".RestoreSettings: " + RxNameValue + ".ParallelWaitTime"));
    if (const auto Value = ToBool(Get("Inverting", BoolText(InvertingValue)))) InvertingValue = *Value;
    // Masking before the narrowing cast keeps the bit number in 0 to 7: a stored 9 becomes 1, and
    // -1 becomes 7.
    if (const auto Value = ToLong(Get("IOUPDBitNo", Str(IOUPDBit)))) LetIOUPDBitNo(static_cast<uint8_t>(*Value & 7));
    if (const auto Value = ToLong(Get("SDATABitNo", Str(SDATABit)))) LetSDATABitNo(static_cast<uint8_t>(*Value & 7));
    if (const auto Value = ToLong(Get("SCLCKBitNo", Str(SCLCKBit)))) LetSCLCKBitNo(static_cast<uint8_t>(*Value & 7));
    return Member::Done();
}

clsDDSParallelIF::Reply<> clsDDSParallelIF::IOUPD(int32_t State) {
    Drive(IOUPDBit, State > 0 ? 1 : 0);
    return Member::Done();
}

clsDDSParallelIF::Reply<> clsDDSParallelIF::SCLCK(int32_t State) {
    Drive(SCLCKBit, State > 0 ? 1 : 0);
    return Member::Done();
}

clsDDSParallelIF::Reply<> clsDDSParallelIF::sData(int32_t State) {
    // A negative state counts as 1 here but as 0 in IOUPD and SCLCK, so a masked bit such as 0x80
    // can be passed unreduced.
    Drive(SDATABit, State != 0 ? 1 : 0);
    return Member::Done();
}

clsDDSParallelIF::Reply<int32_t> clsDDSParallelIF::ResetDevice() {
    const bool High = !InvertingValue;
    // The second level stays in PortStateValue as the resting level. Starting from 0x05, the port
    // gets 0x15 then 0x05, or 0x05 then 0x15 when inverting.
    for (const bool Level : {High, !High}) {
        PortStateValue = Level ? (PortStateValue | ResetPulseMask) : (PortStateValue & ~ResetPulseMask & 0xFF);
        WritePort();
        modTiming::DelayMicroseconds(ResetPhaseUs);
    }
    return Member::Done(0);
}

void clsDDSParallelIF::Drive(uint8_t BitNo, int Level) {
    // The flip works only for 0 and 1, so callers must reduce their state first.
    if (InvertingValue) Level ^= 1;
    const auto Mask = static_cast<uint8_t>(1U << BitNo);
    // Other lines keep their levels: bit 2 set in 0x01 gives 0x05, cleared again gives 0x01.
    PortStateValue = Level != 0 ? (PortStateValue | Mask) : (PortStateValue & ~Mask & 0xFF);
    WritePort();
    Wait();
}

void clsDDSParallelIF::WritePort() {
    const plat::ParportResult Result = plat::Out32(PortAddressValue, PortStateValue);
    // One line when the port starts failing, not one per bit.
    if (Result != LastWrite && Result != plat::ParportResult::Done) {
        frmLog::AddLog(NameValue + ".Out32: " + std::string(plat::ParportResultText(Result)) + ", address " +
                       Str(PortAddressValue));
        TellUnusable(Result);
    }
    // Success is stored too, so a port that recovers and then fails again is reported again.
    LastWrite = Result;
}

void clsDDSParallelIF::TellUnusable(plat::ParportResult Result) const {
    char Address[16];
    std::snprintf(Address, sizeof Address, "0x%X", static_cast<unsigned>(PortAddressValue));
    const auto Device = plat::ParallelPortDevice(PortAddressValue);
    // The texts further down dereference Device, so an address without a device must leave here.
    if (!Device) {
        DeviceNotice::TellUnusable(std::string("the parallel port at address ") + Address,
                                   "no /dev/parportN device stands for that address; section ParallelPorts of the "
                                   "settings can map one to it");
        return;
    }
    const std::string Port = "the parallel port " + *Device + " (address " + Address + ")";
    const int Error = plat::ParportOpenError(PortAddressValue);
    std::string Why;
    switch (Result) {
    case plat::ParportResult::Busy: Why = "another program holds it"; break;
    case plat::ParportResult::WriteFailed: Why = "its driver refuses to set its lines"; break;
    // The remaining outcomes are explained by the error number from opening the device; 0 means
    // that none is known.
    default:
        if (Error == EACCES || Error == EPERM)
            Why = "no permission to open " + *Device + ": the user needs read and write access to it, usually as a "
                  "member of the group lp";
        else if (Error == ENOENT || Error == ENODEV || Error == ENXIO)
            Why = *Device + " is not there: this machine has no such port, or the parport_pc and ppdev modules are "
                  "not loaded";
        else
            Why = *Device + " cannot be opened: " + (Error != 0 ? std::string(std::strerror(Error)) : "unknown error");
        break;
    }
    DeviceNotice::TellUnusable(Port, Why);
}

void clsDDSParallelIF::Wait() const { modTiming::DelayMicroseconds(static_cast<float>(WaitTimeUs)); }
