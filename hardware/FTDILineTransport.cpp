#include "hardware/FTDILineTransport.h"

#include <cstdint>
#include <optional>

#include "frame/core/Convert.h"
#include "frame/frmLog.h"
#include "frame/modTiming.h"
#include "platform/ftdi/Ftdi.h"
#include "platform/settings/Settings.h"

namespace {

constexpr const char* App = "OrvikSDR";
constexpr int32_t BitBangBaud = 38400;

// A stored byte-sized number, or nullopt when the text is none.
std::optional<uint8_t> StoredByte(const std::string& Text) {
    const auto Value = ToLong(Text);
    if (!Value || *Value < 0 || *Value > 255) return std::nullopt;
    return static_cast<uint8_t>(*Value);
}

}  // namespace

void FTDIPinImages::Append(uint8_t Image, const std::string& OwnerName) {
    if (static_cast<size_t>(Count_) < Bytes.size()) {
        Bytes[static_cast<size_t>(Count_++)] = Image;
        return;
    }
    if (!OverflowReported) {
        OverflowReported = true;
        frmLog::AddLog(OwnerName + ".UpdatePortState pending buffer full (" + std::to_string(Bytes.size()) +
                       " bytes), further pin images dropped");
    }
}

FTDILineTransport::FTDILineTransport(const Layout& L) : Images(L.Capacity), Fixed(L), NameValue(L.ClassName) {
    modTiming::InitTiming();
    SetClassPins();
}

void FTDILineTransport::SetClassPins() {
    LetSDATABitNo(Fixed.SDATABit);
    LetSCLCKBitNo(Fixed.SCLCKBit);
    LetIOUPDBitNo(Fixed.IOUPDBit);
}

FTDILineTransport::Reply<> FTDILineTransport::LetRxName(const std::string& Value) {
    RxNameValue = Value;
    return Member::Done();
}
FTDILineTransport::Reply<> FTDILineTransport::LetSDATABitNo(uint8_t Value) {
    SDATABit = Value & 7;
    return Member::Done();
}
FTDILineTransport::Reply<> FTDILineTransport::LetIOUPDBitNo(uint8_t Value) {
    IOUPDBit = Value & 7;
    return Member::Done();
}
FTDILineTransport::Reply<> FTDILineTransport::LetSCLCKBitNo(uint8_t Value) {
    SCLCKBit = Value & 7;
    return Member::Done();
}
FTDILineTransport::Reply<> FTDILineTransport::LetInverting(bool Value) {
    InvertingValue = Value;
    return Member::Done();
}
FTDILineTransport::Reply<> FTDILineTransport::LetPortState(uint8_t Value) {
    PortStateValue = Value;
    return Member::Done();
}
FTDILineTransport::Reply<> FTDILineTransport::LetWaitTime(double Seconds) {
    WaitTimeMicroseconds = Seconds * 1e6;
    return Member::Done();
}
FTDILineTransport::Reply<> FTDILineTransport::LetName(const std::string& Value) {
    NameValue = Value;
    return Member::Done();
}
FTDILineTransport::Reply<> FTDILineTransport::LetPortAddress(int32_t Value) {
    PortAddressValue = Value;
    return Member::Done();
}

FTDILineTransport::Reply<int32_t> FTDILineTransport::Send(uint8_t ByteToSend) {
    Out8(ByteToSend);
    return Member::Done(0);
}

FTDILineTransport::Reply<int32_t> FTDILineTransport::SendSeqMSB(std::span<const uint8_t> Buffer, int32_t NumBytes) {
    return SendSequence(Buffer, NumBytes, false, SendSeqMSBBusy);
}

FTDILineTransport::Reply<int32_t> FTDILineTransport::SendSeqLSB(std::span<const uint8_t> Buffer, int32_t NumBytes) {
    return SendSequence(Buffer, NumBytes, true, SendSeqLSBBusy);
}

FTDILineTransport::Reply<int32_t> FTDILineTransport::SendSequence(std::span<const uint8_t> Buffer, int32_t NumBytes,
                                                                  bool LsbFirst, bool& Busy) {
    if (!InitialisedValue) return Member::Done(0);
    if (Busy) return Member::Done(-32767);
    // Checked before the busy flag is set, so a bad count cannot leave the sender locked.
    if (NumBytes > 0 && static_cast<size_t>(NumBytes) > Buffer.size()) return Member::Failed();
    Busy = true;
    IOUPD(0);
    SCLCK(0);
    for (int32_t Index = 0; Index < NumBytes; ++Index) {
        for (int Bit = 0; Bit < 8; ++Bit) {
            const int Mask = LsbFirst ? (1 << Bit) : (0x80 >> Bit);
            sData(Buffer[static_cast<size_t>(Index)] & Mask);
            SCLCK(1);
            SCLCK(0);
        }
    }
    IOUPD(1);
    Busy = false;
    return Member::Done(0);
}

FTDILineTransport::Reply<int32_t> FTDILineTransport::Initialise() {
    modTiming::InitTiming();
    RestoreSettings();
    // The line pins and polarity are fixed by the adapter's wiring: stored values give way.
    SetClassPins();
    InvertingValue = false;
    InitialisedValue = true;
    return Member::Done(0);
}

