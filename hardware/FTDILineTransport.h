#pragma once
// What the FTDI bit-bang transports share. An FTDI adapter in asynchronous bit-bang mode puts
// each byte written on its eight data pins in turn, so instead of touching the adapter at
// every line change a transport appends an image of the pins to a pending buffer and writes
// the whole buffer in one USB transfer when asked (UpdateDevice). The order of the bytes is
// the waveform; the adapter's bit-bang rate at 38400 baud is its timing.
//
// FTDILineTransport is the body of the three line transports (US232C, DRB30, USB): serial
// data, clock and I/O-update lines on three pins, frames shifted out as pin images.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "hardware/clsD2XX.h"
#include "hardware/clsTransport.h"

// The pending pin images, bounded by the class's capacity. A caller that never flushes (the
// AD9850/AD9851 frames carry no UpdateDevice) would run past it: the excess is dropped and the
// first drop after each emptying leaves one trace line.
class FTDIPinImages {
public:
    explicit FTDIPinImages(size_t Capacity) : Bytes(Capacity) {}

    // OwnerName: the transport's Name, for the trace line.
    void Append(uint8_t Image, const std::string& OwnerName);
    void Clear() {
        Count_ = 0;
        OverflowReported = false;
    }
    int32_t Count() const { return Count_; }
    size_t Capacity() const { return Bytes.size(); }
    std::span<uint8_t> Pending() { return {Bytes.data(), static_cast<size_t>(Count_)}; }

private:
    std::vector<uint8_t> Bytes;
    int32_t Count_ = 0;
    bool OverflowReported = false;
};

class FTDILineTransport : public clsDDSInterface {
public:
    Reply<std::string> RxName() const override { return Member::Done(RxNameValue); }
    Reply<> LetRxName(const std::string& Value) override;
    // The setters keep the pin number AND 7.
    Reply<uint8_t> SDATABitNo() const override { return Member::Done(SDATABit); }
    Reply<> LetSDATABitNo(uint8_t Value) override;
    Reply<uint8_t> IOUPDBitNo() const override { return Member::Done(IOUPDBit); }
    Reply<> LetIOUPDBitNo(uint8_t Value) override;
    Reply<uint8_t> SCLCKBitNo() const override { return Member::Done(SCLCKBit); }
    Reply<> LetSCLCKBitNo(uint8_t Value) override;
    Reply<bool> Initialised() const override { return Member::Done(InitialisedValue); }
    Reply<bool> Inverting() const override { return Member::Done(InvertingValue); }
    Reply<> LetInverting(bool Value) override;
    // The pin image; setting it appends and writes nothing.
    Reply<uint8_t> PortState() const override { return Member::Done(PortStateValue); }
    Reply<> LetPortState(uint8_t Value) override;
    // Seconds, held in microseconds; kept and stored only, these transports never wait.
    Reply<double> WaitTime() const override { return Member::Done(WaitTimeMicroseconds / 1e6); }
    Reply<> LetWaitTime(double Seconds) override;
    Reply<int32_t> GetEncoderBits() override { return Member::Done(0); }
    Reply<int32_t> GetEncoderB1() override { return Member::Done(0); }
    Reply<int32_t> GetEncoderB0() override { return Member::Done(0); }
    Reply<std::string> Name() const override { return Member::Done(NameValue); }
    Reply<> LetName(const std::string& Value) override;
    Reply<int32_t> PortAddress() const override { return Member::Done(PortAddressValue); }
    Reply<> LetPortAddress(int32_t Value) override;
    Reply<int32_t> Send(uint8_t ByteToSend) override;
    // Before Initialise: 0, nothing appended; re-entered: -32767, nothing appended. A count
    // beyond the buffer fails and appends nothing.
    Reply<int32_t> SendSeqMSB(std::span<const uint8_t> Buffer, int32_t NumBytes) override;
    Reply<int32_t> SendSeqLSB(std::span<const uint8_t> Buffer, int32_t NumBytes) override;
    Reply<int32_t> ClosePort() override { return Member::Done(0); }
    Reply<int32_t> OpenPort(bool) override { return Member::Done(1); }  // nothing to open
    Reply<int32_t> Initialise() override;
    Reply<> SaveSettings() override;
    Reply<> RestoreSettings() override;
    Reply<> Out8(uint8_t Data) override;
    Reply<> Out8LSB(uint8_t Data) override;
    Reply<> Out16(int32_t Data) override;
    // One pin image appended per call, also when the line keeps its level. IOUPD and SCLCK
    // take a 16-bit State (Failed, nothing appended, beyond it).
    Reply<> IOUPD(int32_t State) override;
    Reply<> SCLCK(int32_t State) override;
    Reply<> sData(int32_t State) override;
    Reply<> UpdatePortState() override;
    Reply<int32_t> ResetDevice() override { return Member::Done(0); }

    // Bytes waiting for UpdateDevice (tests).
    int32_t PendingCount() const { return Images.Count(); }

protected:
    struct Layout {
        const char* ClassName;
        uint8_t SDATABit, SCLCKBit, IOUPDBit;
        size_t Capacity;  // pending pin images
    };
    explicit FTDILineTransport(const Layout& L);

    // Opens Description in asynchronous bit-bang mode with Mask at 38400 baud unless a device
    // is open already; at the first failing step closes it and answers that status.
    int32_t OpenForBitBang(const std::string& Description, uint8_t Mask);
    int32_t WritePending() { return D2XX.Write_USB_Device_Buffer(Images.Pending(), Images.Count()); }
    const std::string& ObjectName() const { return NameValue; }
    // Whether SaveSettings writes anything.
    bool StoresSettings() const { return !RxNameValue.empty() && InitialisedValue; }
    const std::string& Section() const { return RxNameValue; }

    clsD2XX D2XX;
    FTDIPinImages Images;
    uint8_t PortStateValue = 0;

private:
    Reply<> SetLine(int32_t State, uint8_t BitNo);
    Reply<int32_t> SendSequence(std::span<const uint8_t> Buffer, int32_t NumBytes, bool LsbFirst, bool& Busy);
    void SetClassPins();

    Layout Fixed;
    std::string NameValue;
    std::string RxNameValue;
    uint8_t SDATABit = 0, SCLCKBit = 0, IOUPDBit = 0;
    bool InvertingValue = false;
    double WaitTimeMicroseconds = 5;
    int32_t PortAddressValue = 888;
    bool InitialisedValue = false;
    bool SendSeqMSBBusy = false;
    bool SendSeqLSBBusy = false;
};
