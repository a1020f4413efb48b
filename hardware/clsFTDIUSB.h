#pragma once
// The FTDI line transport for any adapter named by USB_Device_Name (the Fenwa receivers'
// FT245R): data, clock and I/O update on pins 1, 2 and 0, every pin an output. PortState
// carries the band-selection pins: it is ORed into every byte written, and a change of it is
// written at once as a short burst. The AD9834 oscillator builds its own byte streams and
// sends them through UpdateDeviceEX, which leaves the adapter open for the next one unless
// CloseUSBPortAlways.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "hardware/FTDILineTransport.h"

class clsFTDIUSB : public FTDILineTransport {
public:
    clsFTDIUSB();
    // Saves the settings and closes the adapter (the close is made, and reported when it
    // fails, even with none open).
    ~clsFTDIUSB() override;

    Reply<std::string> USB_Device_Name() const override { return Member::Done(USBDeviceName); }
    Reply<> LetUSB_Device_Name(const std::string& Value) override;
    Reply<bool> CloseUSBPortAlways() const override { return Member::Done(CloseAlways); }
    Reply<> LetCloseUSBPortAlways(bool Value) override;
    // A new value is written at once: 15 images of PortState OR the last byte written. The
    // present value writes nothing.
    Reply<> LetPortState(uint8_t Value) override;
    // The receiver pins of PortState (all but the three lines) are ORed into the pending
    // images, which are written in one transfer on the adapter (opened unless UpdateDeviceEX
    // left it open) and dropped; the adapter is closed afterwards. The failing step's status.
    Reply<int32_t> UpdateDevice() override;
    // Writes Buffer[0 .. NumBytes-1] with PortState ORed in, in one transfer; the pending
    // images are not touched. Failed, sending nothing, for a count outside the buffer or
    // below 1. The failing step's status, 0 on success.
    Reply<int32_t> UpdateDeviceEX(std::span<const uint8_t> Buffer, int32_t NumBytes) override;
    // Adds "CloseUSBPortAlways" to the keys of the line transports.
    Reply<> SaveSettings() override;
    Reply<> RestoreSettings() override;

private:
    std::string USBDeviceName;
    bool CloseAlways = false;
    uint8_t LastWritten = 0;  // the final byte of the last successful UpdateDeviceEX
    std::array<uint8_t, 17> Burst{};
};
