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

#include "hardware/LinePortTransport.h"
#include "hardware/clsD2XX.h"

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

// PortState is the pin image; setting it appends and writes nothing. WaitTime is kept and
// stored only: these transports never wait.
class FTDILineTransport : public LinePortTransport {
public:
    Reply<int32_t> Initialise() override;
    Reply<> RestoreSettings() override;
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

    clsD2XX D2XX;
    FTDIPinImages Images;

private:
    Reply<> SetLine(int32_t State, uint8_t BitNo);
    void SetClassPins();

    Layout Fixed;
};
