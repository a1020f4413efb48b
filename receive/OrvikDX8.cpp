#include "receive/OrvikDX8.h"

#include "dsp/Orvik.h"
#include "dsp/OrvikWrappers.h"
#include "frame/core/PublicConstants.h"
#include "frame/frmLog.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Pump.h"
#include "receive/frmDX8Events.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <span>

namespace {

constexpr int32_t FormatPCM = 1;
constexpr int32_t CaptureFlags = 0x102;     // position notify + static
constexpr int32_t SecondaryFlags = 0x18180;  // volume + position notify + global focus + position 2
constexpr int32_t PrimaryFlags = 1;

constexpr const char* UnknownChannels = "Unknown Number of channels, only Mono or Stereo allowed";

// Event handles are non-zero and never reused while the process runs.
int32_t NextEventHandle() {
    static int32_t Next = 0;
    return ++Next;
}

// Descriptions of the entries of a device list.
int32_t ListDescriptions(const std::vector<plat::SoundDevice>& List, std::vector<std::string>& Names) {
    Names.clear();
    for (const plat::SoundDevice& D : List) Names.push_back(D.Description);
    return static_cast<int32_t>(List.size()) - 1;
}

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string Seconds(double S) {
    char Buf[32];
    std::snprintf(Buf, sizeof Buf, "%.3f s", S);
    return Buf;
}

// "1: name, 2: name, ..." for the stderr and trace lines about a stored device index.
std::string Numbered(const std::vector<plat::SoundDevice>& List) {
    std::string Out;
    for (size_t i = 0; i < List.size(); ++i)
        Out += (i ? ", " : "") + std::to_string(i + 1) + ": " + List[i].Description;
    return Out.empty() ? "none" : Out;
}

// Entry Index (1-based) of a device list, if there is one.
std::optional<plat::SoundDevice> DeviceAt(const std::vector<plat::SoundDevice>& List, int32_t Index) {
    if (Index < 1 || static_cast<size_t>(Index) > List.size()) return std::nullopt;
    return List[static_cast<size_t>(Index) - 1];
}

}  // namespace

OrvikDX8::OrvikDX8(std::unique_ptr<plat::SoundSystem> System)
    : Sound(System ? std::move(System) : plat::MakeSoundSystem()) {
    LetSamplesPerEvent(2048);
}

OrvikDX8::~OrvikDX8() {
    if (Prepared) ReleaseDevices();
    if (SoundCard == this) SoundCard = nullptr;  // the event window must not call a dead object
}

void OrvikDX8::LetSamplesPerEvent(int32_t Value) {
    mSamplesPerEvent = Value;
    const size_t Frames = static_cast<size_t>(std::max(Value, 0));
    CaptureBlockBytes = static_cast<int32_t>(Frames) * mNoChannelsIn * 2;
    PlaybackBlockBytes = static_cast<int32_t>(Frames) * mNoChannelsOut * 2;
    CaptureBlock.assign(static_cast<size_t>(std::max(mNoChannelsIn, 0)) * Frames + 1, 0);
    OutBuffer.assign(static_cast<size_t>(std::max(mNoChannelsOut, 0)) * Frames * RingBlocks + 1, 0);
}

int32_t OrvikDX8::OutputAttenuation() const {
    if (mOutputAttenuation < 0) return static_cast<int32_t>(std::nearbyint(mOutputAttenuation / 100.0));
    return mOutputAttenuation;
}

void OrvikDX8::LetOutputAttenuation(int32_t Value) { mOutputAttenuation = std::max(Value, -10000); }

int32_t OrvikDX8::GetPlayDeviceNames(std::vector<std::string>& DeviceNames) const {
    return ListDescriptions(Sound->PlaybackDevices(), DeviceNames);
}

int32_t OrvikDX8::GetCapDeviceNames(std::vector<std::string>& DeviceNames) const {
    return ListDescriptions(Sound->CaptureDevices(), DeviceNames);
}

// ---- Events ----------------------------------------------------------------------------------

int32_t OrvikDX8::CreateEvent(frmDX8Events* Window) {
    if (!Window) return 0;
    const int32_t Handle = NextEventHandle();
    Events.emplace_back(Handle, Window);
    return Handle;
}

void OrvikDX8::DestroyEvent(int32_t Handle) {
    std::erase_if(Events, [Handle](const auto& E) { return E.first == Handle; });
}

