/*
 * Builds the radio's six-byte packets in a TZ4_iobuf and writes them to that record's device, and
 * does the LO arithmetic behind them. The command functions fill in the command and argument
 * bytes, then pass through SendPacket, which writes, waits and clears the command; the bootloader
 * request takes its own route because it ends by closing the device. ToGrid and AutoBandMasks
 * touch no record and give callers the words and masks to send.
 */
#include "plugins/tz4/TZ4Commands.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/usbxpress/UsbXpress.h"
#include "plugins/extio/PluginSupport.h"

namespace tz4 {

namespace {

void WritePacket(const TZ4_iobuf& Record) {
    if (!Record.usbDevice) return;
    uint8_t Packet[6];
    // Copies the first six bytes of the record as they lie in memory, so the packet depends on the
    // field order asserted in the header.
    std::memcpy(Packet, &Record, sizeof Packet);
    int32_t Written = 0;
    plat::CurrentUsbXpress().Write(Record.usbDevice, Packet, sizeof Packet, Written);  // not examined
}

int32_t ClampToInt32(double Value) {
    if (Value >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (Value <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(Value);  // truncated toward zero
}

}  // namespace

void SendPacket(TZ4_iobuf& Record) {
    WritePacket(Record);
    extio::Pause(PacketPauseMs);
    Record.command = NoCommand;
}

int32_t SendFrequencyWord(TZ4_iobuf& Record, int32_t Word) {
    // Bits 9 to 13 of the word go here, 14 to 21 into F3 and 22 to 27 into F4. Coarser settings
    // clear more low bits: setting 2 drops bit 9, setting 4 drops bits 9 to 11. Word 0x8000 gives
    // 0x40, 0x02, 0x40.
    uint8_t F2 = static_cast<uint8_t>(0x40 | ((Word >> 8) & 0x3E));
    switch (Record.sampleFreq) {
    case 2: F2 &= 0xFC; break;
    case 3: F2 &= 0xF8; break;
    case 4: F2 &= 0xF0; break;
    default: break;
    }
    const uint8_t F3 = static_cast<uint8_t>((Word >> 14) & 0xFF);
    const uint8_t F4 = static_cast<uint8_t>(0x40 | ((Word >> 22) & 0x3F));
    Record.command = FrequencyCommand;
    Record.args[0] = 0;
    Record.args[1] = F2;
    Record.args[2] = F3;
    Record.args[3] = F4;
    SendPacket(Record);
    // The 0x40 marker bits are no part of the word.
    return ((F4 & 0x3F) << 22) | (F3 << 14) | ((F2 & 0x3F) << 8);
}

void SendBandMask(TZ4_iobuf& Record, uint8_t Mask) {
    Record.command = BandCommand;
    Record.args[0] = Mask;
    SendPacket(Record);
}

void SendBandSelect(TZ4_iobuf& Record, int32_t Band) {
    Record.command = BandCommand;
    if (Band >= 1 && Band <= 8) Record.args[0] = static_cast<uint8_t>(1u << (Band - 1));
    SendPacket(Record);
}

void SendPhase(TZ4_iobuf& Record, float Degrees) {
    const double Value = static_cast<double>(Degrees) / 360.0 * 4096.0;
    const int32_t P = ClampToInt32(Value);
    Record.args[0] = static_cast<uint8_t>(P & 0xFF);
    // 90 degrees gives 1024, sent as 0 and 4. Division truncates toward zero where a shift would
    // round down, which matters for negative phases.
    Record.args[1] = static_cast<uint8_t>((P / 256) & 0xFF);
    Record.command = PhaseCommand;
    SendPacket(Record);
}

void SendMute(TZ4_iobuf& Record, bool Mute) {
    Record.command = Mute ? MuteCommand : UnmuteCommand;
    SendPacket(Record);
}

void RequestBootload(TZ4_iobuf& Record) {
    Record.bootloadReq = BootloadRequest;
    if (Record.usbDevice) {
        WritePacket(Record);
        extio::Pause(PacketPauseMs);
        // Closed after the pause that follows the write; from then on the null handle makes
        // further commands update the record alone.
        CloseDevice(Record);
    }
    Record.bootloadReq = 0;
}

void CloseDevice(TZ4_iobuf& Record) {
    if (!Record.usbDevice) return;
    plat::CurrentUsbXpress().Close(Record.usbDevice);
    Record.usbDevice = nullptr;
}

int64_t GridWords(int32_t Setting) {
    switch (Setting) {
    case 2: return 0x10000;
    case 3: return 0x20000;
    case 4: return 0x40000;
    default: return 0x8000;
    }
}

int32_t SampleRate(int32_t Setting) { return Setting == 1 || Setting == 2 ? 48000 : 96000; }

GridLo ToGrid(int32_t Lo, int32_t Setting) {
    const int64_t S = GridWords(Setting);
    const auto W = static_cast<int64_t>(static_cast<double>(Lo) * WordsPerHz);  // truncated toward zero
    GridLo Grid;
    // Adding a full step before masking moves a word already on the grid up as well; the mask
    // needs S to be a power of two. At setting 1, Lo 1071 gives W 3833, then 36601, masked to
    // 32768, which is 9155 Hz.
    Grid.Word = (W + S) & ~(S - 1);
    Grid.Hz = static_cast<double>(Grid.Word) / WordsPerHz;
    Grid.CurrentLo = ClampToInt32(Grid.Hz);
    return Grid;
}

std::vector<uint8_t> AutoBandMasks(double Mhz) {
    struct Row {
        double Below;
        uint8_t Mask;
        int Packets;
    };
    // Rows must stay in ascending order, since the first limit above Mhz wins. 7.1 MHz yields 0x04
    // three times; exactly 2.5 falls to the 5.5 row.
    static constexpr Row Rows[] = {{0.25, 0x20, 2}, {0.5, 0x40, 2}, {1.2, 0x80, 2}, {2.5, 0x01, 3},
                                   {5.5, 0x02, 2},  {11, 0x04, 3},  {20.5, 0x08, 3}, {30, 0x10, 3}};
    for (const Row& R : Rows)
        if (Mhz < R.Below) return std::vector<uint8_t>(static_cast<size_t>(R.Packets), R.Mask);
    // No filter above 30 MHz: stay on the highest, without passing through another.
    return {0x10, 0x10, 0x10};
}

}  // namespace tz4
