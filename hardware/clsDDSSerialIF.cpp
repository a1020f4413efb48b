/*
 * Makes every signal by switching DTR, RTS and the break state of one serial port handle,
 * hCommValue, where zero or less means closed. OpenPort obtains the handle directly or from the
 * communications control and records which way in EventModeValue, which ClosePort later follows.
 * The line methods end in three private setters that act on the handle, some adding a bit-period
 * wait. Word output builds on these methods, while the I2C calls pass this object to shared
 * helpers. DTR and RTS serve both the chip and the I2C bus, so activity on one disturbs the levels
 * of the other.
 */
#include "hardware/clsDDSSerialIF.h"

#include <source_location>

#include "frame/core/Convert.h"
#include "frame/frmLog.h"
#include "frame/modTiming.h"
#include "hardware/DeviceNotice.h"
#include "hardware/I2CLineFrames.h"
#include "platform/serial/MSComm.h"
#include "platform/serial/SerialPort.h"
#include "hardware/WaitTimeLimit.h"
#include "platform/settings/Settings.h"

namespace {

constexpr const char* App = "OrvikSDR";
constexpr const char* ValidPortHint = "Please Set valid COM port in Configuration, then Close and Restart";

// The control is the main window's; it may be gone by the time this transport lets go of it.
MSComm* Live(MSComm* Control) { return MSComm::Exists(Control) ? Control : nullptr; }

// The port that would not open, told once per port and run through the device notice: its
// device, why it failed in words; the transport's own words around it (Source: the place in
// the source that tells, where the message names it).
void TellNotOpened(int32_t Port, plat::SerialError Error, const std::string& Heading, const std::string& Source = {}) {
    const std::string Name = "COM" + Str(Port);
    // Kept apart from Error because a name that maps to no device has its own reason, which the
    // switch then prefers over the open error.
    plat::SerialError MapError = plat::SerialError::None;
    const auto Path = plat::SerialDevicePath(Name, &MapError);
    // Without a device path the COM name stands in, so each message still names something.
    const std::string Node = Path ? *Path : Name;
    const std::string Device = "the serial port " + Name + (Path ? " (" + *Path + ")" : std::string());
    std::string Why;
    switch (Path ? Error : MapError) {
    case plat::SerialError::NoSuchPort:
        Why = Node + " is not there: this machine has no such port, or its USB serial adapter is not plugged in";
        break;
    case plat::SerialError::AccessDenied:
        Why = "no permission to open " + Node + ": the user needs read and write access to it, usually as a member "
              "of the group dialout, which \"sudo usermod -aG dialout $USER\" and a new login give";
        break;
    case plat::SerialError::Busy: Why = "another program holds it"; break;
    case plat::SerialError::NotATerminal: Why = Node + " is no serial port"; break;
    case plat::SerialError::BadName: Why = "there is no port number " + Str(Port) + ": ports are COM1 to COM256"; break;
    case plat::SerialError::BadMapping:
        Why = "section SerialPorts of the settings names a device outside /dev for " + Name;
        break;
    default: Why = Node + " cannot be opened: " + std::string(plat::SerialErrorText(Error)); break;
    }
    DeviceNotice::TellUnusable(Device, Why, Heading, std::string(ValidPortHint) + "." + (Source.empty() ? "" : "\n" + Source));
}

}  // namespace

clsDDSSerialIF::clsDDSSerialIF() { modTiming::InitTiming(); }

clsDDSSerialIF::~clsDDSSerialIF() {
    // Must come before the control pointer is cleared, because closing in event mode goes through
    // that control.
    ClosePort();
    SaveSettings();
    MSCommCtlValue = nullptr;
}

clsDDSSerialIF::Reply<> clsDDSSerialIF::LetRxName(const std::string& Value) {
    RxNameValue = Value;
    return Member::Done();
}

clsDDSSerialIF::Reply<> clsDDSSerialIF::LetI2CSCL(int32_t Value) {
    // Keeps the value as given, not the line level: 5 reads back as 5 although the line is merely
    // set.
    I2CSCLValue = Value;
    SetRTSLine(Value > 0 ? 1 : 0);
    return Member::Done();
}

clsDDSSerialIF::Reply<int32_t> clsDDSSerialIF::I2CSDA() const {
    ModemStatus();
    return Member::Done(1);  // as CTS
}

clsDDSSerialIF::Reply<> clsDDSSerialIF::LetI2CSDA(int32_t Value) {
    SetDTRLine(Value > 0 ? 1 : 0);
    return Member::Done();
}