void OrvikDX8::WindowClosed(frmDX8Events* Window) {
    for (auto& E : Events)
        if (E.second == Window) E.second = nullptr;
    if (mEventForm == Window) mEventForm = nullptr;
}

// A buffer finished block Block: signal every event whose position lies in that block.
void OrvikDX8::Signal(const std::vector<NotifyEntry>& Table, int32_t BlockBytes, int32_t Block) {
    if (BlockBytes <= 0) return;
    // The handler may release the devices and so empty the table: check the bound each time.
    for (size_t i = 0; i < Table.size(); ++i) {
        const NotifyEntry E = Table[i];
        if (E.hEvent == 0 || E.Offset / BlockBytes != Block) continue;
        frmDX8Events* Window = nullptr;
        for (const auto& [Handle, W] : Events)
            if (Handle == E.hEvent) Window = W;
        if (Window) Window->DirectXEvent8_DXCallback(E.hEvent);
    }
}

// ---- Preparing and releasing ----------------------------------------------------------------

bool OrvikDX8::OpenDevices() {
    mLastErr = 0;
    mLastErrText.clear();
    mLastErrDeviceId.clear();
    const auto& PlayList = Sound->PlaybackDevices();
    const auto& CapList = Sound->CaptureDevices();
    int32_t PlayIndex = Sound->PlaybackIndexFor(mCurrentPlaybackDevice);
    int32_t CapIndex = Sound->CaptureIndexFor(mCurrentCaptureDevice);
    PlaybackDevice = DeviceAt(PlayList, PlayIndex);
    ui::DoEvents();
    CaptureDevice = DeviceAt(CapList, CapIndex);
    ui::DoEvents();
    if (!PlaybackDevice || !CaptureDevice) {
        const std::string Why = "OrvikDX8.OpenDevices:stored sound device not in the list: playback " +
                                std::to_string(mCurrentPlaybackDevice) + (PlaybackDevice ? "" : " (missing)") +
                                ", capture " + std::to_string(mCurrentCaptureDevice) +
                                (CaptureDevice ? "" : " (missing)") + "; playback devices " + Numbered(PlayList) +
                                "; capture devices " + Numbered(CapList);
        std::fprintf(stderr, "OrvikSDR: %s\n", Why.c_str());
        frmLog::AddLog(Why);
        // A number left from another machine or a removed card: device 1 keeps the receiver
        // working, and the box tells which number was wrong and what there is.
        std::string Told;
        const auto FallBack = [&](const char* Kind, const std::vector<plat::SoundDevice>& List, int32_t& Current,
                                  int32_t& Index, std::optional<plat::SoundDevice>& Device) {
            if (Device || List.empty()) return;
            Told += std::string(Told.empty() ? "" : "\r\n") + "The stored sound " + Kind + " device " +
                    std::to_string(Current) + " is not there; the " + Kind + " devices are " + Numbered(List) +
                    ". Using device 1, " + List.front().Description + ".";
            Current = Index = 1;
            Device = List.front();
        };
        FallBack("playback", PlayList, mCurrentPlaybackDevice, PlayIndex, PlaybackDevice);
        FallBack("capture", CapList, mCurrentCaptureDevice, CapIndex, CaptureDevice);
        if (!PlaybackDevice || !CaptureDevice) {
            ui::MsgBox("Unable to start DirectSound. Check proper sound card installation", ui::vbOKOnly);
            mLastErr = ErrDeviceOpen;
            return true;  // the missing buffers fail the notifications
        }
        ui::MsgBox(Told, ui::vbOKOnly | ui::vbExclamation);
    }

    CaptureDesc = {};
    CaptureDesc.Flags = CaptureFlags;
    CaptureDesc.Channels = mNoChannelsIn;
    CaptureDesc.SamplesPerSec = mFSampling;
    CaptureDesc.BitsPerSample = mBitsPerSample;
    CaptureDesc.BlockAlign = static_cast<int32_t>(std::nearbyint(mBitsPerSample * mNoChannelsIn / 8.0));
    CaptureDesc.AvgBytesPerSec = CaptureDesc.BlockAlign * mFSampling;
    CaptureBlockBytes = CaptureDesc.BlockAlign * mSamplesPerEvent;
    CaptureDesc.BufferBytes = CaptureBlockBytes * mNoBlocksInBuffer;

    // Playback always runs at the output rate, whatever the capture rate.
    SecondaryDesc = {};
    SecondaryDesc.Flags = SecondaryFlags;
    SecondaryDesc.Channels = mNoChannelsOut;
    SecondaryDesc.SamplesPerSec = PublicConstants::OutputSampleRate;
    SecondaryDesc.BitsPerSample = mBitsPerSample;
    SecondaryDesc.BlockAlign = static_cast<int32_t>(std::nearbyint(mBitsPerSample / 8.0 * mNoChannelsOut));
    SecondaryDesc.AvgBytesPerSec = SecondaryDesc.BlockAlign * PublicConstants::OutputSampleRate;
    PlaybackBlockBytes = SecondaryDesc.BlockAlign * mSamplesPerEvent;
    SecondaryDesc.BufferBytes = PlaybackBlockBytes * mNoBlocksInBuffer * mInp2OutpBufferRatio;

    PrimaryDesc = SecondaryDesc;
    PrimaryDesc.Flags = PrimaryFlags;
    PrimaryDesc.BufferBytes = 0;
    PrimaryDesc.Guid3DAlgorithm = "0";

    if (mhWnd == 0) {
        mLastErr = ErrCooperative;
        return false;
    }
    ui::DoEvents();
    PrimaryBuffer = true;
    ui::DoEvents();

    // The devices take 16-bit samples only.
    std::string Error;
    const int32_t PlayBlocks = mNoBlocksInBuffer * mInp2OutpBufferRatio;
    if (mBitsPerSample == 16)
        SecondaryBuffer = Sound->OpenPlayback(
            PlaybackDevice->Id, {SecondaryDesc.SamplesPerSec, mNoChannelsOut}, mSamplesPerEvent, PlayBlocks,
            [this](int32_t Block) { Signal(PlaybackNotify, PlaybackBlockBytes, Block); }, Error);
    ui::DoEvents();
    if (!SecondaryBuffer) {
        mLastErr = ErrBufferCreate;
        mLastErrText = "playback device " + std::to_string(PlayIndex) + ", " + PlaybackDevice->Description +
                       ": " + (mBitsPerSample == 16 ? Error : "16-bit samples only");
        mLastErrDeviceId = PlaybackDevice->Id;
        return false;
    }
    if (mBitsPerSample == 16)
        CaptureBuffer = Sound->OpenCapture(
            CaptureDevice->Id, {mFSampling, mNoChannelsIn}, mSamplesPerEvent, mNoBlocksInBuffer,
            [this](int32_t Block) { Signal(CaptureNotify, CaptureBlockBytes, Block); }, Error);
    ui::DoEvents();
    if (!CaptureBuffer) {
        mLastErr = ErrBufferCreate;
        mLastErrText = "capture device " + std::to_string(CapIndex) + ", " + CaptureDevice->Description +
                       ": " + (mBitsPerSample == 16 ? Error : "16-bit samples only");
        mLastErrDeviceId = CaptureDevice->Id;
        return false;
    }
    return true;
}

