/*
 * Turns changes of the data, clock and I/O-update lines into a queue of pin bytes for an FTDI
 * adapter. Each line setter changes one bit of PortStateValue and queues the whole byte through
 * UpdatePortState, so the order of calls becomes the order of the waveform. No setter touches the
 * device: OpenForBitBang prepares it, and the queue goes out only through WritePending. Initialise
 * loads the stored settings but opens nothing.
 */
#include "hardware/FTDILineTransport.h"

#include <cstdint>
#include <optional>

#include "frame/core/Convert.h"
#include "frame/frmLog.h"
#include "frame/modTiming.h"
#include "platform/ftdi/Ftdi.h"
#include "hardware/WaitTimeLimit.h"
#include "platform/settings/Settings.h"

namespace {

constexpr const char* App = "OrvikSDR";
constexpr int32_t BitBangBaud = 38400;

// A stored byte-sized number, or nullopt when the text is none.
std::optional<uint8_t> StoredByte(const std::string& Text) {
    // The range is checked before the cast because 256 would otherwise wrap to 0 and pass as a
    // valid pin number.
    const auto Value = ToLong(Text);
    if (!Value || *Value < 0 || *Value > 255) return std::nullopt;
    return static_cast<uint8_t>(*Value);
}

}  // namespace

// When full, the newest image is the one lost and the queued start of the waveform stays intact.
// PortStateValue has already changed by then, so the next image accepted after a Clear carries the
// dropped changes too.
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

FTDILineTransport::FTDILineTransport(const Layout& L)
    : LinePortTransport(L.ClassName, L.SDATABit, L.SCLCKBit, L.IOUPDBit), Images(L.Capacity), Fixed(L) {
    modTiming::InitTiming();
}

void FTDILineTransport::SetClassPins() {
    LetSDATABitNo(Fixed.SDATABit);
    LetSCLCKBitNo(Fixed.SCLCKBit);
    LetIOUPDBitNo(Fixed.IOUPDBit);
}

FTDILineTransport::Reply<int32_t> FTDILineTransport::Initialise() {
    modTiming::InitTiming();
    // Must come before SetClassPins and the polarity reset, since it may load other pin numbers or
    // an inverted polarity that these then overwrite.
    RestoreSettings();
    // The line pins and polarity are fixed by the adapter's wiring: stored values give way.
    SetClassPins();
    InvertingValue = false;
    InitialisedValue = true;
    return Member::Done(0);
}

FTDILineTransport::Reply<> FTDILineTransport::RestoreSettings() {
    if (RxNameValue.empty()) return Member::Done();
    // A stored text that is no number keeps the present value.
    if (auto V = ToLong(plat::GetSetting(App, RxNameValue, "PortAddress", Str(PortAddressValue)))) LetPortAddress(*V);
    const double Current = WaitTime().Value();
    if (auto V = ToDouble(plat::GetSetting(App, RxNameValue, "ParallelWaitTime", Str(Current))))
        LetWaitTime(WaitTimeLimit::Clamp(*V, Current, NameValue + ".RestoreSettings: " + RxNameValue + ".ParallelWaitTime"));
    if (auto V = ToBool(plat::GetSetting(App, RxNameValue, "Inverting", BoolText(InvertingValue)))) LetInverting(*V);
    if (auto V = StoredByte(plat::GetSetting(App, RxNameValue, "IOUPDBitNo", Str(IOUPDBit)))) LetIOUPDBitNo(*V);
    if (auto V = StoredByte(plat::GetSetting(App, RxNameValue, "SDATABitNo", Str(SDATABit)))) LetSDATABitNo(*V);
    if (auto V = StoredByte(plat::GetSetting(App, RxNameValue, "SCLCKBitNo", Str(SCLCKBit)))) LetSCLCKBitNo(*V);
    return Member::Done();
}

// With PortStateValue 0x01, setting bit 2 high gives mask 0x04 and queues 0x05. Inversion swaps 0
// and 1, but a State of -1 becomes -2, still nonzero, so a negative State drives the pin high
// under either polarity.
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

// A negative State becomes 1 before SetLine, so here inversion does apply to it.
FTDILineTransport::Reply<> FTDILineTransport::sData(int32_t State) { return SetLine(State != 0 ? 1 : 0, SDATABit); }

FTDILineTransport::Reply<> FTDILineTransport::UpdatePortState() {
    Images.Append(PortStateValue, NameValue);
    return Member::Done();
}

int32_t FTDILineTransport::OpenForBitBang(const std::string& Description, uint8_t Mask) {
    // A device already open keeps its present mode and rate; Mask is not applied again.
    if (D2XX.FT_Handle() != 0) return 0;
    D2XX.FT_Enable_Error_Report = true;
    int32_t Status = D2XX.Open_USB_Device_By_Device_Description(Description);
    if (Status == 0) Status = D2XX.Set_USB_Device_BitMode(Mask, plat::FT_BITMODE_ASYNC_BITBANG);
    if (Status == 0) Status = D2XX.Set_USB_Device_BaudRate(BitBangBaud);
    // The result of closing is not kept, so the caller gets the status of the step that failed.
    if (Status != 0) D2XX.Close_USB_Device();
    return Status;
}
