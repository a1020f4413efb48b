/*
 * Queues bit-banged I2C traffic as pin images and sends it to the USB adapter in one write. The
 * I2C calls hand this object to the I2CLines routines; the line setters go through SetPin, which
 * changes PortStateValue and has UpdatePortState append it to Images. Nothing reaches the adapter
 * until UpdateDevice, which opens and configures it if needed, writes the queue and empties it.
 * PortStateValue holds the two bus lines and the static pins together, so one image carries both.
 * RxName has to be set before Initialise, because it names the settings section.
 */
#include "hardware/clsFT232IF.h"

#include "frame/core/Convert.h"
#include "frame/frmLog.h"
#include "frame/modTiming.h"
#include "hardware/I2CLineFrames.h"
#include "platform/ftdi/Ftdi.h"
#include "hardware/WaitTimeLimit.h"
#include "platform/settings/Settings.h"

namespace {
constexpr const char* App = "OrvikSDR";
// The trace text in UpdateDevice spells this rate out itself, so the two have to change together.
constexpr int32_t BitBangBaud = 38400;
}  // namespace

clsFT232IF::clsFT232IF() {
    D2XX.Name = "FT232IF_USB";
    modTiming::InitTiming();
}

clsFT232IF::~clsFT232IF() {
    // Images still queued are not sent here; UpdateDevice has to run before the object goes.
    ClosePort();
    if (InitialisedValue) SaveSettings();
}

clsFT232IF::Reply<> clsFT232IF::LetUSB_Device_Name(const std::string& Value) {
    USBDeviceName = Value;
    return Member::Done();
}
clsFT232IF::Reply<> clsFT232IF::LetCloseUSBPortAlways(bool Value) {
    CloseAlways = Value;
    return Member::Done();
}
clsFT232IF::Reply<> clsFT232IF::LetRxName(const std::string& Value) {
    RxNameValue = Value;
    return Member::Done();
}
clsFT232IF::Reply<> clsFT232IF::LetSCLBitNo(uint8_t Value) {
    // The mask keeps the shift in SetPin inside the byte: 9 becomes pin 1.
    SCLBit = Value & 7;
    return Member::Done();
}
clsFT232IF::Reply<> clsFT232IF::LetSDABitNo(uint8_t Value) {
    SDABit = Value & 7;
    return Member::Done();
}
clsFT232IF::Reply<> clsFT232IF::LetPortState(uint8_t Value) {
    PortStateValue = Value;
    return Member::Done();
}
clsFT232IF::Reply<> clsFT232IF::LetWaitTime(double Seconds) {
    WaitTimeMicroseconds = Seconds * 1e6;
    return Member::Done();
}
clsFT232IF::Reply<> clsFT232IF::LetName(const std::string& Value) {
    NameValue = Value;
    return Member::Done();
}

void clsFT232IF::SetPin(int32_t State, uint8_t BitNo) {
    const auto Mask = static_cast<uint8_t>(1U << BitNo);
    if (State != 0)
        PortStateValue |= Mask;
    else
        PortStateValue &= static_cast<uint8_t>(~Mask);
    // Appended even when the level did not change, since an image is also a time step on the bus.
    // With PortStateValue 0x1C, State 1 and BitNo 1, the mask is 0x02 and 0x1E is queued.
    UpdatePortState();
}

clsFT232IF::Reply<> clsFT232IF::LetI2CSCL(int32_t State) {
    LastSCL = State;
    SetPin(State, SCLBit);
    return Member::Done();
}

clsFT232IF::Reply<> clsFT232IF::LetI2CSDA(int32_t State) {
    SetPin(State, SDABit);
    return Member::Done();
}

clsFT232IF::Reply<> clsFT232IF::UpdatePortState() {
    Images.Append(PortStateValue, NameValue);
    return Member::Done();
}

clsFT232IF::Reply<> clsFT232IF::I2CInit() {
    I2CLines::Init(*this);
    return Member::Done();
}

clsFT232IF::Reply<> clsFT232IF::I2CStart() {
    I2CLines::Start(*this);
    return Member::Done();
}

clsFT232IF::Reply<int32_t> clsFT232IF::I2COutByte(uint8_t ByteToSend) {
    // A 1 from the line routine turns into 0 and any other result into 1, so the caller reads 1 as
    // acknowledged.
    return Member::Done(I2CLines::OutByte(*this, ByteToSend) != 1 ? 1 : 0);
}

