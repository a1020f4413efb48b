#pragma once
// The FTDI line transport of the NTI DRB30/DRB32 USB adapter: data, clock and I/O update on
// pins 1, 2 and 0, the receiver's hardware reset on pin 3 and its high-intercept-point mode
// on pin 4 (active low). The adapter is open only for the length of each UpdateDevice.
#include "hardware/FTDILineTransport.h"

class clsFTDIDRB30 : public FTDILineTransport {
public:
    clsFTDIDRB30();
    // Saves the settings; the owned driver object closes an open adapter.
    ~clsFTDIDRB30() override;

    // On clears pin 4 of PortState, off sets it; the level leaves with the next frame.
    Reply<bool> HighIPMode() const override { return Member::Done(HighIPModeValue); }
    Reply<> LetHighIPMode(bool Mode) override;
    // Drops the pending images, then writes the reset pulse: 100 images with pin 3 low, 1001
    // with it high, 100 low (PortState otherwise, and itself unchanged). Answers 0.
    Reply<int32_t> ResetDevice() override;
    // Opens the adapter, writes the pending pin images in one transfer and closes it; the
    // images are dropped whatever happened. The failing step's status.
    Reply<int32_t> UpdateDevice() override;

private:
    bool HighIPModeValue = false;
};
