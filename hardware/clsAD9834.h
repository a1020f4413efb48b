#pragma once
// The AD9834 oscillator on the data pins of an FT245R adapter in bit-bang mode. It builds the
// whole sequence of port bytes for the chip's three-wire interface (serial clock, serial data,
// FSYNC), one byte per line state, and hands it to the transport in one UpdateDeviceEX call,
// so no other caller's line changes can fall between its bytes. The 28-bit FREQ0 register is
// written as two 14-bit halves after a control word. Frequencies in 0.1 Hz unless marked Hz.
#include <array>
#include <cstdint>
#include <optional>

#include "hardware/DDSChipOscillator.h"

class clsAD9834 : public DDSChipOscillator {
public:
    clsAD9834();

    // Port bits of the three lines, kept as given AND 7. The frames follow them, except the
    // gap between words, which is fixed.
    Reply<int32_t> SDATABitNo() const override { return Member::Done(SDATABitNo_); }
    Reply<> LetSDATABitNo(int32_t Value) override;
    Reply<int32_t> FSyncBitNo() const override { return Member::Done(FSyncBitNo_); }
    Reply<> LetFSyncBitNo(int32_t Value) override;
    Reply<int32_t> SCLKBitNo() const override { return Member::Done(SCLKBitNo_); }
    Reply<> LetSCLKBitNo(int32_t Value) override;
    // The line image that FSYNC, SCLK and sData change and UpdatePortState appends.
    Reply<uint8_t> PortState() const override { return Member::Done(PortState_); }
    Reply<> LetPortState(uint8_t Value) override;
    // Set the line's bit in PortState when State is not 0, else clear it; then UpdatePortState.
    Reply<> FSYNC(int32_t State) override;
    Reply<> SCLK(int32_t State) override;
    Reply<> sData(int32_t State) override;
    // Appends PortState to the byte buffer; Failed (traced) when the buffer is full.
    Reply<> UpdatePortState() override;

    // Writes the tuning core's current oscillator frequency again. Nothing while CMDOutActive
    // or without a tuning core.
    Reply<> Refresh() override { return RefreshFromTuningCore(); }
    // Restores the settings, names the adapter ("FT245R USB FIFO") and writes the start-up
    // sequence: control word with RESET, both phase registers 0, RESET released. Failed when
    // the transport lacks or fails a member; a nested call returns at once.
    Reply<> Initialise() override;

protected:
    // SetFrequency clamps to the range both ways; this writes FREQ0. Empty without a transport
    // and when the transport call fails.
    Reply<std::optional<int32_t>> Write(int32_t F) override;

private:
    void StartSequence();
    void AppendGap();
    void AppendWord(uint16_t Word);
    void Append(uint8_t Byte);
    Reply<> SetLine(uint8_t Mask, int32_t State);
    bool SendSequence();

    int32_t SDATABitNo_ = 1, SCLKBitNo_ = 0, FSyncBitNo_ = 2;
    uint8_t SDATAMask_ = 0x02, SCLKMask_ = 0x01, FSyncMask_ = 0x04;
    uint8_t PortState_ = 0;
    std::array<uint8_t, 2049> Buffer_{};
    int32_t Count_ = 0;
    // B28 (two 14-bit writes load the whole register), RESET, OPBITEN, SIGN/PIB, DIV2.
    int32_t ControlWord_ = 0x2138;
};
