#pragma once
// The sound object: captures the receiver's signal in fixed blocks and plays the processed
// audio back.
//
// Capture and playback each use a looping buffer of equal blocks with a notification at the
// end of every block. Notifications reach the hidden event window (frmDX8Events), which hands
// them to EventHandler of the program's SoundCard. A captured block is split into the event
// window's Channel1/Channel2 and raised at once as DataReady; output blocks go through a ring
// of eight block positions that feeds the playback buffer one block behind the notifications.
// Playback starts right after the DataReady of the third captured block.
//
// Everything here runs on the GUI thread; the device threads of plat::SoundSystem only move
// samples through its lock-free rings. PrepareDevices, StopSound and ReleaseDevices pump
// window messages, so notifications and timers can run in their middle.
#include "platform/sound/Sound.h"
#include "receive/SampleBlock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class frmDX8Events;

class OrvikDX8 {
public:
    // LastErr values.
    static constexpr int32_t ErrDeviceOpen = 1000;     // a device index names no device
    static constexpr int32_t ErrChannels = 1001;       // channel count other than 1 or 2
    static constexpr int32_t ErrBufferCreate = 1002;   // the device did not take the buffer format
    static constexpr int32_t ErrNotifications = 1003;  // no event window, or no buffer to notify from
    static constexpr int32_t ErrCooperative = 1004;    // no cooperative window (hWnd 0)

    static constexpr int32_t RingBlocks = 16;  // ring length in blocks of NoChannelsOut x SamplesPerEvent

    // System null: the program's sound system (plat::MakeSoundSystem). The device lists are
    // made here and kept; devices added later are not listed.
    explicit OrvikDX8(std::unique_ptr<plat::SoundSystem> System = nullptr);
    ~OrvikDX8();  // releases the devices when still prepared
    OrvikDX8(const OrvikDX8&) = delete;
    OrvikDX8& operator=(const OrvikDX8&) = delete;

    // ---- Properties ----
    int32_t FSampling() const { return mFSampling; }
    void LetFSampling(int32_t Value) { mFSampling = Value; }
    int32_t BitsPerSample() const { return mBitsPerSample; }
    void LetBitsPerSample(int32_t Value) { mBitsPerSample = Value; }
    int32_t NoChannelsIn() const { return mNoChannelsIn; }
    void LetNoChannelsIn(int32_t Value) { mNoChannelsIn = Value; }
    int32_t NoChannelsOut() const { return mNoChannelsOut; }
    void LetNoChannelsOut(int32_t Value) { mNoChannelsOut = Value; }
    int32_t SamplesPerEvent() const { return mSamplesPerEvent; }
    // Also sizes both block sizes, the capture block buffer and the ring (zeroed) for the
    // channel counts set at this moment: set the channel counts first.
    void LetSamplesPerEvent(int32_t Value);
    int32_t NoBlocksInBuffer() const { return mNoBlocksInBuffer; }
    void LetNoBlocksInBuffer(int32_t Value) { mNoBlocksInBuffer = Value; }
    int32_t Inp2OutpBufferRatio() const { return mInp2OutpBufferRatio; }
    void LetInp2OutpBufferRatio(int32_t Value) { mInp2OutpBufferRatio = Value; }
    // Stored in 1/100 dB, below -10000 as -10000. Read back in whole dB (rounded) when negative,
    // as stored otherwise.
    int32_t OutputAttenuation() const;
    void LetOutputAttenuation(int32_t Value);
    int32_t CurrentCaptureDevice() const { return mCurrentCaptureDevice; }
    void LetCurrentCaptureDevice(int32_t Value) { mCurrentCaptureDevice = Value; }
    int32_t CurrentPlaybackDevice() const { return mCurrentPlaybackDevice; }
    void LetCurrentPlaybackDevice(int32_t Value) { mCurrentPlaybackDevice = Value; }
    int32_t hWnd() const { return mhWnd; }
    void LethWnd(int32_t Value) { mhWnd = Value; }
    frmDX8Events* EventForm() const { return mEventForm; }
    void LetEventForm(frmDX8Events* Value) { mEventForm = Value; }
    int32_t LastErr() const { return mLastErr; }
    void LetLastErr(int32_t Value) { mLastErr = Value; }
    // Why the last buffer creation failed, as the sound system gave it ("" when none did).
    const std::string& LastErrText() const { return mLastErrText; }
    // The device whose buffer creation failed last ("" when none did).
    const std::string& LastErrDeviceId() const { return mLastErrDeviceId; }
    bool InAction() const { return mInAction; }
    void LetInAction(bool Value) { mInAction = Value; }

    // ---- Public variables ----
    bool Prepared = false;               // devices, buffers and notifications exist
    int32_t OutDelay = 0;                // capture blocks still to come before playback starts
    bool OutBufferWritePtrWrap = false;  // the ring's write position has just returned to 0
    bool OutBufferReadPtrWrap = false;   // the ring's read position has just returned to 0

    // The ring's write and read positions (element indexes), for statistics and tests.
    int32_t OutBufferWritePos() const { return OutBufferWritePtr; }
    int32_t OutBufferReadPos() const { return OutBufferReadPtr; }

