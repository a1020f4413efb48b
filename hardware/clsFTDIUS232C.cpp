/*
 * Writes queued line images through the transport's own D2XX object, and reads the encoder pins
 * through the separate modD2XX handle. UpdateDevice leaves its adapter open after success, which
 * the read and queue status calls depend on.
 */
#include "hardware/clsFTDIUS232C.h"

namespace {
constexpr const char* Description = "US232C";
constexpr uint8_t OutputMask = 0x15;  // pins 0, 2, 4; pins 3 and 5 carry the encoder
}  // namespace

clsFTDIUS232C::clsFTDIUS232C() : FTDILineTransport({"clsFTDIUS232C", 2, 0, 4, 65537}) {}

clsFTDIUS232C::~clsFTDIUS232C() { SaveSettings(); }

clsFTDIUS232C::Reply<> clsFTDIUS232C::LetFT_Error_Report(bool Value) {
    D2XX.FT_Enable_Error_Report = Value;
    return Member::Done();
}

clsFTDIUS232C::Reply<int32_t> clsFTDIUS232C::Read_USB_Device(std::span<uint8_t> Buffer, int32_t NumBytesToRead,
                                                             int32_t& NumBytesRead) {
    return Member::Done(D2XX.Read_USB_Device(Buffer, NumBytesToRead, NumBytesRead));
}

clsFTDIUS232C::Reply<int32_t> clsFTDIUS232C::Get_USB_Device_Queue_Status(int32_t& NumBytes) {
    return Member::Done(D2XX.Get_USB_Device_Queue_Status(NumBytes));
}

clsFTDIUS232C::Reply<int32_t> clsFTDIUS232C::GetEncoderBits() {
    uint8_t Pins = 0;
    int32_t Status = modD2XX::OpenByDescription(Description);
    if (Status == 0) Status = modD2XX::GetPinState(Pins);
    // Runs after a failed open or read as well, so the handle is not left open between polls.
    modD2XX::CloseDevice();
    // The pin byte is returned unmasked, so the caller picks out bits 3 and 5: both high and the
    // rest low gives 40.
    return Member::Done(Status == 0 ? int32_t{Pins} : 0);
}

clsFTDIUS232C::Reply<int32_t> clsFTDIUS232C::ClosePort() {
    modD2XX::CloseDevice();
    return Member::Done(0);
}

clsFTDIUS232C::Reply<int32_t> clsFTDIUS232C::UpdateDevice() {
    int32_t Status = OpenForBitBang(Description, OutputMask);
    if (Status == 0) {
        Status = WritePending();
        if (Status != 0) D2XX.Close_USB_Device();
    }
    Images.Clear();
    return Member::Done(Status);
}
