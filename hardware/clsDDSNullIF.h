#pragma once
// The transport of receivers with no chip to clock: crystal-controlled I/Q receivers, Hamlib
// rigs, plug-in receivers and every interface type without a transport of its own. It offers
// the port, line and frame members of the serial and parallel transports (not their I2C, line
// bit-number or FTDI members) so that calls by member name find a member, and does nothing.
#include <cstdint>
#include <span>
#include <string>

#include "hardware/LineFrameSender.h"

class clsDDSNullIF : public LineFrameSender {
public:
    clsDDSNullIF();
    ~clsDDSNullIF() override;

    Reply<std::string> RxName() const override;
    Reply<> LetRxName(const std::string& Value) override;
    Reply<bool> Initialised() const override;
    Reply<int32_t> ClosePort() override;
    Reply<bool> EventMode() const override;  // False
    Reply<> LetEventMode(bool) override;     // ignored
    Reply<int32_t> hComm() const override;   // 0
    Reply<> LethComm(int32_t) override;      // ignored
    Reply<int32_t> Initialise() override;
    Reply<MSComm*> MSCommCtl() const override;  // no object
    Reply<> LetMSCommCtl(MSComm*) override;     // ignored
    Reply<bool> Inverting() const override;
    Reply<> LetInverting(bool Value) override;
    Reply<int32_t> OpenPort(bool EventMode) override;
    Reply<int32_t> PortNo() const override;  // 0
    Reply<> LetPortNo(int32_t) override;     // ignored
    Reply<uint8_t> PortState() const override;  // 0
    Reply<> LetPortState(uint8_t) override;     // ignored
    Reply<double> WaitTime() const override;
    Reply<> LetWaitTime(double Value) override;
    Reply<int32_t> GetEncoderBits() override;
    Reply<int32_t> GetEncoderB1() override;
    Reply<int32_t> GetEncoderB0() override;
    Reply<std::string> Name() const override;
    Reply<> LetName(const std::string& Value) override;
    Reply<int32_t> Send(uint8_t ByteToSend) override;
    Reply<int32_t> StartSequence() override;
    Reply<int32_t> EndSequence() override;
    Reply<int32_t> PortAddress() const override;  // 0
    Reply<> LetPortAddress(int32_t) override;     // ignored
    Reply<> SaveSettings() override;
    Reply<> RestoreSettings() override;
    Reply<> Out8(uint8_t Data) override;
    Reply<> Out8LSB(uint8_t Data) override;
    Reply<> Out16(int32_t Data) override;
    Reply<> Out32(int32_t Data) override;
    Reply<> SendDataBit(int32_t State) override;
    Reply<> SetClock(int32_t State) override;
    Reply<> SetFSync(int32_t State) override;
    Reply<> IOUPD(int32_t State) override;
    Reply<> SCLCK(int32_t State) override;
    Reply<> sData(int32_t State) override;
    // Walk the frame through the do-nothing line members, also before Initialise: 0, or
    // -32767 when re-entered. A count beyond the buffer fails and sends nothing.
    Reply<int32_t> SendSeqMSB(std::span<const uint8_t> Buffer, int32_t NumBytes) override {
        return SendSequence(Buffer, NumBytes, false);
    }
    Reply<int32_t> SendSeqLSB(std::span<const uint8_t> Buffer, int32_t NumBytes) override {
        return SendSequence(Buffer, NumBytes, true);
    }
    Reply<int32_t> ResetDevice() override;
    Reply<int32_t> UpdateDevice() override;

private:
    std::string NameValue = "clsDDSNullIF";
    std::string RxNameValue;
    bool InitialisedValue = false;
    bool InvertingValue = false;
    double WaitTimeValue = 1.0 / 230400;  // s
};
