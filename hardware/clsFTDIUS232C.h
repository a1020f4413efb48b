#pragma once
// The FTDI line transport of the US232C adapter: data, clock and I/O update on pins 2, 0 and
// 4 (the only outputs), a shaft encoder on input pins 3 and 5. The adapter is opened by the
// first UpdateDevice and stays open until a write fails or the object goes.
#include <cstdint>
#include <span>

#include "hardware/FTDILineTransport.h"

class clsFTDIUS232C : public FTDILineTransport {
public:
    clsFTDIUS232C();
    // Saves the settings; the owned driver object closes the adapter.
    ~clsFTDIUS232C() override;

    // The report switch of the transport's driver object.
    Reply<bool> FT_Error_Report() const override { return Member::Done(D2XX.FT_Enable_Error_Report); }
    Reply<> LetFT_Error_Report(bool Value) override;
    // Driver calls on the adapter a successful UpdateDevice left open (status 1 without one).
    Reply<int32_t> Read_USB_Device(std::span<uint8_t> Buffer, int32_t NumBytesToRead,
                                   int32_t& NumBytesRead) override;
    Reply<int32_t> Get_USB_Device_Queue_Status(int32_t& NumBytes) override;
    // The adapter's pin levels read through the program-wide handle (open, read, close);
    // 0 when either call fails.
    Reply<int32_t> GetEncoderBits() override;
    // Closes the program-wide handle; the transport's own adapter stays open.
    Reply<int32_t> ClosePort() override;
    // Opens the adapter when needed, writes the pending pin images in one transfer and drops
    // them whatever happened; a failed step closes the adapter. The failing step's status.
    Reply<int32_t> UpdateDevice() override;
};