bool OrvikDX8::SetNotifications() {
    if (!CaptureBuffer || !SecondaryBuffer || CaptureBlockBytes <= 0 || PlaybackBlockBytes <= 0) {
        if (mLastErr == 0) mLastErr = ErrNotifications;
        return false;
    }
    auto Make = [this](std::vector<NotifyEntry>& Table, int32_t BufferBytes, int32_t BlockBytes) {
        const int32_t n = BufferBytes / BlockBytes;
        Table.assign(static_cast<size_t>(std::max(n, 0)), NotifyEntry{});
        for (int32_t i = 0; i < n; ++i) {
            const int32_t Handle = CreateEvent(mEventForm);
            if (Handle == 0) return false;
            Table[static_cast<size_t>(i)] = {(i + 1) * BlockBytes - 1, Handle};
        }
        return true;
    };
    if (!Make(CaptureNotify, CaptureBuffer->BufferBytes(), CaptureBlockBytes) ||
        !Make(PlaybackNotify, SecondaryBuffer->BufferBytes(), PlaybackBlockBytes)) {
        mLastErr = ErrNotifications;
        return false;
    }
    return true;
}

bool OrvikDX8::PrepareDevices() {
    if (Prepared) return true;
    Figures = {};
    FaultTold = false;
    RecentResets.clear();
    LastPlayedAt = -1.0;
    if (OpenDevices() && SetNotifications()) {
        Prepared = true;
        return true;
    }
    // Nothing half-made stays open: a device held here could not be opened by the next try.
    const int32_t Err = mLastErr;
    Prepared = true;
    ReleaseDevices();
    mLastErr = Err;
    return false;
}