FTDILineTransport::Reply<> FTDILineTransport::SaveSettings() {
    if (!StoresSettings()) return Member::Done();
    plat::SaveSetting(App, RxNameValue, "PortAddress", Str(PortAddressValue));
    plat::SaveSetting(App, RxNameValue, "ParallelWaitTime", Str(WaitTime().Value()));
    plat::SaveSetting(App, RxNameValue, "Inverting", BoolText(InvertingValue));
    plat::SaveSetting(App, RxNameValue, "IOUPDBitNo", Str(IOUPDBit));
    plat::SaveSetting(App, RxNameValue, "SDATABitNo", Str(SDATABit));
    plat::SaveSetting(App, RxNameValue, "SCLCKBitNo", Str(SCLCKBit));
    return Member::Done();
}

FTDILineTransport::Reply<> FTDILineTransport::RestoreSettings() {
    if (RxNameValue.empty()) return Member::Done();
    // A stored text that is no number keeps the present value.
    if (auto V = ToLong(plat::GetSetting(App, RxNameValue, "PortAddress", Str(PortAddressValue)))) LetPortAddress(*V);
    if (auto V = ToDouble(plat::GetSetting(App, RxNameValue, "ParallelWaitTime", Str(WaitTime().Value()))))
        LetWaitTime(*V);
    if (auto V = ToBool(plat::GetSetting(App, RxNameValue, "Inverting", BoolText(InvertingValue)))) LetInverting(*V);
    if (auto V = StoredByte(plat::GetSetting(App, RxNameValue, "IOUPDBitNo", Str(IOUPDBit)))) LetIOUPDBitNo(*V);
    if (auto V = StoredByte(plat::GetSetting(App, RxNameValue, "SDATABitNo", Str(SDATABit)))) LetSDATABitNo(*V);
    if (auto V = StoredByte(plat::GetSetting(App, RxNameValue, "SCLCKBitNo", Str(SCLCKBit)))) LetSCLCKBitNo(*V);
    return Member::Done();
}

FTDILineTransport::Reply<> FTDILineTransport::Out8(uint8_t Data) {
    SCLCK(0);
    for (int Bit = 7; Bit >= 0; --Bit) {
        sData(Data & (1 << Bit));
        SCLCK(1);
        SCLCK(0);
    }
    return Member::Done();
}

FTDILineTransport::Reply<> FTDILineTransport::Out8LSB(uint8_t Data) {
    SCLCK(0);
    for (int Bit = 0; Bit <= 7; ++Bit) {
        sData(Data & (1 << Bit));
        SCLCK(1);
        SCLCK(0);
    }
    return Member::Done();
}

FTDILineTransport::Reply<> FTDILineTransport::Out16(int32_t Data) {
    IOUPD(0);
    SCLCK(0);
    for (int Bit = 15; Bit >= 0; --Bit) {
        sData(Data & (1 << Bit));
        SCLCK(1);
        SCLCK(0);
    }
    IOUPD(1);
    return Member::Done();
}

FTDILineTransport::Reply<> FTDILineTransport::SetLine(int32_t State, uint8_t BitNo) {
    if (InvertingValue) State ^= 1;
    const auto Mask = static_cast<uint8_t>(1U << BitNo);
    if (State != 0)
        PortStateValue |= Mask;
    else
        PortStateValue &= static_cast<uint8_t>(~Mask);
    return UpdatePortState();
}

// A negative State stays as it is, as the line setters have always treated it.
FTDILineTransport::Reply<> FTDILineTransport::IOUPD(int32_t State) {
    if (State < INT16_MIN || State > INT16_MAX) return Member::Failed();
    return SetLine(State > 0 ? 1 : State, IOUPDBit);
}

FTDILineTransport::Reply<> FTDILineTransport::SCLCK(int32_t State) {
    if (State < INT16_MIN || State > INT16_MAX) return Member::Failed();
    return SetLine(State > 0 ? 1 : State, SCLCKBit);
}

FTDILineTransport::Reply<> FTDILineTransport::sData(int32_t State) { return SetLine(State != 0 ? 1 : 0, SDATABit); }

FTDILineTransport::Reply<> FTDILineTransport::UpdatePortState() {
    Images.Append(PortStateValue, NameValue);
    return Member::Done();
}

int32_t FTDILineTransport::OpenForBitBang(const std::string& Description, uint8_t Mask) {
    if (D2XX.FT_Handle() != 0) return 0;
    D2XX.FT_Enable_Error_Report = true;
    int32_t Status = D2XX.Open_USB_Device_By_Device_Description(Description);
    if (Status == 0) Status = D2XX.Set_USB_Device_BitMode(Mask, plat::FT_BITMODE_ASYNC_BITBANG);
    if (Status == 0) Status = D2XX.Set_USB_Device_BaudRate(BitBangBaud);
    if (Status != 0) D2XX.Close_USB_Device();
    return Status;
}
