#pragma once
// The hidden event window of the sound object: receives the block notifications, relays
// them to the program's SoundCard, and owns the two sample blocks every captured block
// passes through. Never shown, so it is a plain object with a window handle of its own.
#include "receive/SampleBlock.h"

#include <cstdint>
#include <string>

class frmDX8Events {
public:
    // Creates Channel1 and Channel2 (BlockSize + 1 samples each).
    frmDX8Events();
    ~frmDX8Events();  // detaches itself from SoundCard when still its event window
    frmDX8Events(const frmDX8Events&) = delete;
    frmDX8Events& operator=(const frmDX8Events&) = delete;

    // Makes itself SoundCard's event window and gives it its window handle. SoundCard must
    // exist before the window loads.
    void Form_Load();

    // An event signalled: passes it with the two blocks to SoundCard's EventHandler.
    void DirectXEvent8_DXCallback(int32_t eventid);

    int32_t hWnd() const { return Handle; }
    const std::string Caption = "DX8EventForm";

    SampleBlock Channel1;  // first input channel of the last block; mono input: the only one
    SampleBlock Channel2;  // second input channel; mono input: a copy of the first

private:
    int32_t Handle;
};
