#pragma once
// The RIT readout's own mouse action.
namespace ReceiverControls {

// The right button returns the BFO readout to its default and the RIT offset to the middle
// of the band (Fs / 4), then applies it; other buttons do nothing.
void lblBFO_MouseDown(int Button);

}  // namespace ReceiverControls
