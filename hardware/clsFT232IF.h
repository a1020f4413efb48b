#pragma once
// The FT232 I2C transport: the I2C bus of the receiver's CY27EE16 clock generator on two pins
// of an FT232R adapter in asynchronous bit-bang mode (SDA pin 0, SCL pin 1), the other pins
// static outputs for the RF input selection (pins 2 to 4) and IF attenuation (pins 5, 6).
// Every change of SCL or SDA appends one pin image; UpdateDevice writes all of them in one
// USB transfer, so a whole retune leaves as one block. The bus is written only: the
// acknowledge bit is clocked but cannot be read, so every byte counts as acknowledged.
#include <cstdint>
#include <span>
#include <string>

#include "hardware/FTDILineTransport.h"
#include "hardware/clsD2XX.h"
#include "hardware/clsTransport.h"

class clsFT232IF : public clsDDSInterface {
public:
    clsFT232IF();
    // Closes the adapter and saves the settings when initialised.
    ~clsFT232IF() override;

    Reply<std::string> USB_Device_Name() const override { return Member::Done(USBDeviceName); }
    Reply<> LetUSB_Device_Name(const std::string& Value) override;
    // Close the adapter after each successful write; not stored.
    Reply<bool> CloseUSBPortAlways() const override { return Member::Done(CloseAlways); }
    Reply<> LetCloseUSBPortAlways(bool Value) override;
    Reply<std::string> RxName() const override { return Member::Done(RxNameValue); }
    Reply<> LetRxName(const std::string& Value) override;
    // The setters keep the pin number AND 7.
    Reply<uint8_t> SCLBitNo() const override { return Member::Done(SCLBit); }
    Reply<> LetSCLBitNo(uint8_t Value) override;
    // The last level given; setting it appends one image.
    Reply<int32_t> I2CSCL() const override { return Member::Done(LastSCL); }
    Reply<> LetI2CSCL(int32_t State) override;
    Reply<uint8_t> SDABitNo() const override { return Member::Done(SDABit); }
    Reply<> LetSDABitNo(uint8_t Value) override;
    // Always 0: the pins cannot be read back. Setting it appends one image.
    Reply<int32_t> I2CSDA() const override { return Member::Done(0); }
    Reply<> LetI2CSDA(int32_t State) override;
    // The pin image; setting it appends and writes nothing (the next I2C bytes carry it).
    Reply<uint8_t> PortState() const override { return Member::Done(PortStateValue); }
    Reply<> LetPortState(uint8_t Value) override;
    Reply<bool> Initialised() const override { return Member::Done(InitialisedValue); }
    // Seconds, held in microseconds; kept and stored only.
    Reply<double> WaitTime() const override { return Member::Done(WaitTimeMicroseconds / 1e6); }
    Reply<> LetWaitTime(double Seconds) override;
    Reply<std::string> Name() const override { return Member::Done(NameValue); }
    Reply<> LetName(const std::string& Value) override;
    Reply<int32_t> StartSequence() override { return Member::Done(0); }
    Reply<int32_t> EndSequence() override { return Member::Done(0); }
    // Closes the adapter; the next UpdateDevice opens it again.
    Reply<int32_t> ClosePort() override;
    Reply<int32_t> OpenPort(bool) override { return Member::Done(0); }  // nothing to open
    Reply<int32_t> Initialise() override;
    // "SerialWaitTime" and "PortState" in section RxName.
    Reply<> SaveSettings() override;
    Reply<> RestoreSettings() override;
    // Eight data bits, most significant first, and the acknowledge clock: 27 images.
    // 1: acknowledged (always, see above).
    Reply<int32_t> I2COutByte(uint8_t ByteToSend) override;
    Reply<> I2CInit() override;   // bus idle: SCL and SDA high
    Reply<> I2CStart() override;  // SDA falls while SCL is high
    Reply<> I2CStop() override;   // SDA rises while SCL is high
    // Idle, start, the NumBytes bytes of Sequ (the address byte first), stop: 8 + 27 n images.
    // 0; Failed, appending nothing, for a count beyond the buffer.
    Reply<int32_t> I2CSendSeq(std::span<const uint8_t> Sequ, int32_t NumBytes) override;
    Reply<> I2CWait() override { return Member::Done(); }  // each image is one bit-bang step
    Reply<int32_t> ResetDevice() override { return Member::Done(0); }
    Reply<> UpdatePortState() override;
    // Opens the adapter when needed (all pins outputs, asynchronous bit-bang, 38400 baud),
    // writes the pending images in one transfer and drops them; each step leaves a trace line,
    // a failed step closes the adapter. The failing step's status.
    Reply<int32_t> UpdateDevice() override;

    // Images waiting for UpdateDevice (tests).
    int32_t PendingCount() const { return Images.Count(); }

private:
    void SetPin(int32_t State, uint8_t BitNo);
    void Log(const std::string& Text) const;

    clsD2XX D2XX;
    FTDIPinImages Images{1025};
    std::string USBDeviceName = "FT232R USB UART";
    std::string NameValue = "clsFT232IF";
    std::string RxNameValue;
    uint8_t PortStateValue = 0;
    uint8_t SCLBit = 1, SDABit = 0;
    int32_t LastSCL = 0;
    double WaitTimeMicroseconds = 1e6 / 230400;
    bool CloseAlways = false;
    bool InitialisedValue = false;
};
