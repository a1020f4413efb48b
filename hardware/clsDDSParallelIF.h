#pragma once
// The parallel-port transport: clocks control words into a synthesiser chip through the data
// lines of a parallel port. Three data bits carry the update strobe, the serial clock and the
// serial data, a fourth (bit 4) pulses the chip's reset. Every line change writes the whole
// data byte (PortState) to the port at PortAddress, then waits one bit period; no read-back of
// the port is needed. A port the system refuses is traced once per change of outcome.
#include <cstdint>
#include <span>
#include <string>

#include "hardware/LinePortTransport.h"
#include "platform/parport/Parport.h"

// PortState is written to the port with the next line change.
class clsDDSParallelIF : public LinePortTransport {
public:
    clsDDSParallelIF();
    ~clsDDSParallelIF() override;  // saves the settings when initialised

    // Kept for the interface; the reset pulse is always on bit 4.
    Reply<uint8_t> RESETBitNo() const override { return Member::Done(RESETBit); }
    Reply<> LetRESETBitNo(uint8_t Value) override;
    Reply<> LetPortAddress(int32_t Value) override;
    Reply<int32_t> Initialise() override;
    Reply<> RestoreSettings() override;
    // A positive state (IOUPD, SCLCK) or a non-zero one (sData) is a logical 1.
    Reply<> IOUPD(int32_t State) override;
    Reply<> SCLCK(int32_t State) override;
    Reply<> sData(int32_t State) override;
    // Bit 4 high for 3 ms, then low for 3 ms (the other way round when inverting).
    Reply<int32_t> ResetDevice() override;
    Reply<int32_t> UpdateDevice() override { return Member::Done(0); }

private:
    void Drive(uint8_t BitNo, int Level);
    void WritePort();
    // Tells the user, once per run and port, why the port cannot be used.
    void TellUnusable(plat::ParportResult Result) const;
    void Wait() const;

    uint8_t RESETBit = 4;
    plat::ParportResult LastWrite = plat::ParportResult::Done;
};
