/*
 * Wraps the FTDI driver calls for one adapter. The open calls fill Handle, the other operations
 * pass it to the driver, and closing sets it back to 0. Each operation of the class ends in
 * Finish, which stores the status, reports a failure and returns the status to the caller. A
 * failed open also goes to the user through DeviceNotice. The modD2XX routines keep a separate
 * handle and only return the status, without storing or logging it.
 */
#include "hardware/clsD2XX.h"

#include <algorithm>
#include <limits>

#include "frame/frmLog.h"
#include "hardware/DeviceNotice.h"
#include "platform/ftdi/Ftdi.h"

namespace {

// The driver takes the description as a zero-terminated text: it ends at the first NUL.
std::string DriverText(const std::string& Text) { return std::string(Text.c_str()); }

}  // namespace

clsD2XX::~clsD2XX() {
    // Without this test an object that never opened a device would store status 1 and, with
    // reporting on, log an invalid-handle line as it goes away.
    if (Handle != 0) Close_USB_Device();
}

// The texts bring their own leading separator, since the report appends them directly to the
// context. TellNotOpened uses them too, after the status number, so a code without a text still
// shows its number there.
std::string_view clsD2XX::StatusText(int32_t Status) {
    switch (Status) {
        case 1: return " - Invalid handle...";
        case 2: return " - Device not found...";
        case 3: return " - Device not opened...";
        case 4: return " - General IO error...";
        case 5: return "- Insufficient resources...";
        case 6: return " - Invalid parameter...";
        case 7: return " - Invalid baud rate...";
        case 8: return " Device not opened for erase...";
        case 9: return " Device not opened for write...";
        case 10: return " - Failed to write...";
        case 11: return " - EEPROM read failed...";
        case 12: return " - EEPROM write failed...";
        case 13: return " - EEPROM erase failed...";
        case 14: return " - EEPROM not present...";
        case 15: return " - EEPROM not programmed...";
        case 16: return " - Invalid arguments...";
        case 18: return " - Other error ...';";
        default: return "";
    }
}

// Status 0 is success and leaves no line. For status 4 from a write, the line is Name, then
// ".FT_Error_Report FT_Write", then " - General IO error...".
void clsD2XX::FT_Error_Report(std::string_view Context, int32_t Status) const {
    if (!FT_Enable_Error_Report || Status == 0) return;
    std::string Line = Name;
    Line += ".FT_Error_Report ";
    Line += Context;
    Line += StatusText(Status);
    frmLog::AddLog(Line);
}

// The status is stored before the report and whether or not reporting is on, so FT_IO_Status gives
// the result of the latest operation even when nothing is logged.
int32_t clsD2XX::Finish(std::string_view Context, int32_t Status) {
    IOStatus = Status;
    FT_Error_Report(Context, Status);
    return Status;
}

int32_t clsD2XX::Open_USB_Device_By_Device_Description(const std::string& Description) {
    Handle = 0;
    plat::FT_HANDLE Opened = 0;
    const int32_t Status = plat::FT_OpenEx(DriverText(Description), plat::FT_OPEN_BY_DESCRIPTION, Opened);
    // The driver fills a local variable, and Handle takes it over only on success, so a failed
    // open cannot leave a stray value that later calls would use.
    if (Status == 0) Handle = Opened;
    else TellNotOpened("the FTDI USB adapter \"" + DriverText(Description) + "\"", Status);
    return Finish("Open_USB_Device_By_Device_Description. Device=" + Description, Status);
}

int32_t clsD2XX::Open_USB_Device() {
    plat::FT_HANDLE Opened = 0;
    const int32_t Status = plat::FT_Open(0, Opened);
    Handle = Status == 0 ? Opened : 0;
    if (Status != 0) TellNotOpened("the FTDI USB adapter", Status);
    return Finish("FT_Open ", Status);
}

// Tells apart the two causes a user can act on, adapter missing and adapter busy or forbidden;
// other codes are given by number and text. This does not depend on FT_Enable_Error_Report, which
// governs the trace log only.
void clsD2XX::TellNotOpened(const std::string& Device, int32_t Status) {
    std::string Why;
    if (Status == plat::FT_DEVICE_NOT_FOUND)
        Why = "no such adapter is plugged in";
    else if (Status == plat::FT_DEVICE_NOT_OPENED)
        Why = "it is there but will not open: another program holds it, or the user may not use its USB device "
              "(a udev rule gives that right)";
    else
        Why = "the driver answers status " + std::to_string(Status) + std::string(StatusText(Status));
    DeviceNotice::TellUnusable(Device, Why);
}

int32_t clsD2XX::Close_USB_Device() {
    // Handle 0 is refused by every driver; answering it here keeps a transport released with
    // nothing open (as at exit) from starting a driver backend only to be told so.
    const int32_t Status = Handle == 0 ? plat::FT_INVALID_HANDLE : plat::FT_Close(Handle);
    // Cleared even when the driver refuses the close, so the destructor does not try the same
    // handle again.
    Handle = 0;
    return Finish("FT_Close", Status);
}

