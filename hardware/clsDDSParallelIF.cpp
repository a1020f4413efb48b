#include "hardware/clsDDSParallelIF.h"

#include "frame/core/Convert.h"
#include "frame/frmLog.h"
#include "frame/modTiming.h"
#include "platform/settings/Settings.h"

namespace {

constexpr const char* App = "OrvikSDR";
constexpr uint8_t ResetPulseMask = 16;  // bit 4, whatever RESETBitNo holds
constexpr float ResetPhaseUs = 3000.0F;

}  // namespace

clsDDSParallelIF::clsDDSParallelIF() { modTiming::InitTiming(); }

clsDDSParallelIF::~clsDDSParallelIF() { SaveSettings(); }

clsDDSParallelIF::Reply<> clsDDSParallelIF::LetRxName(const std::string& Value) {
    RxNameValue = Value;
    return Member::Done();
}

clsDDSParallelIF::Reply<> clsDDSParallelIF::LetSDATABitNo(uint8_t Value) {
    SDATABit = Value & 7;
    SDATAMask = static_cast<uint8_t>(1U << SDATABit);
    return Member::Done();
}

clsDDSParallelIF::Reply<> clsDDSParallelIF::LetIOUPDBitNo(uint8_t Value) {
    IOUPDBit = Value & 7;
    IOUPDMask = static_cast<uint8_t>(1U << IOUPDBit);
    return Member::Done();
}

clsDDSParallelIF::Reply<> clsDDSParallelIF::LetSCLCKBitNo(uint8_t Value) {
    SCLCKBit = Value & 7;
    SCLCKMask = static_cast<uint8_t>(1U << SCLCKBit);
    return Member::Done();
}

clsDDSParallelIF::Reply<> clsDDSParallelIF::LetRESETBitNo(uint8_t Value) {
    RESETBit = Value & 7;
    RESETMask = static_cast<uint8_t>(1U << RESETBit);
    return Member::Done();
}

clsDDSParallelIF::Reply<> clsDDSParallelIF::LetInverting(bool Value) {
    InvertingValue = Value;
    return Member::Done();
}

clsDDSParallelIF::Reply<> clsDDSParallelIF::LetPortState(uint8_t Value) {
    PortStateValue = Value;
    return Member::Done();
}

clsDDSParallelIF::Reply<> clsDDSParallelIF::LetWaitTime(double Seconds) {
    WaitTimeUs = Seconds * 1000000.0;
    return Member::Done();
}

clsDDSParallelIF::Reply<> clsDDSParallelIF::LetName(const std::string& Value) {
    NameValue = Value;
    return Member::Done();
}

clsDDSParallelIF::Reply<> clsDDSParallelIF::LetPortAddress(int32_t Value) {
    PortAddressValue = Value;
    LastWrite = plat::ParportResult::Done;  // a refusal of the new address is traced afresh
    return Member::Done();
}

clsDDSParallelIF::Reply<int32_t> clsDDSParallelIF::Send(uint8_t ByteToSend) {
    Out8(ByteToSend);
    return Member::Done(0);
}

clsDDSParallelIF::Reply<int32_t> clsDDSParallelIF::SendSeqMSB(std::span<const uint8_t> Buffer, int32_t NumBytes) {
    return SendSequence(Buffer, NumBytes, false, SendSeqMSBBusy);
}

clsDDSParallelIF::Reply<int32_t> clsDDSParallelIF::SendSeqLSB(std::span<const uint8_t> Buffer, int32_t NumBytes) {
    return SendSequence(Buffer, NumBytes, true, SendSeqLSBBusy);
}

