#pragma once
// Shared bodies of the transport classes whose hardware operations are not written yet: each
// member their class offers keeps the value it is given and sends nothing to any device. A
// class derives from the base that matches the members it offers and adds its own, so a call
// by member name already finds or misses a member as it will later.
// Header only and free of Qt.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "hardware/clsOscillator.h"
#include "hardware/clsTransport.h"

// The members every transport offers.
class TransportStandIn : public clsDDSInterface {
public:
    Reply<std::string> RxName() const override { return Member::Done(RxNameValue); }
    Reply<> LetRxName(const std::string& Value) override { RxNameValue = Value; return Member::Done(); }
    Reply<bool> Initialised() const override { return Member::Done(InitialisedValue); }
    Reply<double> WaitTime() const override { return Member::Done(WaitTimeValue); }
    Reply<> LetWaitTime(double Value) override { WaitTimeValue = Value; return Member::Done(); }
    Reply<std::string> Name() const override { return Member::Done(NameValue); }
    Reply<> LetName(const std::string& Value) override { NameValue = Value; return Member::Done(); }
    Reply<int32_t> ClosePort() override { return Member::Done(0); }
    Reply<int32_t> OpenPort(bool) override { return Member::Done(0); }
    Reply<int32_t> Initialise() override { InitialisedValue = true; return Member::Done(0); }
    Reply<> SaveSettings() override { return Member::Done(); }
    Reply<> RestoreSettings() override { return Member::Done(); }
    Reply<int32_t> ResetDevice() override { return Member::Done(0); }
    Reply<int32_t> UpdateDevice() override { return Member::Done(0); }

protected:
    TransportStandIn(std::string ClassName, double WaitTimeSeconds)
        : NameValue(std::move(ClassName)), WaitTimeValue(WaitTimeSeconds) {}

    std::string RxNameValue;
    bool InitialisedValue = false;
    std::string NameValue;
    double WaitTimeValue = 0;  // s
};

// Adds the line and frame members of the serial, parallel and FTDI line transports.
class LineTransportStandIn : public TransportStandIn {
public:
    Reply<int32_t> GetEncoderBits() override { return Member::Done(0); }
    Reply<int32_t> GetEncoderB1() override { return Member::Done(0); }
    Reply<int32_t> GetEncoderB0() override { return Member::Done(0); }
    Reply<int32_t> Send(uint8_t) override { return Member::Done(0); }
    Reply<int32_t> SendSeqMSB(std::span<const uint8_t>, int32_t) override { return Member::Done(0); }
    Reply<> Out8(uint8_t) override { return Member::Done(); }
    Reply<> Out16(int32_t) override { return Member::Done(); }
    Reply<> IOUPD(int32_t) override { return Member::Done(); }
    Reply<> SCLCK(int32_t) override { return Member::Done(); }
    Reply<> sData(int32_t) override { return Member::Done(); }

protected:
    using TransportStandIn::TransportStandIn;
};

// Adds what the parallel and FTDI bit-bang transports share: the LSB-first frames, the port
// byte with its line bits, inversion and the port address.
class BitBangTransportStandIn : public LineTransportStandIn {
public:
    Reply<int32_t> OpenPort(bool) override { return Member::Done(1); }  // these ports need no opening
    Reply<int32_t> SendSeqLSB(std::span<const uint8_t>, int32_t) override { return Member::Done(0); }
    Reply<> Out8LSB(uint8_t) override { return Member::Done(); }
    Reply<bool> Inverting() const override { return Member::Done(InvertingValue); }
    Reply<> LetInverting(bool Value) override { InvertingValue = Value; return Member::Done(); }
    Reply<int32_t> PortAddress() const override { return Member::Done(PortAddressValue); }
    Reply<> LetPortAddress(int32_t Value) override { PortAddressValue = Value; return Member::Done(); }
    Reply<uint8_t> PortState() const override { return Member::Done(PortStateValue); }
    Reply<> LetPortState(uint8_t Value) override { PortStateValue = Value; return Member::Done(); }
    Reply<uint8_t> SDATABitNo() const override { return Member::Done(SDATABitNoValue); }
    Reply<> LetSDATABitNo(uint8_t Value) override { SDATABitNoValue = Value; return Member::Done(); }
    Reply<uint8_t> IOUPDBitNo() const override { return Member::Done(IOUPDBitNoValue); }
    Reply<> LetIOUPDBitNo(uint8_t Value) override { IOUPDBitNoValue = Value; return Member::Done(); }
    Reply<uint8_t> SCLCKBitNo() const override { return Member::Done(SCLCKBitNoValue); }
    Reply<> LetSCLCKBitNo(uint8_t Value) override { SCLCKBitNoValue = Value; return Member::Done(); }

protected:
    BitBangTransportStandIn(std::string ClassName, uint8_t SDATABit, uint8_t SCLCKBit, uint8_t IOUPDBit)
        : LineTransportStandIn(std::move(ClassName), 5e-06),
          SDATABitNoValue(SDATABit), IOUPDBitNoValue(IOUPDBit), SCLCKBitNoValue(SCLCKBit) {}

    bool InvertingValue = false;
    int32_t PortAddressValue = 888;
    uint8_t PortStateValue = 0;
    uint8_t SDATABitNoValue, IOUPDBitNoValue, SCLCKBitNoValue;
};
