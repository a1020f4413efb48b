#pragma once
// Serial ports by their "COMn" names, reached through numbered handles the way the program's
// transport keeps them (a 32-bit handle, 0 when closed). A port is opened exclusively, its
// control lines are switched one call at a time and its modem-status lines are read or
// watched. Every call on handle 0 or on a closed handle fails and changes nothing.
//
// Port names: "COMn" (n = 1..256, no sign, blanks or leading zeros; "com" in any case) stands
// for /dev/ttyS(n-1), unless section "SerialPorts" of the settings holds a key "COMn" naming
// another device under /dev (e.g. COM3=/dev/ttyUSB0). Nothing else is ever opened: no raw
// path, no path built from anything but this table and that setting.
//
// Backends: termios/ioctl on the real device, or a simulated port (SerialSim.h) when the
// environment variable ORVIKSDR_SIMULATE (a comma list) or the setting "Devices" of section
// "Simulation" names "serial". The choice is made at every open.
//
// The handle table is locked: open, mode, line, status and close calls may come from any
// thread (the GUI thread, or a plug-in's tuning thread), one thread per handle at a time; a
// watcher's callback runs on another thread (see WatchModemLines).
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace plat {

// Modem-status bits, as the program tests them.
inline constexpr int32_t MS_CTS_ON = 16;
inline constexpr int32_t MS_DSR_ON = 32;
inline constexpr int32_t MS_RING_ON = 64;
inline constexpr int32_t MS_RLSD_ON = 128;  // carrier detect

// The line switches of the program's serial transports.
enum class CommFunction { SETDTR, CLRDTR, SETRTS, CLRRTS, SETBREAK, CLRBREAK };

enum class SerialError {
    None,
    BadName,       // not "COMn" with n in 1..256
    BadMapping,    // the settings name a device outside /dev
    NoSuchPort,    // no such device
    Busy,          // open elsewhere (in this program or another)
    AccessDenied,  // no permission
    NotATerminal,  // the device is no serial port
    Failed,        // any other failure of the system
};

// Line format and flow control; the port always runs in binary (raw) mode.
struct SerialMode {
    int32_t BaudRate = 9600;
    char Parity = 'N';  // N, E, O, M or S
    int DataBits = 8;   // 5..8
    int StopBits = 1;   // 1 or 2
    bool Dtr = false;   // line levels applied with the mode
    bool Rts = false;
    bool RtsCtsFlow = false;
    bool XonXoff = false;
};

// "9600,N,8,1": baud, parity, data bits, stop bits (any letter case, blanks around the parts
// allowed). nullopt for anything else, a baud rate the system has no speed for included.
std::optional<SerialMode> ParseSerialMode(std::string_view Text);

// The device a port name stands for (see above); nullopt with the reason in Error.
std::optional<std::string> SerialDevicePath(std::string_view PortName, SerialError* Error = nullptr);

// True when "serial" is among the simulated devices.
bool SerialSimulationRequested();

// Opens PortName exclusively for reading and writing: a handle > 0, or 0 with the reason in
// Error. The line format is the system's until SetSerialMode.
int32_t OpenSerialPort(std::string_view PortName, SerialError* Error = nullptr);

// Applies Mode (raw binary, the format, flow control), then the DTR and RTS levels it names;
// a device that cannot switch its lines (a pseudo-terminal) still takes the format.
bool SetSerialMode(int32_t Handle, const SerialMode& Mode);

bool EscapeCommFunction(int32_t Handle, CommFunction Function);

// The modem-status word (MS_CTS_ON | MS_DSR_ON | MS_RING_ON | MS_RLSD_ON); false when the
// port is not open or cannot tell.
bool GetCommModemStatus(int32_t Handle, int32_t& Status);

// Takes up to Buffer.size() received bytes without waiting: the count, or -1 on failure.
int32_t ReadSerialPort(int32_t Handle, std::span<uint8_t> Buffer);
// Bytes waiting in the receive buffer; 0 on failure.
int32_t SerialBytesQueued(int32_t Handle);

// Calls Changed(OldStatus, NewStatus) on a thread of its own whenever CTS, DSR, RING or
// carrier detect change, until Changed is replaced, an empty function is given or the port
// closes; no call is running or follows once this or CloseSerialPort has returned.
// False when the port is not open.
using ModemChangeFunction = std::function<void(int32_t OldStatus, int32_t NewStatus)>;
bool WatchModemLines(int32_t Handle, ModemChangeFunction Changed);

// Stops a watcher and closes the port; the handle is never valid again. False when the
// handle is not open.
bool CloseSerialPort(int32_t Handle);

// Text for a trace line or a message.
std::string_view SerialErrorText(SerialError Error);

}  // namespace plat
