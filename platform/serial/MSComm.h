#pragma once
// The serial communications control of the main window: a port opened by number with a
// settings text, line-change events raised through OnComm, and the received bytes. It works
// through SerialPort.h, so the simulated ports serve it too, and its CommID is a handle that
// the SerialPort.h calls accept.
//
// Line changes are seen on a watcher thread and delivered on the thread that made the
// control (the GUI thread) through its event queue: OnComm runs there, one event at a time,
// with CommEvent telling which line changed. Events only arrive while the port is open;
// one still queued when the port closes is dropped.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/serial/SerialPort.h"

class QObject;

class MSComm {
public:
    // CommEvent values.
    static constexpr int16_t comEvReceive = 2;
    static constexpr int16_t comEvCTS = 3;
    static constexpr int16_t comEvDSR = 4;
    static constexpr int16_t comEvCD = 5;
    static constexpr int16_t comEvRing = 6;
    // Handshaking values.
    static constexpr int16_t comNone = 0, comXOnXoff = 1, comRTS = 2, comRTSXOnXOff = 3;
    // InputMode values.
    static constexpr int16_t comInputModeText = 0, comInputModeBinary = 1;

    MSComm();
    ~MSComm();
    MSComm(const MSComm&) = delete;
    MSComm& operator=(const MSComm&) = delete;

    // True while Control is a live control: lets a holder of a plain pointer check before use.
    static bool Exists(const MSComm* Control);

    // Port number n of "COMn"; 1 at creation. Refused (false) while the port is open.
    int16_t CommPort() const { return CommPort_; }
    bool SetCommPort(int16_t Value);
    // "baud,parity,data,stop", e.g. "9600,n,8,1" (the default). A text ParseSerialMode
    // refuses is refused; an open port takes the new format at once.
    const std::string& Settings() const { return Settings_; }
    bool SetSettings(std::string_view Value);
    // DTR and RTS levels while open (both false at creation); applied at once when open.
    bool DTREnable() const { return DTREnable_; }
    void SetDTREnable(bool Value);
    bool RTSEnable() const { return RTSEnable_; }
    void SetRTSEnable(bool Value);
    // comNone .. comRTSXOnXOff; others refused. Applied at the next open.
    int16_t Handshaking() const { return Handshaking_; }
    bool SetHandshaking(int16_t Value);
    // Kept for the program's settings; end-of-file characters are never treated specially.
    bool EOFEnable() const { return EOFEnable_; }
    void SetEOFEnable(bool Value) { EOFEnable_ = Value; }
    // comInputModeText or comInputModeBinary; others refused. Input returns the bytes as
    // they came either way.
    int16_t InputMode() const { return InputMode_; }
    bool SetInputMode(int16_t Value);

    bool PortOpen() const { return Handle_ > 0; }
    // True opens "COM" & CommPort with Settings, DTREnable, RTSEnable and Handshaking, and
    // starts the line events; false closes. False when the port could not be opened (see
    // LastError); it then stays closed. Opening an open port, or closing a closed one, is
    // accepted and changes nothing.
    bool SetPortOpen(bool Open);
    // Why the last open failed.
    plat::SerialError LastError() const { return LastError_; }

    // The handle of the open port (SerialPort.h); 0 when closed.
    int32_t CommID() const { return Handle_; }
    // The event being delivered, or the last one delivered; 0 before any.
    int16_t CommEvent() const { return CommEvent_; }
    // Takes every byte received so far ("" when closed or nothing came).
    std::string Input();
    int16_t InBufferCount() const;

    // The communication event, on the GUI thread. The handler must not destroy the control.
    std::function<void()> OnComm;

private:
    void Post(int16_t Event, uint64_t Generation);
    void Deliver(int16_t Event, uint64_t Generation);
    plat::SerialMode ModeFor(const plat::SerialMode& Format) const;

    int16_t CommPort_ = 1;
    std::string Settings_ = "9600,n,8,1";
    bool DTREnable_ = false;
    bool RTSEnable_ = false;
    int16_t Handshaking_ = comNone;
    bool EOFEnable_ = false;
    int16_t InputMode_ = comInputModeText;
    int32_t Handle_ = 0;
    int16_t CommEvent_ = 0;
    plat::SerialError LastError_ = plat::SerialError::None;
    // Bumped at every open and close, so an event queued for an earlier opening is dropped.
    uint64_t Generation_ = 0;
    // Owns the queued deliveries: destroying it drops those still waiting.
    std::unique_ptr<QObject> Context_;
};
