/*
 * Sends queued line images to the adapter in a single open, write and close, and builds the
 * receiver's reset pulse from the same kind of images. Both the pulse and the mode pin start from
 * PortStateValue, so the other pins keep their levels.
 */
#include "hardware/clsFTDIDRB30.h"

namespace {
constexpr const char* Description = "DRB USB ADP";
constexpr uint8_t ResetPin = 0x08;
constexpr uint8_t HighIPPin = 0x10;
}  // namespace

clsFTDIDRB30::clsFTDIDRB30() : FTDILineTransport({"clsFTDIDRB30", 1, 2, 0, 65537}) {}

clsFTDIDRB30::~clsFTDIDRB30() { SaveSettings(); }

clsFTDIDRB30::Reply<> clsFTDIDRB30::LetHighIPMode(bool Mode) {
    HighIPModeValue = Mode;
    if (Mode)
        PortStateValue &= static_cast<uint8_t>(~HighIPPin);
    else
        PortStateValue |= HighIPPin;
    return Member::Done();
}

clsFTDIDRB30::Reply<int32_t> clsFTDIDRB30::ResetDevice() {
    Images.Clear();
    const std::string& Owner = ObjectName();
    // With PortStateValue 0x10, Low is 0x10 and High is 0x18.
    const auto Low = static_cast<uint8_t>(PortStateValue & ~ResetPin);
    const auto High = static_cast<uint8_t>(PortStateValue | ResetPin);
    for (int I = 0; I < 100; ++I) Images.Append(Low, Owner);
    for (int I = 0; I < 1001; ++I) Images.Append(High, Owner);
    for (int I = 0; I < 100; ++I) Images.Append(Low, Owner);
    UpdateDevice();
    return Member::Done(0);
}

clsFTDIDRB30::Reply<int32_t> clsFTDIDRB30::UpdateDevice() {
    int32_t Status = OpenForBitBang(Description, 0xFF);
    if (Status == 0) {
        Status = WritePending();
        D2XX.Close_USB_Device();
    }
    // Outside the branch, so a failed open also empties the queue.
    Images.Clear();
    return Member::Done(Status);
}