    // How the playback went since the devices were prepared: resets of the ring (its
    // recovery), played and captured blocks, the longest wait between two played blocks.
    struct PlaybackHealth {
        int64_t RingResets = 0;
        int64_t BlocksPlayed = 0, BlocksCaptured = 0;
        double LongestGapSeconds = 0.0;  // between two playback notifications while playing
        int64_t DeviceStarts = 0;        // starts of the playback device's stream
        double DeviceLatencySeconds = 0.0;
    };
    PlaybackHealth Health() const;

    // ---- Operations ----
    // Failures are passed to the caller as false; Prepared then stays false.
    bool PrepareDevices();
    void ReleaseDevices();
    // False when the devices could not be prepared or capture did not start.
    bool StartSound();
    void StopSound();
    // Device descriptions in list order (element 0 = device 1); result: count - 1.
    int32_t GetPlayDeviceNames(std::vector<std::string>& DeviceNames) const;
    int32_t GetCapDeviceNames(std::vector<std::string>& DeviceNames) const;
    // Splits the capture block buffer into the two blocks.
    void Capture(SampleBlock& Channel1, SampleBlock& Channel2);
    // Puts one block into the ring at the write position and advances it. NoSamples is unused:
    // a block is always SamplesPerEvent frames.
    void Output(const SampleBlock& Channel1, const SampleBlock& Channel2, int32_t NoSamples);
    // Handles one notification; true for a capture notification.
    bool EventHandler(int32_t eventid, SampleBlock& Channel1, SampleBlock& Channel2);

    // ---- Events ----
    std::function<void(SampleBlock& Channel1, SampleBlock& Channel2, int32_t NoSamples)> DataReady;
    // The ring, the read position and the playback block size in bytes, just before the next
    // ring block goes to the card.
    std::function<void(std::vector<int16_t>& Ring, int32_t ReadPos, int32_t BlockBytes)> DataOut;

    // Event handles the window's callbacks report: a new handle whose signal calls
    // Window->DXCallback, or 0 without a window.
    int32_t CreateEvent(frmDX8Events* Window);
    void DestroyEvent(int32_t Handle);
    // The event window is going away: its events signal nothing from now on.
    void WindowClosed(frmDX8Events* Window);

private:
    struct NotifyEntry {
        int32_t Offset = 0;   // byte position within the buffer
        int32_t hEvent = 0;   // event handle reporting it
    };
    struct BufferDesc {
        int32_t Flags = 0;
        int32_t BufferBytes = 0;
        int32_t Channels = 0, SamplesPerSec = 0, AvgBytesPerSec = 0, BlockAlign = 0, BitsPerSample = 0;
        const char* Guid3DAlgorithm = "";
    };

    bool OpenDevices();
    bool SetNotifications();
    void Signal(const std::vector<NotifyEntry>& Table, int32_t BlockBytes, int32_t Block);
    void ResetRing();
    void StartPlayback();
    void NoteRingReset(const char* Why);
    void TellDeviceFault();
    void TraceHealth(const char* Where) const;

    int32_t mFSampling = 44100;
    int32_t mBitsPerSample = 16;
    int32_t mNoChannelsIn = 2;
    int32_t mNoChannelsOut = 2;
    int32_t mSamplesPerEvent = 0;
    int32_t mNoBlocksInBuffer = 2;
    int32_t mInp2OutpBufferRatio = 2;
    int32_t mOutputAttenuation = 5000;
    int32_t mCurrentCaptureDevice = 1;
    int32_t mCurrentPlaybackDevice = 1;
    int32_t mhWnd = 0;
    frmDX8Events* mEventForm = nullptr;
    int32_t mLastErr = 0;
    std::string mLastErrText;
    std::string mLastErrDeviceId;
    bool mInAction = false;

    std::vector<int16_t> CaptureBlock;  // one captured block, interleaved
    std::vector<int16_t> OutBuffer;     // the playback ring
    int32_t OutBufferWritePtr = 0, OutBufferReadPtr = 0;  // element indexes
    // Blocks put in and taken out since the ring was reset: the distance of the positions
    // without the wrap, so a lapped or dried-up ring is told from a healthy one.
    int64_t BlocksWritten = 0, BlocksRead = 0;
    int32_t CaptureBlockBytes = 0, PlaybackBlockBytes = 0;

    std::unique_ptr<plat::SoundSystem> Sound;  // the root object and both device lists
    std::optional<plat::SoundDevice> PlaybackDevice, CaptureDevice;
    bool PrimaryBuffer = false;  // kept until release; the secondary buffer does the playing
    std::unique_ptr<plat::PlaybackBuffer> SecondaryBuffer;
    std::unique_ptr<plat::CaptureBuffer> CaptureBuffer;
    BufferDesc CaptureDesc, SecondaryDesc, PrimaryDesc;
    std::vector<NotifyEntry> CaptureNotify{NotifyEntry{}}, PlaybackNotify{NotifyEntry{}};
    std::vector<std::pair<int32_t, frmDX8Events*>> Events;  // live event handles

    // Ring resets within the last 10 s (steady-clock seconds), and the run's figures.
    std::vector<double> RecentResets;
    PlaybackHealth Figures;
    double LastPlayedAt = -1.0;
    bool FaultTold = false;  // the playback device's fault has had its message
};

// The program's sound object, set by the main window; null without one.
inline OrvikDX8* SoundCard = nullptr;