void OrvikDX8::ReleaseDevices() {
    if (!Prepared) return;
    if (mInAction) StopSound();
    // Whatever a recovery left running stops before anything is taken down.
    if (CaptureBuffer) CaptureBuffer->Stop();
    if (SecondaryBuffer) SecondaryBuffer->Stop();
    if (Figures.BlocksCaptured > 0) TraceHealth("OrvikDX8.ReleaseDevices");
    for (std::vector<NotifyEntry>* Table : {&CaptureNotify, &PlaybackNotify}) {
        // The pump may run a release of its own, which empties the table.
        for (size_t i = 0; i < Table->size(); ++i) {
            ui::DoEvents();
            if (i < Table->size() && (*Table)[i].hEvent != 0) DestroyEvent((*Table)[i].hEvent);
        }
        Table->assign(1, NotifyEntry{});
    }
    CaptureDevice.reset();
    SecondaryBuffer.reset();
    CaptureBuffer.reset();
    PrimaryBuffer = false;
    PlaybackDevice.reset();
    Prepared = false;
}

// ---- Running ------------------------------------------------------------------------------

void OrvikDX8::ResetRing() {
    OutBufferWritePtr = 0;
    OutBufferWritePtrWrap = false;
    OutBufferReadPtr = 0;
    OutBufferReadPtrWrap = false;
    BlocksWritten = BlocksRead = 0;
}

bool OrvikDX8::StartSound() {
    if (mInAction) return true;
    if (!Prepared && !PrepareDevices()) return false;
    ResetRing();
    mInAction = true;
    OutDelay = mNoBlocksInBuffer * mInp2OutpBufferRatio - 1;
    if (!CaptureBuffer || !CaptureBuffer->Start()) {
        // Nothing runs, so the next start must not be taken for a repeat.
        mInAction = false;
        return false;
    }
    return true;
}

void OrvikDX8::StopSound() {
    if (!Prepared || !mInAction) return;
    if (CaptureBuffer) CaptureBuffer->Stop();
    if (SecondaryBuffer) SecondaryBuffer->Stop();
    LastPlayedAt = -1.0;
    do {
        ui::DoEvents();
    } while (CaptureBuffer && CaptureBuffer->IsCapturing());
    do {
        ui::DoEvents();
    } while (SecondaryBuffer && SecondaryBuffer->IsPlaying());
    mInAction = false;
}

void OrvikDX8::StartPlayback() {
    // A handler of DataReady may have stopped the sound: playing on would loop the buffer.
    if (!mInAction || !SecondaryBuffer) return;
    // The buffer still holds the last round of a previous run (before a power cycle or a
    // recovery of the ring); it would sound first.
    const std::vector<int16_t> Silence(static_cast<size_t>(std::max(SecondaryBuffer->BufferBytes(), 0)) / 2, 0);
    SecondaryBuffer->Write(0, Silence);
    SecondaryBuffer->Start();
    LastPlayedAt = -1.0;
    if (Figures.DeviceStarts != SecondaryBuffer->DeviceStarts()) {
        Figures.DeviceStarts = SecondaryBuffer->DeviceStarts();
        Figures.DeviceLatencySeconds = SecondaryBuffer->LatencySeconds();
        frmLog::AddLog("OrvikDX8.StartPlayback:" + (PlaybackDevice ? PlaybackDevice->Description : std::string()) +
                       " stream started (" + std::to_string(Figures.DeviceStarts) + "), latency " +
                       Seconds(Figures.DeviceLatencySeconds));
    }
}

OrvikDX8::PlaybackHealth OrvikDX8::Health() const { return Figures; }

// A playback device that gave up part of its work (a recording file that cannot be written)
// plays on; the user hears of it once. The box is shown from the event loop, not from inside
// the notification.
void OrvikDX8::TellDeviceFault() {
    if (!SecondaryBuffer) return;
    const std::string Fault = SecondaryBuffer->DeviceFault();
    if (Fault.empty()) return;
    FaultTold = true;
    frmLog::AddLog("OrvikDX8.EventHandler:playback device fault: " + Fault);
    std::fprintf(stderr, "OrvikSDR: %s\n", Fault.c_str());
    ui::PostMsgBox("The recording of the playback has stopped.\n" + Fault +
                       "\nWhat was recorded up to then is kept; reception goes on.",
                   ui::vbOKOnly | ui::vbExclamation);
}

