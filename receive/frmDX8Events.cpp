#include "receive/frmDX8Events.h"

#include "frame/core/PublicConstants.h"
#include "receive/OrvikDX8.h"

#include <algorithm>
#include <atomic>

namespace {

// Window handles: non-zero and unique for the life of the process.
int32_t NextWindowHandle() {
    static std::atomic<int32_t> Next{0x10000};
    return Next.fetch_add(2);
}

}  // namespace

frmDX8Events::frmDX8Events()
    : Channel1(static_cast<size_t>(std::max(PublicConstants::BlockSize, 0)) + 1),
      Channel2(static_cast<size_t>(std::max(PublicConstants::BlockSize, 0)) + 1),
      Handle(NextWindowHandle()) {}

frmDX8Events::~frmDX8Events() {
    // A notification after this would call a window that no longer exists.
    if (SoundCard) SoundCard->WindowClosed(this);
}

void frmDX8Events::Form_Load() {
    if (!SoundCard) return;
    SoundCard->LetEventForm(this);
    SoundCard->LethWnd(Handle);
}

void frmDX8Events::DirectXEvent8_DXCallback(int32_t eventid) {
    if (SoundCard) SoundCard->EventHandler(eventid, Channel1, Channel2);
}