clsDDSSerialIF::Reply<> clsDDSSerialIF::LethComm(int32_t Value) {
    // Nothing is opened or closed here. Later line switches and ClosePort act on the new handle,
    // and the old one is forgotten.
    hCommValue = Value;
    return Member::Done();
}

clsDDSSerialIF::Reply<> clsDDSSerialIF::LetEventMode(bool Value) {
    // ClosePort chooses its way of closing by this flag, so a change while a port is open also
    // changes how that port is released.
    EventModeValue = Value;
    return Member::Done();
}

clsDDSSerialIF::Reply<> clsDDSSerialIF::LetMSCommCtl(MSComm* Value) {
    // The control is borrowed: this class does not delete it and checks through Live that it still
    // exists before each use.
    MSCommCtlValue = Value;
    return Member::Done();
}

clsDDSSerialIF::Reply<> clsDDSSerialIF::LetWaitTime(double Seconds) {
    WaitTimeUs = Seconds * 1000000.0;
    return Member::Done();
}

int32_t clsDDSSerialIF::ModemStatus() const {
    int32_t Status = 0;
    if (hCommValue > 0 && plat::GetCommModemStatus(hCommValue, Status)) return Status;
    // A closed port and a failed query both give 0, so callers cannot tell them from a port with
    // no status bit set.
    return 0;
}

clsDDSSerialIF::Reply<int32_t> clsDDSSerialIF::GetEncoderBits() { return Member::Done(ModemStatus()); }
clsDDSSerialIF::Reply<int32_t> clsDDSSerialIF::GetEncoderB1() { return Member::Done(ModemStatus() & 2); }
clsDDSSerialIF::Reply<int32_t> clsDDSSerialIF::GetEncoderB0() { return Member::Done(ModemStatus() & 1); }

clsDDSSerialIF::Reply<> clsDDSSerialIF::LetName(const std::string& Value) {
    NameValue = Value;
    return Member::Done();
}

clsDDSSerialIF::Reply<int32_t> clsDDSSerialIF::Send(uint8_t ByteToSend) {
    if (hCommValue <= 0) return Member::Done(1);
    return FrameSend(ByteToSend);
}

// The chip latches on a rising strobe, which the port's inverting driver makes of a cleared DTR.
clsDDSSerialIF::Reply<> clsDDSSerialIF::IOUPD(int32_t State) {
    IOUPDNoWait(State);
    Wait();
    return Member::Done();
}

clsDDSSerialIF::Reply<> clsDDSSerialIF::IOUPDNoWait(int32_t State) {
    // Inverted against the logical state: 1 clears DTR and 0 sets it.
    SetDTRLine(State > 0 ? 0 : 1);
    return Member::Done();
}

clsDDSSerialIF::Reply<> clsDDSSerialIF::SCLCK(int32_t State) {
    SCLCKNoWait(State);
    Wait();
    return Member::Done();
}

clsDDSSerialIF::Reply<> clsDDSSerialIF::SCLCKNoWait(int32_t State) {
    // Only bit 0 counts, unlike the other lines: 2 releases the break, while 3 and -1 set it.
    SetBreakLine(State & 1);
    return Member::Done();
}

clsDDSSerialIF::Reply<> clsDDSSerialIF::sData(int32_t State) {
    // Any non-zero state is a logical 1 and clears RTS, so a masked bit can be passed without
    // reducing it.
    SetRTSLine(State != 0 ? 0 : 1);
    Wait();
    return Member::Done();
}

clsDDSSerialIF::Reply<int32_t> clsDDSSerialIF::CTS() {
    ModemStatus();
    return Member::Done(1);
}

clsDDSSerialIF::Reply<int32_t> clsDDSSerialIF::StartSequence() {
    // Same level as IOUPD(0), without the wait; EndSequence matches IOUPD(1) in the same way.
    SetDTRLine(1);
    return Member::Done(0);
}

clsDDSSerialIF::Reply<int32_t> clsDDSSerialIF::EndSequence() {
    SetDTRLine(0);
    return Member::Done(0);
}

clsDDSSerialIF::Reply<int32_t> clsDDSSerialIF::ClosePort() {
    if (hCommValue <= 0) return Member::Done(0);
    const int32_t Handle = hCommValue;
    // Cleared before the close, so a call arriving while the port closes already finds it closed
    // and does not close the handle twice.
    hCommValue = 0;
    if (!EventModeValue) return Member::Done(plat::CloseSerialPort(Handle) ? 1 : 0);
    // In event mode the handle came from the control, so the control closes it. If the control is
    // gone, there is nothing left to do here.
    if (MSComm* Control = Live(MSCommCtlValue)) Control->SetPortOpen(false);
    return Member::Done(0);
}

