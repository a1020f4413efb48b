/*
 * Holds the port properties that the line transports share and stores them as text in the section
 * named by RxNameValue. The setters change memory only. SaveSettings writes the values out, and
 * does so only once that name is set and the transport is initialised.
 */
#include "hardware/LinePortTransport.h"

#include "frame/core/Convert.h"
#include "platform/settings/Settings.h"

namespace {
constexpr const char* App = "OrvikSDR";
}  // namespace

LinePortTransport::LinePortTransport(const std::string& ClassName, uint8_t SDATA, uint8_t SCLCK, uint8_t IOUPD)
    : NameValue(ClassName) {
    // The setters keep each number within 0..7, so 9 would become 1. While this constructor runs,
    // virtual calls reach this class's setters and not an override in a derived class.
    LetSDATABitNo(SDATA);
    LetSCLCKBitNo(SCLCK);
    LetIOUPDBitNo(IOUPD);
}

LinePortTransport::Reply<> LinePortTransport::LetRxName(const std::string& Value) {
    RxNameValue = Value;
    return Member::Done();
}
LinePortTransport::Reply<> LinePortTransport::LetSDATABitNo(uint8_t Value) {
    SDATABit = Value & 7;
    return Member::Done();
}
LinePortTransport::Reply<> LinePortTransport::LetIOUPDBitNo(uint8_t Value) {
    IOUPDBit = Value & 7;
    return Member::Done();
}
LinePortTransport::Reply<> LinePortTransport::LetSCLCKBitNo(uint8_t Value) {
    SCLCKBit = Value & 7;
    return Member::Done();
}
LinePortTransport::Reply<> LinePortTransport::LetInverting(bool Value) {
    InvertingValue = Value;
    return Member::Done();
}
LinePortTransport::Reply<> LinePortTransport::LetPortState(uint8_t Value) {
    PortStateValue = Value;
    return Member::Done();
}
LinePortTransport::Reply<> LinePortTransport::LetWaitTime(double Seconds) {
    WaitTimeUs = Seconds * 1000000.0;
    return Member::Done();
}
LinePortTransport::Reply<> LinePortTransport::LetName(const std::string& Value) {
    NameValue = Value;
    return Member::Done();
}
LinePortTransport::Reply<> LinePortTransport::LetPortAddress(int32_t Value) {
    PortAddressValue = Value;
    return Member::Done();
}

LinePortTransport::Reply<> LinePortTransport::SaveSettings() {
    if (!StoresSettings()) return Member::Done();
    plat::SaveSetting(App, RxNameValue, "PortAddress", Str(PortAddressValue));
    // WaitTime() turns the held microseconds back into seconds, the unit LetWaitTime takes, so the
    // default of 5.0 is stored as five millionths of a second.
    plat::SaveSetting(App, RxNameValue, "ParallelWaitTime", Str(WaitTime().Value()));
    plat::SaveSetting(App, RxNameValue, "Inverting", BoolText(InvertingValue));
    plat::SaveSetting(App, RxNameValue, "IOUPDBitNo", Str(IOUPDBit));
    plat::SaveSetting(App, RxNameValue, "SDATABitNo", Str(SDATABit));
    plat::SaveSetting(App, RxNameValue, "SCLCKBitNo", Str(SCLCKBit));
    return Member::Done();
}