void OrvikDX8::TraceHealth(const char* Where) const {
    std::ostringstream Line;
    Line << Where << ":playback " << (PlaybackDevice ? PlaybackDevice->Description : std::string()) << ", latency "
         << Seconds(Figures.DeviceLatencySeconds) << ", stream starts " << Figures.DeviceStarts << ", blocks captured "
         << Figures.BlocksCaptured << ", played " << Figures.BlocksPlayed << ", longest gap "
         << Seconds(Figures.LongestGapSeconds) << ", ring resets " << Figures.RingResets;
    frmLog::AddLog(Line.str());
}

// A device whose buffer is larger than the ring, or one that keeps stalling, would reset the
// ring over and over; one reset now and then (a stall of the device, a slow handler) is what
// the recovery is for. More than one within 10 s is a fault worth a line of its own.
void OrvikDX8::NoteRingReset(const char* Why) {
    ++Figures.RingResets;
    const double Now = SteadySeconds();
    std::erase_if(RecentResets, [Now](double T) { return Now - T > 10.0; });
    RecentResets.push_back(Now);
    const std::string Device = PlaybackDevice ? PlaybackDevice->Description : std::string();
    const double Latency = SecondaryBuffer ? SecondaryBuffer->LatencySeconds() : 0.0;
    frmLog::AddLog(std::string("OrvikDX8.EventHandler:playback ring ") + Why + ", reset on " + Device + ", latency " +
                   Seconds(Latency));
    if (RecentResets.size() > 1) {
        const std::string Fault = "OrvikDX8.EventHandler:fault: " + std::to_string(RecentResets.size()) +
                                  " playback ring resets within 10 s on " + Device + ", latency " + Seconds(Latency);
        frmLog::AddLog(Fault);
        std::fprintf(stderr, "OrvikSDR: %s\n", Fault.c_str());
    }
}

// ---- Blocks ---------------------------------------------------------------------------------

void OrvikDX8::Capture(SampleBlock& Channel1, SampleBlock& Channel2) {
    if (mNoChannelsIn != 1 && mNoChannelsIn != 2) {
        ui::MsgBox(UnknownChannels, ui::vbOKOnly);
        mLastErr = ErrChannels;
        return;
    }
    const size_t Frames = static_cast<size_t>(std::max(mSamplesPerEvent, 0));
    // Blocks smaller than a block would be written past their end.
    if (Channel1.size() < Frames || Channel2.size() < Frames ||
        CaptureBlock.size() < Frames * static_cast<size_t>(mNoChannelsIn))
        return;
    if (mNoChannelsIn == 2) {
        Orvik::DllCall(&Orvik::DllRoutines::DeInterlace_16_2, static_cast<const int16_t*>(CaptureBlock.data()),
                       Channel1.data(), Channel2.data(), mSamplesPerEvent);
    } else {
        Orvik::Copy16(CaptureBlock.data(), Channel1.data(), mSamplesPerEvent);
        Orvik::Copy16(CaptureBlock.data(), Channel2.data(), mSamplesPerEvent);
    }
}

void OrvikDX8::Output(const SampleBlock& Channel1, const SampleBlock& Channel2, int32_t) {
    if (mNoChannelsOut != 1 && mNoChannelsOut != 2) {
        ui::MsgBox(UnknownChannels, ui::vbOKOnly);
        mLastErr = ErrChannels;
        return;
    }
    const size_t Frames = static_cast<size_t>(std::max(mSamplesPerEvent, 0));
    // A ring sized for other channel counts, or short blocks, would be overrun.
    if (Channel1.size() < Frames || (mNoChannelsOut == 2 && Channel2.size() < Frames) ||
        static_cast<size_t>(OutBufferWritePtr) + Frames * static_cast<size_t>(mNoChannelsOut) > OutBuffer.size())
        return;
    int16_t* Dst = OutBuffer.data() + OutBufferWritePtr;
    if (mNoChannelsOut == 2) {
        Orvik::DllCall(&Orvik::DllRoutines::Interlace_16_2, Channel1.data(), Channel2.data(), Dst,
                       mSamplesPerEvent);
    } else {
        Orvik::Copy16(Channel1.data(), Dst, mSamplesPerEvent);
    }
    OutBufferWritePtrWrap = false;
    OutBufferWritePtr += PlaybackBlockBytes;
    if (OutBufferWritePtr >= static_cast<int32_t>(OutBuffer.size()) - 1) {
        OutBufferWritePtr = 0;
        OutBufferWritePtrWrap = true;
    }
    ++BlocksWritten;
}

