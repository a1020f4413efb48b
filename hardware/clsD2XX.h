#pragma once
// The FTDI driver wrapper. Each FTDI transport owns one clsD2XX: it holds one adapter handle,
// keeps the status of the last driver call and, with reporting on, writes every failed call
// to the trace log as Name + ".FT_Error_Report " + the call's context + the status text.
// Every operation returns the driver status (0 = success) and stores it in FT_IO_Status.
// Nothing is shown to the user. GUI thread only.
//
// modD2XX, below, is the one program-wide handle through which the US232C transport reads
// its adapter's pins for the shaft encoder; its routines write no report.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class clsD2XX {
public:
    clsD2XX() = default;
    clsD2XX(const clsD2XX&) = delete;
    clsD2XX& operator=(const clsD2XX&) = delete;
    // Closes the device when one is open; with none open no driver call is made.
    ~clsD2XX();

    std::string Name;  // prefix of every report line
    int32_t EventMask = 0;
    int32_t FT_Current_Baud = 9600;  // the last rate requested, refused or not
    bool FT_Enable_Error_Report = false;

    // Thread and event members that no operation uses.
    int32_t hThread() const { return 0; }
    int32_t hThreadID() const { return 0; }
    int32_t hEvent() const { return 0; }
    int32_t lngHandle() const { return 0; }

    uint32_t FT_Handle() const { return Handle; }  // 0: no device open
    int32_t FT_IO_Status() const { return IOStatus; }

    // Opens the adapter whose USB product description is Description; FT_Handle stays 0 on
    // failure.
    int32_t Open_USB_Device_By_Device_Description(const std::string& Description);
    // Opens the first adapter the driver lists.
    int32_t Open_USB_Device();
    // FT_Handle is 0 afterwards whatever the status (handle 0 answers 1, invalid handle).
    int32_t Close_USB_Device();
    // Mask: 1 for every output pin; Mode 1: asynchronous bit-bang.
    int32_t Set_USB_Device_BitMode(uint8_t Mask, uint8_t Mode);
    // The instantaneous levels of the eight data pins; 0 when the call fails.
    int32_t Get_USB_Device_BitMode(uint8_t& Pins);
    int32_t Set_USB_Device_BaudRate(int32_t Baud);
    // Writes Buffer[0 .. NumBytes-1]. A write the driver calls successful but that took fewer
    // bytes lost part of a frame: it answers 4 (general I/O error) and leaves a trace line
    // with the counts. A count outside the buffer answers 6 (invalid parameter) unsent.
    int32_t Write_USB_Device_Buffer(std::span<const uint8_t> Buffer, int32_t NumBytes);
    int32_t Get_USB_Device_Queue_Status(int32_t& NumBytes);
    // Reads up to NumBytesToRead bytes into Buffer from index 0; a count outside the buffer
    // answers 6 (invalid parameter) and reads nothing.
    int32_t Read_USB_Device(std::span<uint8_t> Buffer, int32_t NumBytesToRead, int32_t& NumBytesRead);
    int32_t Cycle_Port_USB_Device();

    // The text a report line ends with for Status (empty for 17 and for unknown codes).
    static std::string_view StatusText(int32_t Status);

private:
    int32_t Finish(std::string_view Context, int32_t Status);
    // An adapter that would not open: the user is told once per run (DeviceNotice).
    static void TellNotOpened(const std::string& Device, int32_t Status);
    void FT_Error_Report(std::string_view Context, int32_t Status) const;

    uint32_t Handle = 0;
    int32_t IOStatus = 0;
};

namespace modD2XX {

// The program-wide handle; 0 when no device is open through it.
uint32_t DeviceHandle();
// Sets the handle to 0, then opens the adapter of that description into it.
int32_t OpenByDescription(const std::string& Description);
// Closes the handle; it is 0 afterwards whatever the status.
int32_t CloseDevice();
// The instantaneous pin levels of the device open through the handle; 0 when the call fails.
int32_t GetPinState(uint8_t& Pins);

}  // namespace modD2XX
