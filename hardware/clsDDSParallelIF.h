#pragma once
// The parallel-port transport: clocks control words into a synthesiser chip through the data
// lines of a parallel port. Three data bits carry the update strobe, the serial clock and the
// serial data, a fourth (bit 4) pulses the chip's reset. Every line change writes the whole
// data byte (PortState) to the port at PortAddress, then waits one bit period; no read-back of
// the port is needed. A port the system refuses is traced once per change of outcome.
#include <cstdint>
#include <span>
#include <string>

#include "hardware/clsTransport.h"
#include "platform/parport/Parport.h"

class clsDDSParallelIF : public clsDDSInterface {
public:
    clsDDSParallelIF();
    ~clsDDSParallelIF() override;  // saves the settings when initialised

    Reply<std::string> RxName() const override { return Member::Done(RxNameValue); }
    Reply<> LetRxName(const std::string& Value) override;
    // Bit numbers 0..7; a setter keeps the value AND 7 and its mask.
    Reply<uint8_t> SDATABitNo() const override { return Member::Done(SDATABit); }
    Reply<> LetSDATABitNo(uint8_t Value) override;
    Reply<uint8_t> IOUPDBitNo() const override { return Member::Done(IOUPDBit); }
    Reply<> LetIOUPDBitNo(uint8_t Value) override;
    Reply<uint8_t> SCLCKBitNo() const override { return Member::Done(SCLCKBit); }
    Reply<> LetSCLCKBitNo(uint8_t Value) override;
    // Kept for the interface; the reset pulse is always on bit 4.
    Reply<uint8_t> RESETBitNo() const override { return Member::Done(RESETBit); }
    Reply<> LetRESETBitNo(uint8_t Value) override;
    Reply<bool> Initialised() const override { return Member::Done(InitialisedValue); }
    Reply<bool> Inverting() const override { return Member::Done(InvertingValue); }
    Reply<> LetInverting(bool Value) override;
    // Written to the port with the next line change.
    Reply<uint8_t> PortState() const override { return Member::Done(PortStateValue); }
    Reply<> LetPortState(uint8_t Value) override;
    // Seconds; held in microseconds.
    Reply<double> WaitTime() const override { return Member::Done(WaitTimeUs / 1000000.0); }
    Reply<> LetWaitTime(double Seconds) override;
    // The port has no encoder inputs: 0.
    Reply<int32_t> GetEncoderBits() override { return Member::Done(0); }
    Reply<int32_t> GetEncoderB1() override { return Member::Done(0); }
    Reply<int32_t> GetEncoderB0() override { return Member::Done(0); }
    Reply<std::string> Name() const override { return Member::Done(NameValue); }
    Reply<> LetName(const std::string& Value) override;
    Reply<int32_t> PortAddress() const override { return Member::Done(PortAddressValue); }
    Reply<> LetPortAddress(int32_t Value) override;
    Reply<int32_t> Send(uint8_t ByteToSend) override;  // Out8, then 0
    // A strobed frame of NumBytes bytes of Buffer, each most (MSB) or least (LSB) significant
    // bit first: 0, or -32767 when re-entered. A count beyond the buffer fails and sends nothing.
    Reply<int32_t> SendSeqMSB(std::span<const uint8_t> Buffer, int32_t NumBytes) override;
    Reply<int32_t> SendSeqLSB(std::span<const uint8_t> Buffer, int32_t NumBytes) override;
    Reply<int32_t> ClosePort() override { return Member::Done(0); }  // the port needs no opening
    Reply<int32_t> OpenPort(bool) override { return Member::Done(1); }
    Reply<int32_t> Initialise() override;
    Reply<> SaveSettings() override;
    Reply<> RestoreSettings() override;
    Reply<> Out8(uint8_t Data) override;
    Reply<> Out8LSB(uint8_t Data) override;
    Reply<> Out16(int32_t Data) override;
    // A positive state (IOUPD, SCLCK) or a non-zero one (sData) is a logical 1.
    Reply<> IOUPD(int32_t State) override;
    Reply<> SCLCK(int32_t State) override;
    Reply<> sData(int32_t State) override;
    // Bit 4 high for 3 ms, then low for 3 ms (the other way round when inverting).
    Reply<int32_t> ResetDevice() override;
    Reply<int32_t> UpdateDevice() override { return Member::Done(0); }

private:
    void Drive(uint8_t Mask, int Level);
    void WritePort();
    void Wait() const;
    Reply<int32_t> SendSequence(std::span<const uint8_t> Buffer, int32_t NumBytes, bool LsbFirst, bool& Busy);

    std::string NameValue = "clsDDSParallelIF";
    std::string RxNameValue;
    int32_t PortAddressValue = 888;
    double WaitTimeUs = 5.0;
    bool InvertingValue = false;
    uint8_t PortStateValue = 0;
    uint8_t SDATABit = 0, SCLCKBit = 1, IOUPDBit = 2, RESETBit = 4;
    uint8_t SDATAMask = 1, SCLCKMask = 2, IOUPDMask = 4, RESETMask = 16;
    bool InitialisedValue = false;
    bool SendSeqMSBBusy = false;
    bool SendSeqLSBBusy = false;
    plat::ParportResult LastWrite = plat::ParportResult::Done;
};