clsFT232IF::Reply<> clsFT232IF::I2CStop() {
    I2CLines::Stop(*this);
    return Member::Done();
}

clsFT232IF::Reply<int32_t> clsFT232IF::I2CSendSeq(std::span<const uint8_t> Sequ, int32_t NumBytes) {
    return I2CLines::SendSeq(*this, Sequ, NumBytes);
}

clsFT232IF::Reply<int32_t> clsFT232IF::ClosePort() {
    D2XX.Close_USB_Device();
    return Member::Done(0);
}

clsFT232IF::Reply<int32_t> clsFT232IF::Initialise() {
    modTiming::InitTiming();
    RestoreSettings();
    // Pin numbers set before Initialise are replaced here; a different wiring has to be set
    // afterwards.
    LetSCLBitNo(1);
    LetSDABitNo(0);
    // SaveSettings writes nothing until this is set, so an object that was never initialised
    // cannot overwrite the stored values with its defaults.
    InitialisedValue = true;
    return Member::Done(0);
}

clsFT232IF::Reply<> clsFT232IF::SaveSettings() {
    if (RxNameValue.empty() || !InitialisedValue) return Member::Done();
    plat::SaveSetting(App, RxNameValue, "SerialWaitTime", Str(WaitTime().Value()));
    plat::SaveSetting(App, RxNameValue, "PortState", Str(PortStateValue));
    return Member::Done();
}

clsFT232IF::Reply<> clsFT232IF::RestoreSettings() {
    if (RxNameValue.empty()) return Member::Done();
    // A stored text that is no number (or no byte) keeps the present value.
    const double Current = WaitTime().Value();
    if (auto V = ToDouble(plat::GetSetting(App, RxNameValue, "SerialWaitTime", Str(Current))))
        LetWaitTime(WaitTimeLimit::Clamp(*V, Current, NameValue + ".RestoreSettings: " + RxNameValue + ".SerialWaitTime"));
    // The range is checked before the cast, because 256 would wrap to 0. No image is appended: the
    // restored levels go out with the next line change.
    if (auto V = ToLong(plat::GetSetting(App, RxNameValue, "PortState", Str(PortStateValue))); V && *V >= 0 && *V <= 255)
        PortStateValue = static_cast<uint8_t>(*V);
    return Member::Done();
}

void clsFT232IF::Log(const std::string& Text) const { frmLog::AddLog(NameValue + ".UpdateDevice" + Text); }

clsFT232IF::Reply<int32_t> clsFT232IF::UpdateDevice() {
    Log(" Entry, USB Device=" + USBDeviceName);
    int32_t Status = 0;
    // With the adapter already open the setup is skipped and Status stays 0, so the write below
    // goes ahead.
    if (D2XX.FT_Handle() == 0) {
        D2XX.FT_Enable_Error_Report = true;
        Log(" Device Open ");
        Status = D2XX.Open_USB_Device_By_Device_Description(USBDeviceName);
        if (Status != 0) {
            D2XX.Close_USB_Device();
            Log(" Open Failed");
        } else {
            Log(" Setting Async Bit Bang Mode");
            Status = D2XX.Set_USB_Device_BitMode(0xFF, plat::FT_BITMODE_ASYNC_BITBANG);
            if (Status != 0) {
                D2XX.Close_USB_Device();
                Log(" Mode Set Failed");
            } else {
                Log(" Setting Baud Rate=38400");
                Status = D2XX.Set_USB_Device_BaudRate(BitBangBaud);
                if (Status != 0) {
                    D2XX.Close_USB_Device();
                    Log(" Setting Baud Failed");
                }
            }
        }
    }
    if (Status == 0) {
        Log(" Writing Buffer to Device=" + std::to_string(Images.Count()) + " Bytes");
        Status = D2XX.Write_USB_Device_Buffer(Images.Pending(), Images.Count());
        if (Status == 0) {
            if (CloseAlways) D2XX.Close_USB_Device();
        } else {
            D2XX.Close_USB_Device();
            Log(" Buffer Write Failure");
        }
    }
    // Emptied after a failure too: a retry has to build its frame again, and stale images cannot
    // run ahead of the next one.
    Images.Clear();
    return Member::Done(Status);
}