int32_t clsD2XX::Set_USB_Device_BitMode(uint8_t Mask, uint8_t Mode) {
    return Finish("FT_SetBitMode ", plat::FT_SetBitMode(Handle, Mask, Mode));
}

int32_t clsD2XX::Get_USB_Device_BitMode(uint8_t& Pins) {
    const int32_t Status = plat::FT_GetBitMode(Handle, Pins);
    // A failed call may have left something in Pins; 0 gives the caller a defined value, but only
    // the status tells it from eight low pins.
    if (Status != 0) Pins = 0;
    return Finish("FT_GetBitMode ", Status);
}

int32_t clsD2XX::Set_USB_Device_BaudRate(int32_t Baud) {
    FT_Current_Baud = Baud;
    return Finish("FT_SetBaudRate  ", plat::FT_SetBaudRate(Handle, Baud));
}

int32_t clsD2XX::Write_USB_Device_Buffer(std::span<const uint8_t> Buffer, int32_t NumBytes) {
    constexpr std::string_view Context = "FT_Write  ";
    // The count must be checked before Buffer.first, whose behaviour is undefined for a count
    // beyond the span. A count of 5 with a 4-byte buffer returns 6 here; a count of 0 passes and
    // reaches the driver.
    if (NumBytes < 0 || static_cast<size_t>(NumBytes) > Buffer.size()) return Finish(Context, plat::FT_INVALID_PARAMETER);
    uint32_t Written = 0;
    int32_t Status = plat::FT_Write(Handle, Buffer.first(static_cast<size_t>(NumBytes)), Written);
    // The driver may call a write successful that took only part of the frame; the rest of
    // the frame is lost, so it counts as failed.
    if (Status == 0 && Written < static_cast<uint32_t>(NumBytes)) {
        frmLog::AddLog(Name + ".Write_USB_Device_Buffer wrote " + std::to_string(Written) + " of " +
                       std::to_string(NumBytes) + " bytes");
        // Replaced before Finish, so the stored status, the report and the return value all show
        // the failure. With 3 of 5 bytes taken, the driver's 0 becomes 4.
        Status = plat::FT_IO_ERROR;
    }
    return Finish(Context, Status);
}

int32_t clsD2XX::Get_USB_Device_Queue_Status(int32_t& NumBytes) {
    uint32_t Queued = 0;
    const int32_t Status = plat::FT_GetQueueStatus(Handle, Queued);
    // Capped because a count above 2147483647 would turn negative in the signed result.
    NumBytes = static_cast<int32_t>(std::min<uint32_t>(Queued, std::numeric_limits<int32_t>::max()));
    return Finish("FT_GetQueueStatus  ", Status);
}

int32_t clsD2XX::Read_USB_Device(std::span<uint8_t> Buffer, int32_t NumBytesToRead, int32_t& NumBytesRead) {
    constexpr std::string_view Context = "FT_Read  ";
    // Set before the count check, so a refused call also reports 0 bytes read.
    NumBytesRead = 0;
    if (NumBytesToRead < 0 || static_cast<size_t>(NumBytesToRead) > Buffer.size())
        return Finish(Context, plat::FT_INVALID_PARAMETER);
    uint32_t Read = 0;
    const int32_t Status = plat::FT_Read(Handle, Buffer.first(static_cast<size_t>(NumBytesToRead)), Read);
    // May be less than NumBytesToRead with status 0; unlike a short write, a short read is not
    // turned into an error, so callers must go by this count.
    NumBytesRead = static_cast<int32_t>(Read);
    return Finish(Context, Status);
}

int32_t clsD2XX::Cycle_Port_USB_Device() { return Finish("FT_Cycleport  ", plat::FT_CyclePort(Handle)); }

namespace modD2XX {

namespace {
// Independent of the Handle in any clsD2XX object: opening or closing one does not change the
// other.
uint32_t Handle = 0;
}

uint32_t DeviceHandle() { return Handle; }

int32_t OpenByDescription(const std::string& Description) {
    Handle = 0;
    plat::FT_HANDLE Opened = 0;
    const int32_t Status = plat::FT_OpenEx(DriverText(Description), plat::FT_OPEN_BY_DESCRIPTION, Opened);
    if (Status == 0) Handle = Opened;
    return Status;
}

int32_t CloseDevice() {
    // Handle 0 is passed on to the driver here, whereas clsD2XX answers that case itself.
    const int32_t Status = plat::FT_Close(Handle);
    Handle = 0;
    return Status;
}

int32_t GetPinState(uint8_t& Pins) {
    const int32_t Status = plat::FT_GetBitMode(Handle, Pins);
    // As in clsD2XX, a failed read gives 0 rather than whatever the driver left.
    if (Status != 0) Pins = 0;
    return Status;
}

}  // namespace modD2XX
