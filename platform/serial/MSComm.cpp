/*
 * Drives one serial port by handle and turns line changes into OnComm calls. SetPortOpen opens the
 * port, applies the mode built by ModeFor and starts a watcher; the watcher calls Post on its own
 * thread, Post queues on Context_, and Deliver runs in the thread Context_ lives in. Generation_
 * ties each queued event to the opening it came from. The set behind Exists is shared by the
 * controls and guarded by one lock.
 */
#include "platform/serial/MSComm.h"

#include <mutex>
#include <set>
#include <vector>

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace {

std::mutex& LiveLock() {
    static std::mutex Lock;
    return Lock;
}

// Being made inside the first control's constructor, the set and its lock also outlive a control
// with static storage.
std::set<const MSComm*>& Live() {
    static std::set<const MSComm*> Controls;
    return Controls;
}

}  // namespace

MSComm::MSComm() : Context_(std::make_unique<QObject>()) {
    // Events go to the GUI thread even when the control is made elsewhere.
    if (auto* App = QCoreApplication::instance(); App != nullptr && Context_->thread() != App->thread())
        Context_->moveToThread(App->thread());
    std::lock_guard Guard(LiveLock());
    Live().insert(this);
}

MSComm::~MSComm() {
    {
        std::lock_guard Guard(LiveLock());
        Live().erase(this);
    }
    SetPortOpen(false);  // the watcher has stopped when this returns
    Context_.reset();    // drops deliveries still queued
}

bool MSComm::Exists(const MSComm* Control) {
    std::lock_guard Guard(LiveLock());
    return Live().count(Control) != 0;
}

bool MSComm::SetCommPort(int16_t Value) {
    if (PortOpen()) return false;
    CommPort_ = Value;
    return true;
}

bool MSComm::SetSettings(std::string_view Value) {
    const auto Format = plat::ParseSerialMode(Value);
    if (!Format) return false;
    Settings_ = std::string(Value);
    if (PortOpen()) plat::SetSerialMode(Handle_, ModeFor(*Format));
    return true;
}

void MSComm::SetDTREnable(bool Value) {
    DTREnable_ = Value;
    if (PortOpen()) plat::EscapeCommFunction(Handle_, Value ? plat::CommFunction::SETDTR : plat::CommFunction::CLRDTR);
}

void MSComm::SetRTSEnable(bool Value) {
    RTSEnable_ = Value;
    if (PortOpen()) plat::EscapeCommFunction(Handle_, Value ? plat::CommFunction::SETRTS : plat::CommFunction::CLRRTS);
}

bool MSComm::SetHandshaking(int16_t Value) {
    if (Value < comNone || Value > comRTSXOnXOff) return false;
    Handshaking_ = Value;
    return true;
}

bool MSComm::SetInputMode(int16_t Value) {
    if (Value != comInputModeText && Value != comInputModeBinary) return false;
    InputMode_ = Value;
    return true;
}

// Format brings speed, parity, data and stop bits; line levels and flow control come from the
// members. comRTSXOnXOff switches on both kinds of flow control.
plat::SerialMode MSComm::ModeFor(const plat::SerialMode& Format) const {
    plat::SerialMode Mode = Format;
    Mode.Dtr = DTREnable_;
    Mode.Rts = RTSEnable_;
    Mode.RtsCtsFlow = Handshaking_ == comRTS || Handshaking_ == comRTSXOnXOff;
    Mode.XonXoff = Handshaking_ == comXOnXoff || Handshaking_ == comRTSXOnXOff;
    return Mode;
}

bool MSComm::SetPortOpen(bool Open) {
    if (Open == PortOpen()) return true;
    // The first open makes this 1, the close 2, the next open 3, so an event still queued with 1
    // no longer matches in Deliver.
    ++Generation_;
    if (!Open) {
        const int32_t Handle = Handle_;
        Handle_ = 0;
        plat::CloseSerialPort(Handle);
        return true;
    }
    const auto Format = plat::ParseSerialMode(Settings_);
    plat::SerialError Error = plat::SerialError::None;
    const int32_t Handle = plat::OpenSerialPort("COM" + std::to_string(CommPort_), &Error);
    if (Handle <= 0) {
        LastError_ = Error;
        return false;
    }
    // Handle_ is not set yet, so a port that refuses the mode has to be closed here or its handle
    // would be lost.
    if (!Format || !plat::SetSerialMode(Handle, ModeFor(*Format))) {
        plat::CloseSerialPort(Handle);
        LastError_ = plat::SerialError::Failed;
        return false;
    }
    LastError_ = plat::SerialError::None;
    Handle_ = Handle;
    // Copied by value, so the watcher's thread does not read the member.
    const uint64_t Generation = Generation_;
    plat::WatchModemLines(Handle, [this, Generation](int32_t Old, int32_t New) {
        // The XOR keeps the lines that differ, rising or falling: CTS on before, CTS and DSR on
        // now, posts comEvDSR alone.
        const int32_t Changed = Old ^ New;
        if (Changed & plat::MS_CTS_ON) Post(comEvCTS, Generation);
        if (Changed & plat::MS_DSR_ON) Post(comEvDSR, Generation);
        if (Changed & plat::MS_RLSD_ON) Post(comEvCD, Generation);
        if (Changed & plat::MS_RING_ON) Post(comEvRing, Generation);
    });
    return true;
}

// Runs on the watcher's thread: only queues.
void MSComm::Post(int16_t Event, uint64_t Generation) {
    QMetaObject::invokeMethod(
        Context_.get(), [this, Event, Generation] { Deliver(Event, Generation); }, Qt::QueuedConnection);
}

void MSComm::Deliver(int16_t Event, uint64_t Generation) {
    // Checked per event: when a handler closes the port on the first of two queued events, the
    // second is dropped.
    if (Generation != Generation_ || !PortOpen()) return;
    CommEvent_ = Event;
    if (OnComm) OnComm();
}

std::string MSComm::Input() {
    std::string Text;
    if (!PortOpen()) return Text;
    std::vector<uint8_t> Buffer(256);
    for (;;) {
        // 600 waiting bytes may come as 256, 256 and 88; the loop ends when a read gives 0 or an
        // error.
        const int32_t Got = plat::ReadSerialPort(Handle_, Buffer);
        if (Got <= 0) break;
        Text.append(reinterpret_cast<const char*>(Buffer.data()), static_cast<size_t>(Got));
    }
    return Text;
}

int16_t MSComm::InBufferCount() const {
    if (!PortOpen()) return 0;
    const int32_t Count = plat::SerialBytesQueued(Handle_);
    // 40000 queued bytes are reported as 32767; the bare cast would give -25536.
    return static_cast<int16_t>(Count > INT16_MAX ? INT16_MAX : Count);
}
