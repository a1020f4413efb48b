#include "hardware/clsDDSParallelIF.h"

#include "frame/core/Convert.h"
#include "frame/frmLog.h"
#include "frame/modTiming.h"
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
    auto Get = [this](const char* Key, const std::string& Current) {
        return plat::GetSetting(App, RxNameValue, Key, Current);
    };
    if (const auto Value = ToLong(Get("PortAddress", Str(PortAddressValue)))) LetPortAddress(*Value);
    const double Current = WaitTime().Value();
    if (const auto Value = ToDouble(Get("ParallelWaitTime", Str(Current))))
        LetWaitTime(WaitTimeLimit::Clamp(*Value, Current, NameValue + ".RestoreSettings: " + RxNameValue + ".ParallelWaitTime"));
    if (const auto Value = ToBool(Get("Inverting", BoolText(InvertingValue)))) InvertingValue = *Value;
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
    Drive(SDATABit, State != 0 ? 1 : 0);
    return Member::Done();
}

clsDDSParallelIF::Reply<int32_t> clsDDSParallelIF::ResetDevice() {
    const bool High = !InvertingValue;
    for (const bool Level : {High, !High}) {
        PortStateValue = Level ? (PortStateValue | ResetPulseMask) : (PortStateValue & ~ResetPulseMask & 0xFF);
        WritePort();
        modTiming::DelayMicroseconds(ResetPhaseUs);
    }
    return Member::Done(0);
}

void clsDDSParallelIF::Drive(uint8_t BitNo, int Level) {
    if (InvertingValue) Level ^= 1;
    const auto Mask = static_cast<uint8_t>(1U << BitNo);
    PortStateValue = Level != 0 ? (PortStateValue | Mask) : (PortStateValue & ~Mask & 0xFF);
    WritePort();
    Wait();
}

void clsDDSParallelIF::WritePort() {
    const plat::ParportResult Result = plat::Out32(PortAddressValue, PortStateValue);
    // One line when the port starts failing, not one per bit.
    if (Result != LastWrite && Result != plat::ParportResult::Done)
        frmLog::AddLog(NameValue + ".Out32: " + std::string(plat::ParportResultText(Result)) + ", address " +
                       Str(PortAddressValue));
    LastWrite = Result;
}

void clsDDSParallelIF::Wait() const { modTiming::DelayMicroseconds(static_cast<float>(WaitTimeUs)); }