bool OrvikDX8::EventHandler(int32_t eventid, SampleBlock& Channel1, SampleBlock& Channel2) {
    if (eventid == 0) return false;  // the entry of an emptied table
    for (size_t i = 0; i < CaptureNotify.size(); ++i) {
        if (CaptureNotify[i].hEvent != eventid) continue;
        const int32_t Start = CaptureNotify[i].Offset - CaptureBlockBytes + 1;
        const size_t Samples = static_cast<size_t>(std::max(CaptureBlockBytes, 0)) / 2;
        if (CaptureBuffer && Samples <= CaptureBlock.size())
            CaptureBuffer->Read(Start, std::span<int16_t>(CaptureBlock.data(), Samples));
        Capture(Channel1, Channel2);
        ++Figures.BlocksCaptured;
        if (DataReady) DataReady(Channel1, Channel2, mSamplesPerEvent);
        if (OutDelay > 0) {
            --OutDelay;
            if (OutDelay <= 0) StartPlayback();
        }
        return true;
    }
    for (size_t i = 0; i < PlaybackNotify.size(); ++i) {
        if (PlaybackNotify[i].hEvent != eventid) continue;
        const int32_t Offset = PlaybackNotify[i].Offset;
        if (SecondaryBuffer) SecondaryBuffer->SetVolume(mOutputAttenuation < 0 ? mOutputAttenuation : 0);
        if (!FaultTold) TellDeviceFault();

        // The ring holds eight block positions. Fewer than one block waiting means the
        // producer fell behind (the ring ran dry); all eight or more means the writer has
        // lapped the reader. Either way the delay would stay wrong for good, so playback
        // stops and restarts as at start.
        const int64_t Positions =
            PlaybackBlockBytes > 0 ? (static_cast<int64_t>(OutBuffer.size()) - 1 + PlaybackBlockBytes - 1) / PlaybackBlockBytes : 0;
        const int64_t Waiting = BlocksWritten - BlocksRead;
        const double Now = SteadySeconds();
        if (LastPlayedAt >= 0.0) Figures.LongestGapSeconds = std::max(Figures.LongestGapSeconds, Now - LastPlayedAt);
        LastPlayedAt = Now;
        ++Figures.BlocksPlayed;
        if (Waiting < 1 || Waiting > Positions - 1) {
            NoteRingReset(Waiting < 1 ? "ran dry" : "lapped");
            OutBufferWritePtr = 0;
            OutBufferReadPtr = 0;
            BlocksWritten = BlocksRead = 0;
            OutBufferWritePtrWrap = false;
            OutDelay = mNoBlocksInBuffer * mInp2OutpBufferRatio - 1;
            if (SecondaryBuffer) SecondaryBuffer->Stop();
            return false;
        }

        if (DataOut) DataOut(OutBuffer, OutBufferReadPtr, PlaybackBlockBytes);
        const size_t Samples = static_cast<size_t>(std::max(PlaybackBlockBytes, 0)) / 2;
        if (static_cast<size_t>(OutBufferReadPtr) + Samples <= OutBuffer.size()) {
            int16_t* Block = OutBuffer.data() + OutBufferReadPtr;
            if (SecondaryBuffer)
                SecondaryBuffer->Write(Offset - PlaybackBlockBytes + 1, std::span<const int16_t>(Block, Samples));
            Orvik::Zero16(Block, static_cast<int32_t>(Samples));
        }
        OutBufferReadPtrWrap = false;
        OutBufferReadPtr += PlaybackBlockBytes;
        if (OutBufferReadPtr >= static_cast<int32_t>(OutBuffer.size()) - 1) {
            OutBufferReadPtr = 0;
            OutBufferReadPtrWrap = true;
        }
        ++BlocksRead;
        return false;
    }
    return false;
}