clsDDSSerialIF::Reply<int32_t> clsDDSSerialIF::OpenPort(bool Mode) {
    // The mode is taken only when a port is opened: ClosePort must close the port the way
    // it was opened, or a directly opened port would never be released.
    if (hCommValue > 0) return Member::Done(hCommValue);
    EventModeValue = Mode;

    if (EventModeValue) {
        MSComm* Control = Live(MSCommCtlValue);
        if (Control != nullptr) {
            // The control is fully configured before SetPortOpen(true). Handshaking is off because
            // RTS and DTR serve as signal lines here and flow control would switch them.
            Control->SetCommPort(static_cast<int16_t>(PortNoValue));
            Control->SetSettings("1200,n,8,1");
            Control->SetDTREnable(false);
            Control->SetHandshaking(MSComm::comNone);
            Control->SetEOFEnable(false);
            Control->SetInputMode(MSComm::comInputModeBinary);
            Control->SetRTSEnable(false);
            Control->SetPortOpen(true);
        }
        // A failed open shows only in PortOpen, so it is checked along with the missing control.
        if (Control == nullptr || !Control->PortOpen()) {
            if (Control != nullptr)
                frmLog::AddLog(NameValue + ".OpenPort: COM" + Str(Control->CommPort()) + " " +
                               std::string(plat::SerialErrorText(Control->LastError())));
            const auto Line = std::source_location::current().line();
            // With no control there is no port number or error to ask for, so PortNoValue and the
            // general Failed stand in.
            const int32_t Port = Control != nullptr ? Control->CommPort() : PortNoValue;
            TellNotOpened(Port, Control != nullptr ? Control->LastError() : plat::SerialError::Failed,
                          "clsDDSSerialIF:clsDDSSerialIF:OpenPort : Unable to Open COM" + Str(Port),
                          "clsDDSSerialIF:clsDDSSerialIF:OpenPort:" + Str(Line));
            return Member::Done(0);
        }
        // From here on the line switching uses the handle just as in poll mode.
        hCommValue = Control->CommID();
        return Member::Done(hCommValue);
    }

    // The control may hold the same device, which would compete with the direct open, so it is
    // closed first whatever port it has.
    if (MSComm* Control = Live(MSCommCtlValue); Control != nullptr && Control->PortOpen())
        Control->SetPortOpen(false);
    plat::SerialError Error = plat::SerialError::None;
    const int32_t Handle = plat::OpenSerialPort("COM" + Str(PortNoValue), &Error);
    if (Handle <= 0) {
        frmLog::AddLog(NameValue + ".OpenPort: COM" + Str(PortNoValue) + " " +
                       std::string(plat::SerialErrorText(Error)));
        TellNotOpened(PortNoValue, Error,
                      "clsDDSSerialIF:clsDDSSerialIF:OpenPort : PollMode : Unable to Open COM" + Str(PortNoValue));
        return Member::Done(0);
    }
    // Stored only after success, so a failed open leaves the transport counted as closed.
    hCommValue = Handle;
    // 9600 8N1 binary with DTR and RTS left to this transport; a failure leaves the
    // system's line format, which the line switching does not depend on.
    if (auto Format = plat::ParseSerialMode("9600,N,8,1")) plat::SetSerialMode(Handle, *Format);
    return Member::Done(hCommValue);
}

clsDDSSerialIF::Reply<int32_t> clsDDSSerialIF::Initialise() {
    modTiming::InitTiming();
    // Comes before the line changes so that their waits already use the restored bit period. The
    // port is not opened here: while it is closed, the three calls below only wait.
    RestoreSettings();
    sData(0);
    IOUPD(0);
    SCLCK(0);
    InitialisedValue = true;
    return Member::Done(0);
}

clsDDSSerialIF::Reply<> clsDDSSerialIF::LetPortNo(int32_t Value) {
    // Takes effect at the next OpenPort that really opens; a port already open is not moved.
    PortNoValue = Value;
    return Member::Done();
}

clsDDSSerialIF::Reply<> clsDDSSerialIF::Out16(int32_t Data) {
    // The strobe and clock go to 0 before the first bit, and the strobe rises only after the last
    // one, so the chip latches a complete word. Out32 keeps this order but also waits after each
    // strobe change.
    IOUPDNoWait(0);
    SCLCKNoWait(0);
    ShiftOut(static_cast<uint32_t>(Data), 16, false);
    IOUPDNoWait(1);
    return Member::Done();
}

