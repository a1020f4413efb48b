#pragma once
// What the parallel-port and FTDI line transports share beyond the frame senders: the port
// properties, the line bit numbers and the settings they store. Each transport drives the
// lines, restores its settings and initialises its own way.
#include <cstdint>
#include <span>
#include <string>

#include "hardware/LineFrameSender.h"

class LinePortTransport : public LineFrameSender {
public:
    Reply<std::string> RxName() const override { return Member::Done(RxNameValue); }
    Reply<> LetRxName(const std::string& Value) override;
    // Bit numbers 0..7; a setter keeps the value AND 7.
    Reply<uint8_t> SDATABitNo() const override { return Member::Done(SDATABit); }
    Reply<> LetSDATABitNo(uint8_t Value) override;
    Reply<uint8_t> IOUPDBitNo() const override { return Member::Done(IOUPDBit); }
    Reply<> LetIOUPDBitNo(uint8_t Value) override;
    Reply<uint8_t> SCLCKBitNo() const override { return Member::Done(SCLCKBit); }
    Reply<> LetSCLCKBitNo(uint8_t Value) override;
    Reply<bool> Initialised() const override { return Member::Done(InitialisedValue); }
    Reply<bool> Inverting() const override { return Member::Done(InvertingValue); }
    Reply<> LetInverting(bool Value) override;
    // The port byte the line members change; setting it writes nothing by itself.
    Reply<uint8_t> PortState() const override { return Member::Done(PortStateValue); }
    Reply<> LetPortState(uint8_t Value) override;
    // Seconds; held in microseconds.
    Reply<double> WaitTime() const override { return Member::Done(WaitTimeUs / 1000000.0); }
    Reply<> LetWaitTime(double Seconds) override;
    // These ports have no encoder inputs: 0.
    Reply<int32_t> GetEncoderBits() override { return Member::Done(0); }
    Reply<int32_t> GetEncoderB1() override { return Member::Done(0); }
    Reply<int32_t> GetEncoderB0() override { return Member::Done(0); }
    Reply<std::string> Name() const override { return Member::Done(NameValue); }
    Reply<> LetName(const std::string& Value) override;
    Reply<int32_t> PortAddress() const override { return Member::Done(PortAddressValue); }
    Reply<> LetPortAddress(int32_t Value) override;
    Reply<int32_t> Send(uint8_t ByteToSend) override { return FrameSend(ByteToSend); }  // Out8, then 0
    // A strobed frame of NumBytes bytes of Buffer, each most (MSB) or least (LSB) significant
    // bit first. Before Initialise: 0, nothing sent; re-entered: -32767, nothing sent. A count
    // beyond the buffer fails and sends nothing.
    Reply<int32_t> SendSeqMSB(std::span<const uint8_t> Buffer, int32_t NumBytes) override {
        return SendSequence(Buffer, NumBytes, false);
    }
    Reply<int32_t> SendSeqLSB(std::span<const uint8_t> Buffer, int32_t NumBytes) override {
        return SendSequence(Buffer, NumBytes, true);
    }
    Reply<int32_t> ClosePort() override { return Member::Done(0); }
    Reply<int32_t> OpenPort(bool) override { return Member::Done(1); }  // nothing to open
    // PortAddress, ParallelWaitTime, Inverting and the line bit numbers in section RxName,
    // once initialised.
    Reply<> SaveSettings() override;
    Reply<> Out8(uint8_t Data) override { return FrameOut8(Data, false); }
    Reply<> Out8LSB(uint8_t Data) override { return FrameOut8(Data, true); }
    Reply<> Out16(int32_t Data) override { return FrameOut16(Data); }

protected:
    LinePortTransport(const std::string& ClassName, uint8_t SDATA, uint8_t SCLCK, uint8_t IOUPD);

    const std::string& ObjectName() const { return NameValue; }
    // Whether SaveSettings writes anything.
    bool StoresSettings() const { return !RxNameValue.empty() && InitialisedValue; }
    const std::string& Section() const { return RxNameValue; }

    std::string NameValue;
    std::string RxNameValue;
    uint8_t SDATABit = 0, SCLCKBit = 0, IOUPDBit = 0;
    bool InvertingValue = false;
    uint8_t PortStateValue = 0;
    double WaitTimeUs = 5.0;
    int32_t PortAddressValue = 888;
    bool InitialisedValue = false;
};
