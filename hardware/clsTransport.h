#pragma once
// The transport interface: the set of members through which oscillators, the tuning core and
// the main window move bits and bytes to the receiver (serial-port lines, parallel port, FTDI
// adapters, I2C, or nothing). Every member is virtual and answers NotOffered here; a class
// overrides exactly the members it offers. Property getters carry the member's name, setters
// "Let" and the name. Line states are 0 or 1; bytes are 0 to 255.
// Header only and free of Qt, so the clock-generator library can use it too.
#include <cstdint>
#include <span>
#include <string>

#include "hardware/MemberReply.h"

// The main window's serial communications control, through which the serial transport works
// in event mode.
class MSComm;

class clsDDSInterface {
public:
    template <class T = void>
    using Reply = Member::Reply<T>;

    clsDDSInterface() = default;
    clsDDSInterface(const clsDDSInterface&) = delete;
    clsDDSInterface& operator=(const clsDDSInterface&) = delete;
    virtual ~clsDDSInterface() = default;

    // Settings section ("RXModel." and the model name); empty: nothing saved or restored.
    virtual Reply<std::string> RxName() const { return {}; }
    virtual Reply<> LetRxName(const std::string&) { return {}; }
    // Port data bits of the serial data, I/O-update and serial clock lines.
    virtual Reply<uint8_t> SDATABitNo() const { return {}; }
    virtual Reply<> LetSDATABitNo(uint8_t) { return {}; }
    virtual Reply<uint8_t> IOUPDBitNo() const { return {}; }
    virtual Reply<> LetIOUPDBitNo(uint8_t) { return {}; }
    virtual Reply<uint8_t> SCLCKBitNo() const { return {}; }
    virtual Reply<> LetSCLCKBitNo(uint8_t) { return {}; }
    virtual Reply<uint8_t> RESETBitNo() const { return {}; }
    virtual Reply<> LetRESETBitNo(uint8_t) { return {}; }
    virtual Reply<bool> Initialised() const { return {}; }
    virtual Reply<bool> Inverting() const { return {}; }
    virtual Reply<> LetInverting(bool) { return {}; }
    // Shadow of the output port byte; bits beyond the three lines carry receiver options.
    virtual Reply<uint8_t> PortState() const { return {}; }
    virtual Reply<> LetPortState(uint8_t) { return {}; }
    // Bit period after each line change, seconds.
    virtual Reply<double> WaitTime() const { return {}; }
    virtual Reply<> LetWaitTime(double) { return {}; }
    virtual Reply<int32_t> GetEncoderBits() { return {}; }
    virtual Reply<int32_t> GetEncoderB1() { return {}; }
    virtual Reply<int32_t> GetEncoderB0() { return {}; }
    virtual Reply<std::string> Name() const { return {}; }
    virtual Reply<> LetName(const std::string&) { return {}; }
    virtual Reply<int32_t> PortAddress() const { return {}; }
    virtual Reply<> LetPortAddress(int32_t) { return {}; }
    virtual Reply<int32_t> Send(uint8_t /*ByteToSend*/) { return {}; }
    // NumBytes bytes of Buffer from index 0, each most (MSB) or least (LSB) significant bit
    // first; 0, or -32767 when re-entered.
    virtual Reply<int32_t> SendSeqMSB(std::span<const uint8_t> /*Buffer*/, int32_t /*NumBytes*/) {
        return {};
    }
    virtual Reply<int32_t> SendSeqLSB(std::span<const uint8_t> /*Buffer*/, int32_t /*NumBytes*/) {
        return {};
    }
    virtual Reply<int32_t> ClosePort() { return {}; }
    virtual Reply<int32_t> OpenPort(bool /*EventMode*/) { return {}; }
    virtual Reply<int32_t> Initialise() { return {}; }
    virtual Reply<> SaveSettings() { return {}; }
    virtual Reply<> RestoreSettings() { return {}; }
    virtual Reply<> Out8(uint8_t /*Data*/) { return {}; }
    virtual Reply<> Out8LSB(uint8_t /*Data*/) { return {}; }
    virtual Reply<> Out16(int32_t /*Data*/) { return {}; }  // the low 16 bits
    virtual Reply<> IOUPD(int32_t /*State*/) { return {}; }
    virtual Reply<> SCLCK(int32_t /*State*/) { return {}; }
    virtual Reply<> sData(int32_t /*State*/) { return {}; }
    virtual Reply<int32_t> ResetDevice() { return {}; }
    virtual Reply<int32_t> UpdateDevice() { return {}; }

