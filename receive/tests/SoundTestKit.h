#pragma once
// Helpers of the sound-object tests: the event loop pump, a message-box log and the program
// set-up of the sound object and its event window.
#include "dsp/Orvik.h"
#include "frame/core/PublicConstants.h"
#include "platform/ui/MsgBox.h"
#include "receive/OrvikDX8.h"
#include "receive/frmDX8Events.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace soundtest {

// Runs the GUI thread's event loop until Done() or the time is up.
template <typename Pred>
bool PumpUntil(Pred Done, int TimeoutMs = 5000) {
    const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    while (!Done()) {
        if (std::chrono::steady_clock::now() > End) return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Lets the notifications already posted run.
inline void Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// The sound object as the main window sets it up, with its event window loaded, the numeric
// library from the build's program folder and message boxes logged and answered OK.
struct ProgramSound {
    explicit ProgramSound(std::unique_ptr<plat::SoundSystem> System) {
        PublicConstants::InitConstants();
        Orvik::UnloadDspLibrary();
        ui::SetMsgBoxResponder([this](const ui::MsgBoxRequest& R) {
            Boxes.push_back(R);
            return int(ui::vbOK);
        });
        Card = std::make_unique<OrvikDX8>(std::move(System));
        SoundCard = Card.get();
        Card->LetFSampling(PublicConstants::SampleRate);
        Card->LetNoChannelsIn(2);
        Card->LetNoChannelsOut(2);
        Card->LetNoBlocksInBuffer(4);
        Card->LetSamplesPerEvent(PublicConstants::BlockSize);
        Card->LetBitsPerSample(PublicConstants::SampleBits);
        Card->LetInp2OutpBufferRatio(1);
        Events = std::make_unique<frmDX8Events>();
        Events->Form_Load();
    }
    ~ProgramSound() {
        Card->StopSound();
        Card->ReleaseDevices();
        Events.reset();
        Card.reset();
        SoundCard = nullptr;
        ui::SetMsgBoxResponder({});
        Orvik::UnloadDspLibrary();
    }

    testsupport::ScopedEnv Home{"ORVIKSDR_HOME", testsupport::BuildProgramDir().string()};
    testsupport::ScopedEnv NoCapFile{"ORVIKSDR_CAPTURE_FILE", std::nullopt};
    testsupport::ScopedEnv NoPlayFile{"ORVIKSDR_PLAYBACK_FILE", std::nullopt};
    std::vector<ui::MsgBoxRequest> Boxes;
    std::unique_ptr<OrvikDX8> Card;
    std::unique_ptr<frmDX8Events> Events;
};

}  // namespace soundtest