clsDDSSerialIF::Reply<> clsDDSSerialIF::Out32(int32_t Data) {
    IOUPD(0);
    SCLCKNoWait(0);
    // The cast keeps the bit pattern, so a word with its top bit set, which arrives as a negative
    // number, is shifted as plain bits.
    ShiftOut(static_cast<uint32_t>(Data), 32, false);
    IOUPD(1);
    return Member::Done();
}

clsDDSSerialIF::Reply<> clsDDSSerialIF::SaveSettings() {
    // Without a name there is no section to write to, and before Initialise the fields may still
    // hold defaults that would overwrite the stored values.
    if (RxNameValue.empty() || !InitialisedValue) return Member::Done();
    plat::SaveSetting(App, RxNameValue, "PortNo", Str(PortNoValue));
    plat::SaveSetting(App, RxNameValue, "SerialWaitTime", Str(WaitTime().Value()));
    return Member::Done();
}

clsDDSSerialIF::Reply<> clsDDSSerialIF::RestoreSettings() {
    if (RxNameValue.empty()) return Member::Done();
    if (const auto Port = ToLong(plat::GetSetting(App, RxNameValue, "PortNo", Str(PortNoValue))))
        PortNoValue = *Port;
    // Applies to the stored number and to one set earlier: 0 or a negative port becomes COM1.
    if (PortNoValue <= 0) PortNoValue = 1;
    const double Current = WaitTime().Value();
    if (const auto Seconds = ToDouble(plat::GetSetting(App, RxNameValue, "SerialWaitTime", Str(Current))))
        LetWaitTime(WaitTimeLimit::Clamp(*Seconds, Current, NameValue + ".RestoreSettings: " + RxNameValue + ".SerialWaitTime"));
    return Member::Done();
}

clsDDSSerialIF::Reply<int32_t> clsDDSSerialIF::I2COutByte(uint8_t ByteToSend) {
    // Turns the helper's 1 into 0 and every other answer into -1.
    return Member::Done(I2CLines::OutByte(*this, ByteToSend) == 1 ? 0 : -1);
}

clsDDSSerialIF::Reply<> clsDDSSerialIF::I2CInit() {
    I2CLines::Init(*this);
    return Member::Done();
}

clsDDSSerialIF::Reply<> clsDDSSerialIF::I2CStart() {
    I2CLines::Start(*this);
    return Member::Done();
}

clsDDSSerialIF::Reply<> clsDDSSerialIF::I2CStop() {
    I2CLines::Stop(*this);
    return Member::Done();
}

clsDDSSerialIF::Reply<int32_t> clsDDSSerialIF::I2CSendSeq(std::span<const uint8_t> Sequ, int32_t NumBytes) {
    return I2CLines::SendSeq(*this, Sequ, NumBytes, 1.0F);
}

clsDDSSerialIF::Reply<> clsDDSSerialIF::I2CWait() {
    // The I2C wait is the same bit period as the chip lines use, so LetWaitTime slows or speeds
    // both.
    Wait();
    return Member::Done();
}

// No reset line is driven by this transport, so the call reports 0 without touching the port.
clsDDSSerialIF::Reply<int32_t> clsDDSSerialIF::ResetDevice() { return Member::Done(0); }
clsDDSSerialIF::Reply<int32_t> clsDDSSerialIF::UpdateDevice() { return Member::Done(0); }

// A closed port (handle 0) makes each switch a failing call that changes nothing.
void clsDDSSerialIF::SetDTRLine(int State) {
    plat::EscapeCommFunction(hCommValue, State > 0 ? plat::CommFunction::SETDTR : plat::CommFunction::CLRDTR);
}

void clsDDSSerialIF::SetRTSLine(int State) {
    plat::EscapeCommFunction(hCommValue, State > 0 ? plat::CommFunction::SETRTS : plat::CommFunction::CLRRTS);
}

void clsDDSSerialIF::SetBreakLine(int State) {
    // The break lasts until it is cleared, which lets TXD hold a steady clock level for as long as
    // needed.
    plat::EscapeCommFunction(hCommValue, State > 0 ? plat::CommFunction::SETBREAK : plat::CommFunction::CLRBREAK);
}

// With the default of 1000000 / 230400 this is about 4.34 microseconds for each waiting line
// change.
void clsDDSSerialIF::Wait() const { modTiming::DelayMicroseconds(static_cast<float>(WaitTimeUs)); }