clsDDSParallelIF::Reply<int32_t> clsDDSParallelIF::SendSequence(std::span<const uint8_t> Buffer, int32_t NumBytes,
                                                                bool LsbFirst, bool& Busy) {
    if (!InitialisedValue) return Member::Done(0);
    // Long bit periods run the message pump, which can call in here again.
    if (Busy) return Member::Done(-32767);
    // Checked before the busy flag is set, so a bad count cannot leave the sender locked.
    if (NumBytes > 0 && static_cast<size_t>(NumBytes) > Buffer.size()) return Member::Failed();
    Busy = true;
    IOUPD(0);
    SCLCK(0);
    for (int32_t Index = 0; Index < NumBytes; ++Index) {
        for (int Bit = 0; Bit < 8; ++Bit) {
            const int Mask = LsbFirst ? (1 << Bit) : (128 >> Bit);
            sData(Buffer[static_cast<size_t>(Index)] & Mask);
            SCLCK(1);
            SCLCK(0);
        }
    }
    IOUPD(1);
    Busy = false;
    return Member::Done(0);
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

clsDDSParallelIF::Reply<> clsDDSParallelIF::SaveSettings() {
    if (RxNameValue.empty() || !InitialisedValue) return Member::Done();
    plat::SaveSetting(App, RxNameValue, "PortAddress", Str(PortAddressValue));
    plat::SaveSetting(App, RxNameValue, "ParallelWaitTime", Str(WaitTime().Value()));
    plat::SaveSetting(App, RxNameValue, "Inverting", BoolText(InvertingValue));
    plat::SaveSetting(App, RxNameValue, "IOUPDBitNo", Str(IOUPDBit));
    plat::SaveSetting(App, RxNameValue, "SDATABitNo", Str(SDATABit));
    plat::SaveSetting(App, RxNameValue, "SCLCKBitNo", Str(SCLCKBit));
    return Member::Done();
}

clsDDSParallelIF::Reply<> clsDDSParallelIF::RestoreSettings() {
    if (RxNameValue.empty()) return Member::Done();
    auto Get = [this](const char* Key, const std::string& Current) {
        return plat::GetSetting(App, RxNameValue, Key, Current);
    };
    if (const auto Value = ToLong(Get("PortAddress", Str(PortAddressValue)))) LetPortAddress(*Value);
    if (const auto Value = ToDouble(Get("ParallelWaitTime", Str(WaitTime().Value())))) LetWaitTime(*Value);
    if (const auto Value = ToBool(Get("Inverting", BoolText(InvertingValue)))) InvertingValue = *Value;
    if (const auto Value = ToLong(Get("IOUPDBitNo", Str(IOUPDBit)))) LetIOUPDBitNo(static_cast<uint8_t>(*Value & 7));
    if (const auto Value = ToLong(Get("SDATABitNo", Str(SDATABit)))) LetSDATABitNo(static_cast<uint8_t>(*Value & 7));
    if (const auto Value = ToLong(Get("SCLCKBitNo", Str(SCLCKBit)))) LetSCLCKBitNo(static_cast<uint8_t>(*Value & 7));
    return Member::Done();
}

clsDDSParallelIF::Reply<> clsDDSParallelIF::Out8(uint8_t Data) {
    SCLCK(0);
    for (int Mask = 128; Mask >= 1; Mask >>= 1) {
        sData(Data & Mask);
        SCLCK(1);
        SCLCK(0);
    }
    return Member::Done();
}

clsDDSParallelIF::Reply<> clsDDSParallelIF::Out8LSB(uint8_t Data) {
    SCLCK(0);
    for (int Mask = 1; Mask <= 128; Mask <<= 1) {
        sData(Data & Mask);
        SCLCK(1);
        SCLCK(0);
    }
    return Member::Done();
}

clsDDSParallelIF::Reply<> clsDDSParallelIF::Out16(int32_t Data) {
    IOUPD(0);
    SCLCK(0);
    for (int32_t Mask = 0x8000; Mask >= 1; Mask >>= 1) {
        sData(Data & Mask);
        SCLCK(1);
        SCLCK(0);
    }
    IOUPD(1);
    return Member::Done();
}

clsDDSParallelIF::Reply<> clsDDSParallelIF::IOUPD(int32_t State) {
    Drive(IOUPDMask, State > 0 ? 1 : 0);
    return Member::Done();
}

clsDDSParallelIF::Reply<> clsDDSParallelIF::SCLCK(int32_t State) {
    Drive(SCLCKMask, State > 0 ? 1 : 0);
    return Member::Done();
}

clsDDSParallelIF::Reply<> clsDDSParallelIF::sData(int32_t State) {
    Drive(SDATAMask, State != 0 ? 1 : 0);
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

void clsDDSParallelIF::Drive(uint8_t Mask, int Level) {
    if (InvertingValue) Level ^= 1;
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