    // Serial transport (the null transport answers some of these too).
    virtual Reply<int32_t> PortNo() const { return {}; }
    virtual Reply<> LetPortNo(int32_t) { return {}; }
    virtual Reply<MSComm*> MSCommCtl() const { return {}; }
    virtual Reply<> LetMSCommCtl(MSComm*) { return {}; }
    virtual Reply<int32_t> hComm() const { return {}; }
    virtual Reply<> LethComm(int32_t) { return {}; }
    virtual Reply<bool> EventMode() const { return {}; }
    virtual Reply<> LetEventMode(bool) { return {}; }
    virtual Reply<> IOUPDNoWait(int32_t /*State*/) { return {}; }
    virtual Reply<> SCLCKNoWait(int32_t /*State*/) { return {}; }
    virtual Reply<int32_t> CTS() { return {}; }
    virtual Reply<int32_t> StartSequence() { return {}; }
    virtual Reply<int32_t> EndSequence() { return {}; }
    virtual Reply<> Out32(int32_t /*Data*/) { return {}; }

    // I2C bus over two lines (serial and FT232 I2C transports).
    virtual Reply<> I2CInit() { return {}; }
    virtual Reply<> I2CStart() { return {}; }
    virtual Reply<> I2CStop() { return {}; }
    virtual Reply<int32_t> I2COutByte(uint8_t /*ByteToSend*/) { return {}; }
    virtual Reply<int32_t> I2CSendSeq(std::span<const uint8_t> /*Sequ*/, int32_t /*NumBytes*/) {
        return {};
    }
    virtual Reply<> I2CWait() { return {}; }
    virtual Reply<int32_t> I2CSCL() const { return {}; }
    virtual Reply<> LetI2CSCL(int32_t) { return {}; }
    virtual Reply<int32_t> I2CSDA() const { return {}; }
    virtual Reply<> LetI2CSDA(int32_t) { return {}; }

    // FTDI transports.
    virtual Reply<> UpdatePortState() { return {}; }
    // Writes the first NumBytes port bytes of Buffer in one transfer.
    virtual Reply<int32_t> UpdateDeviceEX(std::span<const uint8_t> /*Buffer*/,
                                          int32_t /*NumBytes*/) {
        return {};
    }
    virtual Reply<bool> CloseUSBPortAlways() const { return {}; }
    virtual Reply<> LetCloseUSBPortAlways(bool) { return {}; }
    // USB description by which the adapter is opened.
    virtual Reply<std::string> USB_Device_Name() const { return {}; }
    virtual Reply<> LetUSB_Device_Name(const std::string&) { return {}; }
    virtual Reply<bool> HighIPMode() const { return {}; }
    virtual Reply<> LetHighIPMode(bool) { return {}; }
    virtual Reply<uint8_t> SCLBitNo() const { return {}; }
    virtual Reply<> LetSCLBitNo(uint8_t) { return {}; }
    virtual Reply<uint8_t> SDABitNo() const { return {}; }
    virtual Reply<> LetSDABitNo(uint8_t) { return {}; }
    virtual Reply<bool> FT_Error_Report() const { return {}; }
    virtual Reply<> LetFT_Error_Report(bool) { return {}; }
    // Driver status; NumBytesRead / NumBytes are written on return.
    virtual Reply<int32_t> Read_USB_Device(std::span<uint8_t> /*Buffer*/,
                                           int32_t /*NumBytesToRead*/,
                                           int32_t& /*NumBytesRead*/) {
        return {};
    }
    virtual Reply<int32_t> Get_USB_Device_Queue_Status(int32_t& /*NumBytes*/) { return {}; }

    // Null transport only.
    virtual Reply<> SendDataBit(int32_t /*State*/) { return {}; }
    virtual Reply<> SetClock(int32_t /*State*/) { return {}; }
    virtual Reply<> SetFSync(int32_t /*State*/) { return {}; }
};
