#pragma once
// The radio's command packets and LO arithmetic, shared by the exports, the control class and
// the control window. Packets go through the USB layer (platform/usbxpress) and pause through
// the plug-in support routines, so tests record both.
#include <cstdint>
#include <vector>

#include "plugins/tz4/ExtIO_TZ4.h"

namespace tz4 {

// Tuning-word units per Hz, in both directions. Kept as the radio's firmware expects it, a
// hair off 2^32 / 1.2e9.
constexpr double WordsPerHz = 3.57913941233333;
constexpr int32_t PacketPauseMs = 50;
constexpr int32_t FrequencyPauseMs = 10;  // after SetHWLO's frequency packet

enum Command : uint8_t { NoCommand = 0, FrequencyCommand = 1, PhaseCommand = 2, BandCommand = 3,
                         MuteCommand = 5, UnmuteCommand = 6 };
constexpr uint8_t BootloadRequest = 0x15;

// Writes the record's six packet bytes to its device (nothing while none is open), pauses
// and sets command back to 0.
void SendPacket(TZ4_iobuf& Record);
// The frequency packet for Word; returns the word it carries (bits 9 to 27 at most).
int32_t SendFrequencyWord(TZ4_iobuf& Record, int32_t Word);
// Band 1 to 8 selects mask 1 << (Band - 1); any other band resends the previous mask.
void SendBandSelect(TZ4_iobuf& Record, int32_t Band);
void SendBandMask(TZ4_iobuf& Record, uint8_t Mask);
// Phase value trunc(Degrees / 360 * 4096), low byte then value / 256.
void SendPhase(TZ4_iobuf& Record, float Degrees);
void SendMute(TZ4_iobuf& Record, bool Mute);
// Bootloader request; closes the device afterwards.
void RequestBootload(TZ4_iobuf& Record);
// Closes the record's device, if any.
void CloseDevice(TZ4_iobuf& Record);

// Grid in word units for an LO-step setting (outside 1 to 4: as 1).
int64_t GridWords(int32_t Setting);
// 48000 for settings 1 and 2, 96000 otherwise.
int32_t SampleRate(int32_t Setting);

struct GridLo {
    int64_t Word = 0;     // the next grid point above the LO's word
    double Hz = 0;        // that grid point's LO
    int32_t CurrentLo = 0;  // Hz truncated, saturated to 32 bits
};
// The smallest grid point above Lo's tuning word (an LO on the grid moves one step up).
// Worked in 64 bits: LOs from about 600 MHz overflow a 32-bit word.
GridLo ToGrid(int32_t Lo, int32_t Setting);

// The band masks automatic band selection sends for a grid LO of Mhz, one per packet.
std::vector<uint8_t> AutoBandMasks(double Mhz);

}  // namespace tz4
