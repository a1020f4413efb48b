#pragma once
// The serial-port transport: clocks control words into a synthesiser chip by switching the
// control lines of a serial port (no data goes through the transmit buffer), reads the
// shaft-encoder phases on CTS and DSR, and drives an I2C bus on RTS (SCL) and DTR (SDA).
// Every line switch is one call on the port handle followed, where the member says so, by a
// busy wait of one bit period.
//
// Chip lines: IOUPD on DTR (a positive state clears DTR), SCLCK as TXD held in break (bit 0
// of the state sets the break), sData on RTS (a non-zero state clears RTS). I2C lines are
// driven with 1 = line set.
//
// The port is opened directly (poll mode: "COM" & PortNo, 9600 8N1 binary) or, in event
// mode, through the main window's communications control, whose line events feed the shaft
// encoder.
#include <cstdint>
#include <span>
#include <string>

#include "hardware/LineFrameSender.h"

class clsDDSSerialIF : public LineFrameSender {
public:
    clsDDSSerialIF();
    // Closes the port and saves the settings when initialised.
    ~clsDDSSerialIF() override;

    Reply<std::string> RxName() const override { return Member::Done(RxNameValue); }
    Reply<> LetRxName(const std::string& Value) override;
    Reply<int32_t> I2CSCL() const override { return Member::Done(I2CSCLValue); }
    Reply<> LetI2CSCL(int32_t Value) override;  // drives SCL (RTS) without a wait
    Reply<int32_t> I2CSDA() const override;     // the value of CTS
    Reply<> LetI2CSDA(int32_t Value) override;  // drives SDA (DTR) without a wait
    Reply<bool> Initialised() const override { return Member::Done(InitialisedValue); }
    Reply<int32_t> hComm() const override { return Member::Done(hCommValue); }
    Reply<> LethComm(int32_t Value) override;
    Reply<bool> EventMode() const override { return Member::Done(EventModeValue); }
    Reply<> LetEventMode(bool Value) override;
    Reply<MSComm*> MSCommCtl() const override { return Member::Done(MSCommCtlValue); }
    Reply<> LetMSCommCtl(MSComm* Value) override;
    // Seconds; held in microseconds.
    Reply<double> WaitTime() const override { return Member::Done(WaitTimeUs / 1000000.0); }
    Reply<> LetWaitTime(double Seconds) override;
    // The modem-status word (CTS 16, DSR 32, RING 64, RLSD 128); 0 when the port is closed
    // or cannot tell.
    Reply<int32_t> GetEncoderBits() override;
    Reply<int32_t> GetEncoderB1() override;
    Reply<int32_t> GetEncoderB0() override;
    Reply<std::string> Name() const override { return Member::Done(NameValue); }
    Reply<> LetName(const std::string& Value) override;
    // 1 when the port is not open, else Out8 and 0.
    Reply<int32_t> Send(uint8_t ByteToSend) override;
    // A strobed frame of NumBytes bytes of Buffer, each most significant bit first: 0, or
    // -32767 when re-entered (a bit period over 500 us runs the message pump, which can call
    // in here again). A count beyond the buffer fails and sends nothing.
    Reply<int32_t> SendSeqMSB(std::span<const uint8_t> Buffer, int32_t NumBytes) override {
        return SendSequence(Buffer, NumBytes, false);
    }
    Reply<> IOUPD(int32_t State) override;
    Reply<> IOUPDNoWait(int32_t State) override;
    Reply<> SCLCK(int32_t State) override;
    Reply<> SCLCKNoWait(int32_t State) override;
    Reply<> sData(int32_t State) override;
    // Reads the modem status; always 1, so the I2C acknowledge is never acted on.
    Reply<int32_t> CTS() override;
    Reply<int32_t> StartSequence() override;  // sets DTR
    Reply<int32_t> EndSequence() override;    // clears DTR
    // Poll mode: the close result (1 on success). Event mode: 0. 0 when nothing was open.
    Reply<int32_t> ClosePort() override;
    // The port handle, 0 on failure (told once per port, see DeviceNotice). An open port stays open in the
    // mode it was opened in.
    Reply<int32_t> OpenPort(bool Mode) override;
    Reply<int32_t> Initialise() override;
    Reply<int32_t> PortNo() const override { return Member::Done(PortNoValue); }
    Reply<> LetPortNo(int32_t Value) override;
    Reply<> Out8(uint8_t Data) override { return FrameOut8(Data, false); }
    Reply<> Out16(int32_t Data) override;
    Reply<> Out32(int32_t Data) override;
    Reply<> SaveSettings() override;
    Reply<> RestoreSettings() override;
    // One I2C byte with its acknowledge clock: 0 when the acknowledge read 1, else -1.
    Reply<int32_t> I2COutByte(uint8_t ByteToSend) override;
    Reply<> I2CInit() override;
    Reply<> I2CStart() override;
    Reply<> I2CStop() override;
    // One I2C write transfer of NumBytes bytes of Sequ; the acknowledges are ignored.
    // A count beyond the buffer fails and sends nothing.
    Reply<int32_t> I2CSendSeq(std::span<const uint8_t> Sequ, int32_t NumBytes) override;
    Reply<> I2CWait() override;
    Reply<int32_t> ResetDevice() override;
    Reply<int32_t> UpdateDevice() override;

private:
    void SetDTRLine(int State);
    void SetRTSLine(int State);
    void SetBreakLine(int State);
    void Wait() const;
    int32_t ModemStatus() const;

    std::string NameValue = "clsDDSSerialIF";
    std::string RxNameValue;
    int32_t PortNoValue = 1;
    double WaitTimeUs = 1000000.0 / 230400;
    int32_t hCommValue = 0;
    bool EventModeValue = false;
    MSComm* MSCommCtlValue = nullptr;
    bool InitialisedValue = false;
    int32_t I2CSCLValue = 0;
};
