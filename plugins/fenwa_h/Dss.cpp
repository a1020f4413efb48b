/*
 * Tunes the oscillator chip and switches the band filters by sending bit patterns through the
 * adapter's data pins. Frequency, phase and control calls each form 16-bit words, which
 * DssWriteWord turns into frames carrying the current filter code. The filter code and both
 * frequencies are remembered even without a device, so a DssReset after DssOpen brings the chip to
 * them. DssOpen itself sends no chip word.
 */
#include "plugins/fenwa_h/Dss.h"

#include <cmath>
#include <numbers>

#include "platform/ftdi/Ftdi.h"

namespace fenwah {

namespace {

constexpr long double ChipClock = 75000000.0L;
constexpr uint8_t PinMask = 0xFF;
constexpr int32_t BitBangBaud = 230400;

// A band includes its lower edge but not its upper one, and anything outside them all gets 7, the
// bypass. 7.05 MHz gives 4; 0.3 MHz and 72 MHz give 7.
int32_t MainFilter(double Hz) {
    struct Band {
        int32_t Code;
        double Low, High;  // MHz
    };
    static constexpr Band Bands[] = {{1, 0.5, 1.2},   {3, 1.2, 5.5},   {4, 5.5, 10.5},
                                     {6, 10.5, 18.5}, {0, 18.5, 30.0}, {5, 30.0, 70.0}};
    const double MHz = Hz * 1e-6;
    for (const Band& B : Bands)
        if (B.Low <= MHz && MHz < B.High) return B.Code;
    return 7;
}

// Codes differ from the main edition's because the bank is wired differently: 20 MHz is 3 here and
// 0 there.
int32_t SecondFilter(double Hz) {
    struct Band {
        int32_t Code;
        double Low, High;  // Hz
    };
    static constexpr Band Bands[] = {{7, 0, 500000},           {1, 500000, 1200000},     {2, 1200000, 5500000},
                                     {4, 5500000, 9500000},    {5, 9500000, 18500000},   {3, 18500000, 30000000},
                                     {6, 30000000, 70000000}};
    for (const Band& B : Bands)
        if (B.Low <= Hz && Hz < B.High) return B.Code;
    return 7;
}

}  // namespace

const FenwaEdition MainEdition{
    75000000,
    MainFilter,
    {"18.5 - 30 Mhz", "0.5 - 1.2 Mhz", "Not connected", "1.2 - 5.5 Mhz", "5.5 - 10.5 Mhz", "30 - 70 Mhz",
     "10.5 - 18.5", "Bypass (no filter)"},
    7};

const FenwaEdition SecondEdition{
    37500000,
    SecondFilter,
    {"None", "0.5 - 1.2 Mhz", "1.2 - 5.5 Mhz", "18.5 - 30 Mhz", "5.5 - 9.5 Mhz", "9.5 - 18.6 Mhz", "30 - 70 Mhz",
     "Bypass"},
    0};

// FSYNC drops in byte 3, then each bit, highest first, takes two bytes: data set with SCLK high,
// then held while SCLK falls, the edge on which the chip reads it. FSYNC rises again in the last
// four bytes. 3 + 1 + 32 + 4 makes 40.
Frame BuildFrame(uint16_t Word, uint8_t FilterCode) {
    Frame Bytes{};
    Bytes[0] = Bytes[1] = Bytes[2] = 0x05;
    Bytes[3] = 0x01;
    for (int I = 0; I < 16; ++I) {
        const bool One = (Word >> (15 - I)) & 1;
        Bytes[4 + 2 * I] = One ? 0x03 : 0x01;
        Bytes[5 + 2 * I] = One ? 0x02 : 0x00;
    }
    Bytes[36] = Bytes[37] = Bytes[38] = Bytes[39] = 0x05;
    const uint8_t Filter = static_cast<uint8_t>((FilterCode & 0x07) << 4);
    for (uint8_t& B : Bytes) B = static_cast<uint8_t>((B & 0x07) | Filter);
    return Bytes;
}

// 7050000 Hz is halved to 3525000, times 2^28 over 75 MHz is 12616466.4, cut to 12616466.
uint32_t TuningWord(double LoHz) {
    const long double Word = std::trunc((static_cast<long double>(LoHz) / 2) * 268435456.0L / ChipClock);
    // Written as a negation so that NaN gives 0 as well as negative input.
    if (!(Word >= 0)) return 0;
    return Word > 0x0FFFFFFF ? 0x0FFFFFFFU : static_cast<uint32_t>(Word);
}

bool Dss::DssOpen() {
    uint32_t Count = 0;
    if (plat::FT_ListDevices(Count) != plat::FT_OK || Count < 1) return false;
    plat::FT_HANDLE Handle = 0;
    if (plat::FT_Open(0, Handle) != plat::FT_OK) return false;
    if (plat::FT_SetBitMode(Handle, PinMask, plat::FT_BITMODE_ASYNC_BITBANG) != plat::FT_OK ||
        plat::FT_SetBaudRate(Handle, BitBangBaud) != plat::FT_OK) {
        plat::FT_Close(Handle);
        return false;
    }
    // Stored only once the adapter is fully set up, so IsOpen is not true for a half-configured
    // one.
    Handle_ = Handle;
    return true;
}

void Dss::DssClose() {
    if (Handle_ == 0) return;
    plat::FT_Close(Handle_);
    Handle_ = 0;
}

bool Dss::DssWriteWord(uint16_t Word) {
    if (Handle_ == 0) return false;
    const Frame Bytes = BuildFrame(Word, FilterCode_);
    uint32_t Written = 0;
    return plat::FT_Write(Handle_, Bytes, Written) == plat::FT_OK && Written == FrameLength;
}

// The word is split into 14-bit halves under the register's prefix: 12616466 for register 0 goes
// out as 0x4312, then 0x4302. The second half is sent even if the first fails.
bool Dss::DssSetFrequency(int32_t Register, double LoHz) {
    if (Register != 0 && Register != 1) return false;
    const uint32_t Word = TuningWord(LoHz);
    const uint16_t Prefix = Register == 0 ? 0x4000 : 0x8000;
    RegisterFrequency_[Register] = LoHz;
    const bool Low = DssWriteWord(static_cast<uint16_t>((Word & 0x3FFF) | Prefix));
    const bool High = DssWriteWord(static_cast<uint16_t>(((Word >> 14) & 0x3FFF) | Prefix));
    return Low && High;
}

double Dss::DssGetFrequency(int32_t Register) const {
    return Register == 0 || Register == 1 ? RegisterFrequency_[Register] : 0.0;
}

// 4096 steps make a full turn, so 1 radian gives 651. Results outside 0 to 4095 become 0.
bool Dss::DssSetPhase(int32_t Register, double Radians) {
    if (Register != 0 && Register != 1) return false;
    const double Turns = std::trunc(Radians * 0.5 * (1 / std::numbers::pi) * 4096);
    const uint16_t Phase = Turns < 0 || Turns > 0xFFF ? 0 : static_cast<uint16_t>(Turns);
    return DssWriteWord(static_cast<uint16_t>(Phase | (Register == 0 ? 0xC000 : 0xE000)));
}

bool Dss::DssSelectFilter(uint8_t Code) {
    FilterCode_ = Code & 0x07;
    const bool First = DssSetFrequency(0, RegisterFrequency_[0]);
    const bool Second = DssSetFrequency(1, RegisterFrequency_[1]);
    return First && Second;
}

bool Dss::DssSetDacOutput(bool DacOnSign) { return DssWriteWord(DacOnSign ? ControlDacOnSign : ControlRunning); }

// Reset is held while both frequencies and phases load, and released by the last word. Ok stands
// to the right of each && so that every write is attempted after a failure.
bool Dss::DssReset() {
    bool Ok = DssWriteWord(ControlResetHeld);
    Ok = DssSetFrequency(0, RegisterFrequency_[0]) && Ok;
    Ok = DssSetFrequency(1, RegisterFrequency_[1]) && Ok;
    Ok = DssSetPhase(0, 0) && Ok;
    Ok = DssSetPhase(1, 0) && Ok;
    Ok = DssWriteWord(ControlRunning) && Ok;
    return Ok;
}

}  // namespace fenwah
