/*
 * Records receiver samples into a mono 16-bit WAV file under a temporary name and plays WAV files
 * back, both through a buffer of two halves. For recording, OpenRecording comes first, AddSamples
 * fills halves, WriteToDisk empties them, CloseRecording completes header and track log, and Save
 * moves the file to its final name. For playback, OpenFile reads the layout, Play loads a half,
 * and GetNextSamples uses it up and asks for the next, which ReadFromDisk loads. Both share the
 * descriptor Fd, with FileIsRecording telling whose it is, so OpenRecording and OpenFile first
 * call CloseFile.
 */
#include "recorder/clsWavFile.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "frame/clsComDlg.h"
#include "frame/core/Convert.h"
#include "frame/frmLog.h"
#include "platform/process/AppPaths.h"
#include "platform/profile/AtomicFile.h"
#include "platform/settings/Settings.h"
#include "platform/sound/WavChunks.h"
#include "platform/ui/MsgBox.h"

static_assert(std::endian::native == std::endian::little, "samples are written as they lie in memory");

namespace {

constexpr const char* App = "OrvikSDR";
constexpr int64_t MaxFileBytes = 2147483647;  // header sizes and track offsets are 32-bit
constexpr int64_t MaxLogBytes = 1 << 26;      // a track log larger than this is no track log of ours

std::string Reason(int Errno) { return Errno ? std::strerror(Errno) : "the disk took only part of the data"; }

// Gives the whole of Path when Sep does not occur in it; "/rec/a.wav" gives "a.wav".
std::string After(const std::string& Path, char Sep = '/') {
    const size_t P = Path.rfind(Sep);
    return P == std::string::npos ? Path : Path.substr(P + 1);
}

// -1 stands for a rate without an option of its own; the callers then leave the selection as it
// is.
int32_t RateOption(int32_t Rate) {
    switch (Rate) {
        case 48000: return 0;
        case 24000: return 1;
        case 12000: return 2;
        case 6000: return 3;
        case 3000: return 4;
        default: return -1;
    }
}

}  // namespace

clsWavFile::clsWavFile() {
    LastDirectory = plat::ProgramDir().string();
    TempFileName = LastDirectory + "/~OrvikWAV.TMP";
    WavSamplingRate = SamplingRate / Decim;
}

// CloseRecording leaves Fd at -1, so the close after it concerns a file opened for playback.
clsWavFile::~clsWavFile() {
    CloseRecording();  // an open recording is finalised and keeps its temporary name
    if (Fd >= 0) ::close(Fd);
    plat::SaveSetting(App, Name, "RecBlockSizeInSamples", std::to_string(RecHalf));
    plat::SaveSetting(App, Name, "Decimator", std::to_string(Decim));
    plat::SaveSetting(App, Name, "WavSamplingRate", std::to_string(WavSamplingRate));
    plat::SaveSetting(App, Name, "SamplingRate", std::to_string(SamplingRate));
    plat::SaveSetting(App, Name, "BitsPerSample", std::to_string(BitsPerSample));
    plat::SaveSetting(App, Name, "LastDirectory", LastDirectory);
    plat::SaveSetting(App, Name, "RecordFileName", RecordFileName);
}

// PreviousMode is what Pause returns to. Places that set Mode directly leave it alone, and setting
// the same mode twice through here makes both equal.
void clsWavFile::SetPlayerMode(int32_t Value) {
    PreviousMode = Mode;
    Mode = Value;
}

// Takes 1, 2, 4, 8 and 16. The file's rate follows at once: a SamplingRate of 48000 with 4 gives
// 12000. A refused value changes nothing.
bool clsWavFile::SetDecimator(int32_t Value) {
    if (Value < 1 || Value > 16 || !std::has_single_bit(static_cast<uint32_t>(Value))) return false;
    Decim = Value;
    WavSamplingRate = SamplingRate / Decim;
    return true;
}

// Rounds down to whole chain blocks: if ChainBlock were 512, 1300 would become 1024. A size out of
// range is replaced by 64 blocks rather than brought to the nearest limit.
void clsWavFile::SetRecBlockSizeInSamples(int64_t Value) {
    Value -= Value % ChainBlock;
    RecHalf = Value < ChainBlock || Value > 1048576 ? 64 * ChainBlock : static_cast<int32_t>(Value);
}

void clsWavFile::init() {
    // Each key defaults to the present value; a value that is no number ends the reading.
    const auto Read = [this](const char* Key, int64_t Current, int64_t& Out) {
        const auto V = ToDouble(plat::GetSetting(App, Name, Key, std::to_string(Current)));
        // The bound keeps llround within 64 bits; init stops at the first refused key, and the
        // keys after it keep their present values.
        if (!V || !std::isfinite(*V) || std::abs(*V) > 1e12) return false;
        Out = static_cast<int64_t>(std::llround(*V));
        return true;
    };
    int64_t V = 0;
    if (!Read("RecBlockSizeInSamples", RecHalf, V)) return;
    SetRecBlockSizeInSamples(V);
    if (!Read("SamplingRate", SamplingRate, V)) return;
    // The receive chain's rate is set by the main window; a stored rate would only put a false
    // rate into recordings' headers and move the player's limit.
    if (V != SamplingRate)
        frmLog::AddLog("clsWavFile.init: stored SamplingRate " + std::to_string(V) + " ignored; the receive chain runs at " +
                       std::to_string(SamplingRate) + " Hz");
    if (!Read("WavSamplingRate", SamplingRate, V)) return;
    if (V > 0 && V <= SamplingRate) WavSamplingRate = static_cast<int32_t>(V);
    if (!Read("BitsPerSample", 16, V)) return;
    BitsPerSample = V == 8 ? 8 : 16;
    if (!Read("NumChannels", 1, V)) return;
    NumChannels = 1;  // the samples written are mono whatever the store says
    LastDirectory = plat::GetSetting(App, Name, "LastDirectory", LastDirectory);
    if (!Read("Decimator", 1, V)) return;
    // The clamp comes before the narrowing, since 4294967298 would otherwise turn into a valid 2.
    // SetDecimator also derives WavSamplingRate anew, so this step comes last and the rate agrees
    // with the decimator whatever the store held for it.
    if (!SetDecimator(static_cast<int32_t>(std::clamp<int64_t>(V, -1, 1 << 20)))) SetDecimator(1);
}

// ---- recording -------------------------------------------------------------------------------

bool clsWavFile::WriteAt(int64_t Offset, const void* Data, size_t Bytes, int& Errno) {
    // Writes at a given offset and leaves the descriptor's own position alone. Errno is set on
    // failure only, so callers start it at 0.
    ++FileCalls;
    const auto* At = static_cast<const char*>(Data);
    // A short write is followed by one for the rest: that one fails with the real cause (a full
    // disk, a file-size limit) or takes the rest.
    while (Bytes > 0) {
        const long N = WriteHook ? WriteHook(Fd, At, Bytes, Offset) : ::pwrite(Fd, At, Bytes, static_cast<off_t>(Offset));
        if (N < 0 && errno == EINTR) continue;
        // A return of 0 has to end the loop as well, or it would ask for the same bytes forever.
        if (N <= 0) {
            Errno = N < 0 ? errno : ENOSPC;  // nothing taken and no reason given
            return false;
        }
        At += N;
        Offset += N;
        Bytes -= static_cast<size_t>(N);
    }
    return true;
}

// The earlier temporary recording (a crash, an exit while a recording was unsaved) is kept
// under a free "Recovered-..." name beside it before the new recording takes its place.
bool clsWavFile::KeepEarlierRecording(int& Errno) {
    Recovered.clear();
    struct stat St {};
    // No earlier file is the normal case and counts as success; any other stat error goes to Errno
    // and stops the new recording.
    if (::stat(TempFileName.c_str(), &St) != 0) return errno == ENOENT || ((Errno = errno), false);
    // A file of 44 bytes or fewer holds a header at most and no sample, so there is nothing to
    // keep.
    if (TempDiscarded || St.st_size <= 44) {
        if (::unlink(TempFileName.c_str()) != 0 && errno != ENOENT) return (Errno = errno), false;
        return true;
    }
    const int F = ::open(TempFileName.c_str(), O_RDWR | O_CLOEXEC);
    if (F < 0) return (Errno = errno), false;
    unsigned char H[44];
    int ReadErr = 0;
    // A file that does not begin with the recorder's header layout is still kept below, with its
    // bytes unchanged.
    if (plat::ReadFileAt(F, 0, H, 44, ReadErr) && std::memcmp(H, "RIFF", 4) == 0 && std::memcmp(H + 36, "data", 4) == 0) {
        // The top byte is widened before its shift, because a byte of 128 or more shifted by 24 as
        // an int would reach the sign bit.
        const uint32_t Data = static_cast<uint32_t>(H[40] | H[41] << 8 | H[42] << 16) | static_cast<uint32_t>(H[43]) << 24;
        // OpenRecording writes size 0, and UpdateWavHeader replaces it at the close. A file of
        // 1047 bytes gets a data size of 1002: 1003 bytes follow the header, and the mask drops
        // the half sample.
        if (Data == 0) {
            // A placeholder: the recording ended without its close; the sizes follow from the length.
            const int64_t Bytes = std::min<int64_t>((St.st_size - 44) & ~int64_t{1}, MaxFileBytes - 44);
            const uint32_t Rate = static_cast<uint32_t>(H[24] | H[25] << 8 | H[26] << 16) | static_cast<uint32_t>(H[27]) << 24;
            const auto Fixed = TrackLogFile::BuildHeader(Rate, 1, 16, static_cast<uint32_t>(Bytes));
            int Err = 0;
            const int Saved = Fd;
            // WriteAt writes to Fd, so F takes its place for this one write; it is put back before
            // any return.
            Fd = F;
            const bool Ok = WriteAt(0, Fixed.data(), Fixed.size(), Err) && ::fsync(F) == 0;
            Fd = Saved;
            if (!Ok) {
                // Err is still 0 when fsync was the step that failed, and errno is read before the
                // close can change it.
                Errno = Err ? Err : errno;
                ::close(F);
                return false;
            }
        }
    }
    ::close(F);
    const std::filesystem::path Folder = std::filesystem::path(TempFileName).parent_path();
    char Stamp[32];
    const std::time_t T = std::time(nullptr);
    std::tm L{};
    localtime_r(&T, &L);
    std::strftime(Stamp, sizeof Stamp, "%Y%m%d-%H%M%S", &L);
    // Recordings kept within the same second get "-2", "-3" and so on. The old name is removed
    // only after the new one exists, so the recording has a name at every moment.
    for (int N = 1; N < 1000; ++N) {
        const std::filesystem::path Kept =
            Folder / (std::string("Recovered-") + Stamp + (N > 1 ? "-" + std::to_string(N) : "") + ".wav");
        // link fails on an existing name, so nothing is ever replaced
        if (::link(TempFileName.c_str(), Kept.c_str()) == 0) {
            ::unlink(TempFileName.c_str());
            plat::SyncFolder(Folder.empty() ? "." : Folder);
            Recovered = Kept.string();
            return true;
        }
        if (errno == EEXIST) continue;
        // File systems without hard links answer with one of these two codes; for them the file is
        // renamed instead.
        if (errno != EPERM && errno != EOPNOTSUPP) return (Errno = errno), false;
        std::error_code Ec;
        // rename would replace a file of that name, so the name is tested first.
        if (std::filesystem::exists(Kept, Ec)) continue;
        if (::rename(TempFileName.c_str(), Kept.c_str()) != 0) return (Errno = errno), false;
        Recovered = Kept.string();
        return true;
    }
    Errno = EEXIST;
    return false;
}

// Returns Done, AlreadyRecording or an errno value. The counters are cleared before the file is
// made, and the flags that let AddSamples and WriteToDisk work are set once the header is on file.
int16_t clsWavFile::OpenRecording() {
    if (IsRecording) return AlreadyRecording;
    // This has to precede KeepEarlierRecording: closing a recording that is still open sets
    // TempDiscarded, which decides there whether the old file is deleted or kept. It also empties
    // the buffers, so they are sized after it.
    CloseFile();
    RecBuffer.assign(2 * static_cast<size_t>(RecHalf), 0);
    Decimated.assign(static_cast<size_t>(RecHalf / Decim), 0);
    TrackLog.assign(1, TrackLogRecord{});
    RecordCount = 0;
    NumSamples = FileSize = Queued = TotSamplesOut = DataSamples = 0;
    LastTunedFrequency = 0;
    FillHalf = FillOffset = Waiting = WaitingHalf = 0;
    ErrorText.clear();
    // The rate the samples are written at, whatever file the player had open before.
    RecordRate = WavSamplingRate = SamplingRate / Decim;
    if (SamplesPlayed) SamplesPlayed(0, 0);
    // The data size of 0 marks a recording that has not been closed; KeepEarlierRecording and
    // ParseOpenFile both look for it.
    const auto Header = TrackLogFile::BuildHeader(static_cast<uint32_t>(RecordRate), 1, 16, 0);
    FileSize = 44;

    int Errno = 0;
    const auto Fail = [&](int E) {
        Fd = -1;
        FileIsRecording = false;
        IsRecording = false;
        SetError("Unable to create " + TempFileName + "\r\n" + Reason(E));
        // The result must differ from Done even without an errno value, hence EIO.
        return static_cast<int16_t>(E ? E : EIO);
    };
    if (!KeepEarlierRecording(Errno)) return Fail(Errno);
    // Cleared once the old file has been dealt with; after a failure above, the mark is still
    // there for the next attempt.
    TempDiscarded = false;
    Fd = ::open(TempFileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (Fd < 0) return Fail(errno);
    if (!WriteAt(0, Header.data(), Header.size(), Errno)) {
        ::close(Fd);
        ::unlink(TempFileName.c_str());
        return Fail(Errno);
    }
    WritePos = 44;
    FileIsRecording = true;
    IsRecording = true;
    IsClosed = false;
    IsPaused = false;
    StatusOfMedia = 3;
    Mode = ModeRecording;
    SaveFileName.clear();
    const int32_t F = TunedFrequency ? TunedFrequency() : 0;
    // Comes after the flags are set, because NewLogRecord returns at once without them. Queued is
    // 0 here, so the first track starts at byte 44, right behind the header.
    NewLogRecord(F);
    return Done;
}

// Copies samples into the halves and writes nothing itself; a full half is announced through
// WriteNextBlockToDisk. Samples arrive at the chain's rate and are decimated later, in WriteHalf.
int16_t clsWavFile::AddSamples(std::span<const int16_t> Samples, int32_t Count) {
    if (!IsRecording || !FileIsRecording) return NoRecordingOpen;
    if (Mode == ModePaused || Mode == ModeStopped) return PlayerStopped;
    // A negative Count becomes 0, and a Count beyond the span is cut to it.
    const int32_t N = static_cast<int32_t>(std::min<size_t>(Samples.size(), static_cast<size_t>(std::max(Count, 0))));
    if (N == 0) return Done;
    // Both halves wait for the disk: the block has nowhere to go and is not counted.
    if (Waiting == 2 || (Waiting == 1 && WaitingHalf == FillHalf)) {
        if (WriteNextBlockToDisk) WriteNextBlockToDisk();
        return Overrun;
    }
    int32_t Taken = 0;
    while (Taken < N) {
        if (Waiting == 2) break;  // the rest would overwrite a half not yet written
        // A block may cross from one half into the other: with RecHalf 1024, FillOffset 900 and
        // 512 samples, 124 go into the first and 388 into the second.
        const int32_t Part = std::min(N - Taken, RecHalf - FillOffset);
        std::copy_n(Samples.data() + Taken, Part, RecBuffer.data() + static_cast<size_t>(FillHalf) * RecHalf + FillOffset);
        Taken += Part;
        FillOffset += Part;
        if (FillOffset == RecHalf) {
            // WaitingHalf names the older of the waiting halves. It is set here only when none
            // waits, so the halves reach the file in the order they were filled.
            if (Waiting == 0) WaitingHalf = FillHalf;
            ++Waiting;
            FillOffset = 0;
            FillHalf ^= 1;
        }
    }
    // Queued counts what was taken, at the chain's rate. NewLogRecord turns it into a byte offset,
    // so a dropped sample must not be counted.
    Queued += Taken;
    if (BlockTaken && Taken > 0) BlockTaken(Samples.first(static_cast<size_t>(Taken)));
    if (Queued % (16 * static_cast<int64_t>(N)) != 0 && SamplesPlayed) SamplesPlayed(0, Queued / Decim);
    // Also after a half left waiting by a pause: the write timer is asked again.
    if (Waiting > 0 && WriteNextBlockToDisk) WriteNextBlockToDisk();
    return Done;
}

// Appends one half, or the filled part of one, to the file. On failure FailWrite has already
// cleared the buffer state, so the caller must not step Waiting itself.
int16_t clsWavFile::WriteHalf(int32_t StartSample, int32_t InputSamples) {
    // Rounds up so that a short last part keeps its first sample: 10 samples with Decim 4 give 3,
    // taken from positions 0, 4 and 8.
    const int32_t Out = (InputSamples + Decim - 1) / Decim;
    const int16_t* From = RecBuffer.data() + StartSample;
    for (int32_t I = 0; I < Out; ++I) Decimated[static_cast<size_t>(I)] = From[static_cast<size_t>(I) * Decim];
    const int64_t Bytes = 2 * static_cast<int64_t>(Out);
    // Room is kept for the marker and a log that may still grow by a few records.
    const int64_t LogRoom = 5 + 160 * (static_cast<int64_t>(RecordCount) + 8);
    int Errno = 0;
    // A record takes 62 characters with a four-digit year, thus 124 bytes in the file, so 160
    // leaves some to spare. With one record the room is 5 + 160 * 9 = 1445 bytes. The limit keeps
    // the header's sizes and the track offsets within 31 bits.
    if (WritePos + Bytes + LogRoom > MaxFileBytes) {
        FailWrite(EFBIG, "the recording has reached the largest size a WAV file can have");
        return static_cast<int16_t>(EFBIG);
    }
    if (!WriteAt(WritePos, Decimated.data(), static_cast<size_t>(Bytes), Errno)) {
        FailWrite(Errno, Reason(Errno));
        return static_cast<int16_t>(Errno);
    }
    // WritePos moves only after the whole block is on file. Bytes of a failed write therefore lie
    // beyond it, where UpdateWavHeader cuts them off.
    WritePos += Bytes;
    FileSize = WritePos;
    DataSamples += Out;
    TotSamplesOut += Out;
    NumSamples += Out;
    return Done;
}

// The file and its flags stay as they are, so CloseRecording can still complete the header and the
// log. ModeStopped is what makes AddSamples refuse further blocks.
void clsWavFile::FailWrite(int /*Errno*/, const std::string& What) {
    // What is buffered is dropped and no more blocks are taken; the file keeps what was written.
    Waiting = 0;
    FillOffset = 0;
    // With 1000 samples on file and Decim 4, Queued becomes 4000, and a track logged now starts at
    // byte 2044.
    Queued = DataSamples * Decim;  // track offsets stay within the data
    Mode = ModeStopped;
    SetError("Unable to write to the recording file " + TempFileName + "\r\n" + What);
}

// Writes the waiting halves, oldest first. While paused it leaves them waiting, and AddSamples
// asks for the write again later. Without a waiting half the result is NoFullHalf.
int16_t clsWavFile::WriteToDisk() {
    if (!IsRecording || !FileIsRecording) return NoRecordingToWrite;
    if (IsPaused) return RecorderPaused;
    // A call made while a write is under way must not write the same half a second time;
    // CloseRecording sets the same flag.
    if (WriteBusy) return WriteRunning;
    WriteBusy = true;
    int16_t Code = NoFullHalf;
    while (Waiting > 0) {
        Code = WriteHalf(WaitingHalf * RecHalf, RecHalf);
        // FailWrite has set Waiting to 0, so counting down after a failure would make it -1.
        if (Code != Done) break;
        --Waiting;
        WaitingHalf ^= 1;
    }
    WriteBusy = false;
    return Code;
}

// Starts a new track at the present place in the recording and ends the one before it there.
// TrackLog holds RecordCount + 1 elements before and after the call.
void clsWavFile::NewLogRecord(const int32_t& Freq) {
    if (!IsRecording || !FileIsRecording) return;
    // 1000 units are 100 Hz. The comparison is with the last logged frequency, so small steps add
    // up: after a record, three steps of 400 in one direction log a new one at the third. The
    // 64-bit difference cannot overflow.
    if (std::abs(static_cast<int64_t>(Freq) - LastTunedFrequency) < 1000) return;
    LogTunedFrequency = Freq;
    // Two bytes for each sample in the file, behind the 44 of the header: Queued 48000 with Decim
    // 4 gives 24044.
    const double Offset = std::floor(static_cast<double>(Queued) / Decim * 2.0 + 44.0 + 0.5);
    const int32_t Start = static_cast<int32_t>(std::min<double>(Offset, MaxFileBytes));
    // The spare element becomes the new record.
    TrackLogRecord& R = TrackLog[static_cast<size_t>(RecordCount)];
    R.Frequency = Freq;
    R.Date = TrackLogFile::Now();
    R.Start = Start;
    if (RecordCount > 0) TrackLog[static_cast<size_t>(RecordCount) - 1].End = Start;
    ++RecordCount;
    LastTunedFrequency = Freq;
    // Adds the next spare. The vector may move its elements here, so R must not be used after
    // this.
    TrackLog.resize(static_cast<size_t>(RecordCount) + 1);
}

// Completes the file in place: the real sizes go into the header, then the marker and the log
// follow the data. It must run after the last WriteHalf, since it relies on the final WritePos and
// DataSamples.
int16_t clsWavFile::UpdateWavHeader() {
    if (Fd < 0 || !FileIsRecording) return NothingToClose;
    ++FileCalls;
    // The last track has no successor, so its End is the data's end plus 1, the form ParseOpenFile
    // allows for when it clamps.
    if (RecordCount > 0) TrackLog[static_cast<size_t>(RecordCount) - 1].End = static_cast<int32_t>(WritePos + 1);
    const std::string Log = TrackLogFile::BuildLog(TrackLog);
    // Whatever a failed write left beyond the data goes, so the marker follows the data.
    int Errno = 0;
    // A failed cut does not stop the header and the log from being written; its code is returned
    // at the end if they succeed.
    if (::ftruncate(Fd, static_cast<off_t>(WritePos)) != 0) Errno = errno;
    // The data size leaves out the marker and the log. ParseOpenFile finds the marker by it, at
    // the byte where the declared data ends.
    const auto Header = TrackLogFile::BuildHeader(static_cast<uint32_t>(RecordRate), 1, 16,
                                                  static_cast<uint32_t>(2 * DataSamples));
    int E = 0;
    if (!WriteAt(0, Header.data(), Header.size(), E)) return static_cast<int16_t>(E);
    if (!WriteAt(WritePos, TrackLogFile::Marker.data(), TrackLogFile::Marker.size(), E)) return static_cast<int16_t>(E);
    if (!Log.empty() && !WriteAt(WritePos + 5, Log.data(), Log.size(), E)) return static_cast<int16_t>(E);
    FileSize = WritePos + 5 + static_cast<int64_t>(Log.size());
    return static_cast<int16_t>(Errno);
}

// Returns the first error met, yet goes on after it: the header, the sync and the close are still
// attempted, so that what was written remains playable where possible.
int16_t clsWavFile::CloseRecording() {
    if (Fd < 0 || !FileIsRecording) return NothingToClose;
    // What is still buffered belongs to the recording: the waiting halves, then the part filled.
    int16_t First = Done;
    const auto Keep = [&First](int16_t Code) {
        if (First == Done && Code != Done) First = Code;
    };
    WriteBusy = true;
    // Calls WriteHalf directly because WriteToDisk refuses to work once the recorder is paused or
    // StopRecording has cleared IsRecording.
    while (Waiting > 0 && First == Done) {
        Keep(WriteHalf(WaitingHalf * RecHalf, RecHalf));
        if (First == Done) {
            --Waiting;
            WaitingHalf ^= 1;
        }
    }
    // The part filled last comes after the waiting halves, since its samples are the newest.
    if (First == Done && FillOffset > 0) {
        Keep(WriteHalf(FillHalf * RecHalf, FillOffset));
        FillOffset = 0;
    }
    WriteBusy = false;
    if (First != Done) SetError(ErrorText);
    Keep(UpdateWavHeader());
    // Runs before the close, because write errors the system has held back can still be reported
    // here.
    if (::fsync(Fd) != 0) Keep(static_cast<int16_t>(errno));
    if (::close(Fd) != 0) Keep(static_cast<int16_t>(errno));
    if (First != Done && ErrorText.empty()) SetError("Unable to close " + TempFileName + "\r\n" + Reason(First));
    plat::SyncFolder(std::filesystem::path(TempFileName).parent_path());
    Fd = -1;
    FileIsRecording = false;
    TrackLog.assign(1, TrackLogRecord{});
    RecordCount = 0;
    ReleaseRecordingBuffers();
    NumSamples = FileSize = Queued = TotSamplesOut = 0;
    IsClosed = true;
    IsRecording = false;
    IsPaused = false;
    return First;
}

// The positions go to 0 together with the buffers, so none of them points into a buffer that is
// now empty.
void clsWavFile::ReleaseRecordingBuffers() {
    RecBuffer = {};
    Decimated = {};
    Waiting = WaitingHalf = FillHalf = FillOffset = 0;
}

// Closes the recording if it is still open, asks for a name unless SaveFileName holds one, and
// moves the temporary file there. A cancelled dialog or a failed move leaves StatusOfMedia at 3,
// so Save can be called again.
void clsWavFile::Save() {
    if (SaveBusy) return;
    SaveBusy = true;
    // The destructor clears SaveBusy on each of the early returns below.
    struct Clear {
        bool& B;
        ~Clear() { B = false; }
    } ClearMark{SaveBusy};
    if (LastDirectory.empty()) LastDirectory = plat::ProgramDir().string();
    // 3 is set by OpenRecording and means a recording not yet saved; a successful save makes it 4.
    if (StatusOfMedia != 3) return;
    if (Fd >= 0 && FileIsRecording) {
        const int16_t Code = CloseRecording();
        if (Code != Done) {
            ui::MsgBox("Unable to close temporary file " + TempFileName + "\r\n Please report this problem to Orvik\r\n Error Code=" +
                       std::to_string(Code) + (ErrorText.empty() ? "" : "\r\n" + ErrorText));
            return;
        }
    }
    SetPlayerMode(ModeStopped);
    IsPaused = true;
    std::string Target = SaveFileName;
    if (Target.empty()) {
        clsComDlg& D = clsComDlg::Shared();
        D.SetAllowMultiSelect(false);
        D.SetDialogTitle("Select Filename to Save Recording");
        D.ClearExistFlags(clsComDlg::OFN_FILEMUSTEXIST);  // left by an earlier open dialog
        // The recording lies in the recordings folder: offered there until a save of this run
        // went elsewhere.
        const size_t TempSlash = TempFileName.rfind('/');
        const std::string TempFolder = TempSlash == std::string::npos ? std::string()
                                       : TempSlash == 0              ? std::string("/")
                                                                     : TempFileName.substr(0, TempSlash);
        D.SetDirectory(SavedThisRun || TempFolder.empty() ? LastDirectory : TempFolder);
        D.SetFileName("untitled.wav");
        D.SetExtension("*.wav");
        D.SetFilter("Sound Files (*.wav)|*.wav");
        D.SetReadOnlyIsVisible(false);
        if (!D.ShowSave()) return;  // stays, closed, in the temporary file
        Target = D.FileName();
        if (Target.empty()) return;
    }
    if (Target.find(".wav") == std::string::npos) Target += ".wav";
    std::error_code Ec;
    if (!plat::MoveFileReplacing(TempFileName, Target, &Ec)) {
        ui::MsgBox("Problem creating " + Target + "\r\nSystem Reported Error Code " + std::to_string(Ec.value()) + "\r\n" +
                   Ec.message());
        return;
    }
    const size_t Slash = Target.rfind('/');
    // A name without a folder gives ".", and one directly under the root gives "/" instead of an
    // empty text.
    LastDirectory = Slash == std::string::npos ? std::string(".") : Slash == 0 ? std::string("/") : Target.substr(0, Slash);
    SavedThisRun = true;
    // A further recording asks for a name again, because OpenRecording clears this one.
    SaveFileName = Target;
    StatusOfMedia = 4;
    IsPaused = false;
    IsRecording = false;
}

// Drops the recording without completing its header or log. If the file cannot be removed,
// TempDiscarded makes KeepEarlierRecording delete it later instead of keeping it as recovered.
void clsWavFile::DiscardUnsaved() {
    if (Fd >= 0 && FileIsRecording) {
        ::close(Fd);
        Fd = -1;
        FileIsRecording = false;
        TrackLog.assign(1, TrackLogRecord{});
        RecordCount = 0;
        ReleaseRecordingBuffers();
        IsRecording = IsPaused = false;
        IsClosed = true;
    }
    if (::unlink(TempFileName.c_str()) == 0) plat::SyncFolder(std::filesystem::path(TempFileName).parent_path());
    else if (errno != ENOENT) TempDiscarded = true;  // the next recording replaces it all the same
    StatusOfMedia = 0;
}

// Leaves PreviousMode, the file and the loaded halves alone, so Play goes on from the same place.
void clsWavFile::StopPlayer() {
    Mode = ModeStopped;
    IsPaused = false;
}

// Switches between paused and the mode before it. While paused, AddSamples takes nothing and
// WriteToDisk leaves full halves waiting.
void clsWavFile::Pause() {
    if (Mode == ModePaused) {
        IsPaused = false;
        Mode = PreviousMode;
    } else {
        PreviousMode = Mode;
        Mode = ModePaused;
        IsPaused = true;
    }
}

// Closes whichever file is open and puts the buffers and flags into the closed state. It does not
// complete a recording; CloseRecording has to run first if that is wanted.
int16_t clsWavFile::CloseFile() {
    int16_t Code = Done;
    if (Fd >= 0) {
        if (FileIsRecording) TempDiscarded = true;  // closed without its header: the next recording replaces it
        const int R = ::close(Fd);
        // Copied at once, before another call can change errno.
        const int E = errno;
        Fd = -1;
        FileIsRecording = false;
        if (R != 0) {
            SetPlayerMode(ModeClosed);
            Code = static_cast<int16_t>(E);
        } else {
            RecordFileName.clear();
            NumSamples = 0;
            Mode = ModeClosed;
        }
    } else {
        SetPlayerMode(ModeClosed);
    }
    ReleaseRecordingBuffers();
    PlayBuffer = {};
    ReadBytes = {};
    Queued = DataSamples = 0;
    IsClosed = true;
    IsRecording = false;
    IsPaused = false;
    Playing = false;
    return Code;
}

// Takes nothing apart: it joins the marker, the present date and Record into Scratch.
void clsWavFile::UnPackLogRecord(const std::string& Record) {
    Scratch = std::string(TrackLogFile::Marker) + TrackLogFile::FormatDate(TrackLogFile::Now()) + Record;
}

// Only stops the intake. Fd and FileIsRecording stay set, so that Save or CloseRecording can still
// write what is buffered and complete the file.
void clsWavFile::StopRecording() {
    if (StopRecBusy) return;
    StopRecBusy = true;
    SetPlayerMode(ModeStopped);
    if (IsRecording) {
        IsPaused = false;
        IsRecording = false;
    }
    StopRecBusy = false;
}

// Stops the sound but leaves Fd open.
void clsWavFile::StopPlayBack() {
    if (StopPlayBusy) return;
    StopPlayBusy = true;
    SetPlayerMode(ModeStopped);
    if (Playing) {
        IsPaused = IsRecording = Playing = false;
        SetPlayerMode(ModeStopped);
    }
    StopPlayBusy = false;
}

// Index 1 stands for 8 bits and any other for 16; ignored while a file is open. The header made by
// OpenRecording says 16 whatever is chosen here.
void clsWavFile::SetRecordBitsPerSample(int Index) {
    if (IsClosed) BitsPerSample = Index == 1 ? 8 : 16;
}

// ---- playback --------------------------------------------------------------------------------

std::string clsWavFile::LoadMedia() {
    clsComDlg& D = clsComDlg::Shared();
    D.SetAllowMultiSelect(false);
    D.SetDialogTitle("Select Filename");
    D.SetRestoreCurDir(true);
    D.SetExistFlags(clsComDlg::OFN_PATHMUSTEXIST);
    D.SetFileName("*.wav");
    D.SetExtension("*.wav");
    D.SetFilter("Sound Files (*.wav)|*.wav");  // the dialog matches names in any case
    D.SetReadOnlyIsVisible(false);
    // A cancelled dialog gives an empty text and leaves the loaded file's name and mode as they
    // were. A chosen file is only named here; OpenFile opens it.
    if (!D.ShowOpen() || D.FileName().empty()) return {};
    StatusOfMedia = 1;
    SetPlayerMode(ModeStopped);
    FileName = D.FileName();
    FileShortName = After(FileName);
    return FileName;
}

// Puts playback at the start of the data with both halves empty. DataStart must be set before.
// JumpTarget is lost too, so GetNextSamples copies it first.
void clsWavFile::ResetPlayback() {
    Resampler.Reset();
    ReadPos = DataStart;
    Loaded[0] = Loaded[1] = false;
    ReadHalf = ConsumeHalf = ConsumePos = 0;
    EndFlag = false;
    EndHalf = -1;
    JumpTarget = -1;
}

// Reads the open file's layout; false (with the message in LastError) for a file that cannot play.
int64_t clsWavFile::ParseOpenFile(bool ForReplay) {
    struct stat St {};
    if (::fstat(Fd, &St) != 0) return -errno;
    FileSize = St.st_size;
    int32_t Rate = WavSamplingRate;
    // A recording still open has a header with size 0, so its layout is taken from the recorder's
    // own positions. Its TrackLog is still growing and is left alone.
    if (ForReplay) {
        DataStart = 44;
        DataEnd = WritePos;
    } else {
        plat::WavChunkInfo Info;
        std::string Why;
        int Errno = 0;
        if (!S_ISREG(St.st_mode)) Why = "is not a regular file";
        else if (!plat::ReadWavChunks(Fd, static_cast<uint64_t>(St.st_size), Info, Why, Errno)) {
        } else if (!Info.IsPcm16()) {
            Why = "is not a 16-bit PCM WAV file (format " + std::to_string(Info.FormatTag) + ", " +
                  std::to_string(Info.BitsPerSample) + " bits)";
        } else if (Info.Channels != 1) {
            Why = "has " + std::to_string(Info.Channels) + " channels; only mono files play";
        } else if (Info.SampleRate < 24 || Info.SampleRate > static_cast<uint32_t>(SamplingRate)) {
            Why = "has a sample rate of " + std::to_string(Info.SampleRate) + " Hz; files of 24 to " +
                  std::to_string(SamplingRate) + " Hz play";
        }
        if (!Why.empty()) {
            SetError(FileName + "\r\n" + Why);
            return -1;
        }
        Rate = static_cast<int32_t>(Info.SampleRate);
        DataStart = static_cast<int64_t>(Info.DataOffset);
        const int64_t Declared = DataStart + static_cast<int64_t>(Info.DataSize);
        DataEnd = Info.DataSize == 0 ? FileSize : std::min(Declared, FileSize);  // a placeholder header plays to the end
        TrackLog.assign(1, TrackLogRecord{});
        Entries = 0;
        // The marker needs 5 bytes behind the data. The upper limit bounds the memory taken for
        // the tail, whose length depends on the file.
        if (Info.DataSize > 0 && Declared + 5 <= FileSize && FileSize - Declared <= MaxLogBytes) {
            std::string Tail(static_cast<size_t>(FileSize - Declared), '\0');
            int E = 0;
            ++FileCalls;
            if (plat::ReadFileAt(Fd, static_cast<uint64_t>(Declared), Tail.data(), Tail.size(), E) &&
                Tail.compare(0, 5, TrackLogFile::Marker) == 0) {
                Entries = TrackLogFile::ParseLog(std::string_view(Tail).substr(5), TrackLog);
                // Offsets read from a file can lie anywhere, so they are brought into the data,
                // with End never before Start. The spare last element stays all zero.
                for (TrackLogRecord& R : TrackLog) {
                    if (&R == &TrackLog.back()) break;
                    R.Start = static_cast<int32_t>(std::clamp<int64_t>(R.Start, DataStart, DataEnd));
                    R.End = static_cast<int32_t>(std::clamp<int64_t>(R.End, R.Start, DataEnd + 1));
                }
            }
        }
    }
    WavSamplingRate = Rate;
    // The number of output samples for each file sample: 48000 and 12000 give 4. For 44100 the
    // division gives 1, and the resampler does the conversion.
    Ratio = std::max(1, SamplingRate / Rate);
    const int32_t K = std::max(1, PlayBlockSizeInSamples / 16 / Ratio);
    // Dividing by Ratio lets a half last about as long at any rate. If PlayBlockSizeInSamples were
    // 65536, Ratio 4 would give K 1024 and halves of 16384 samples.
    HalfLen = 16 * K;
    // Zero-stuffing keeps the pitch only for whole ratios; 44.1 kHz would play 9 % high.
    Resampler.Stop();
    if (SamplingRate % Rate != 0 && !Resampler.Start(Rate, SamplingRate, static_cast<size_t>(HalfLen), ChainBlock)) {
        SetError(FileName + "\r\nhas a sample rate of " + std::to_string(Rate) + " Hz, which cannot be converted to " +
                 std::to_string(SamplingRate) + " Hz");
        return -1;
    }
    PlayBuffer.assign(2 * static_cast<size_t>(HalfLen), 0);
    ReadBytes.assign(2 * static_cast<size_t>(HalfLen), 0);
    NumSamples = 0;
    PlayEnd = false;
    ResetPlayback();
    return FileSize;
}

int64_t clsWavFile::OpenFile() {
    CloseFile();
    NumSamples = FileSize = Queued = TotSamplesOut = 0;
    PlayEnd = false;
    ErrorText.clear();
    // O_NONBLOCK keeps the open from hanging on a named pipe without a writer. ParseOpenFile then
    // refuses what is not a regular file, and the flag is taken off again before any read.
    Fd = ::open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0) {
        const int E = errno;
        IsRecording = false;
        SetError(FileName + "\r\n" + Reason(E));
        return E;
    }
    ::fcntl(Fd, F_SETFL, ::fcntl(Fd, F_GETFL) & ~O_NONBLOCK);
    FileIsRecording = false;
    const int64_t Size = ParseOpenFile(false);
    if (Size < 0) {
        ::close(Fd);
        Fd = -1;
        Mode = ModeClosed;
        return Size;
    }
    if (CatalogueLoaded) CatalogueLoaded(Entries);
    Mode = ModeStopped;
    StatusOfMedia = 1;
    return FileSize;
}

// Loads a half at once so that GetNextSamples finds samples on its first call. After the end of a
// file the positions already stand at the start of the data, so playing begins anew.
int64_t clsWavFile::Play() {
    if (Mode == ModeClosed || Fd < 0) return 0;
    Mode = ModePlaying;
    PlayEnd = false;
    ReadFromDisk();
    return FileSize;
}

int64_t clsWavFile::OpenPlayback() {
    if (Playing) return 0;
    if (Fd < 0) {
        Fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
        if (Fd < 0) return errno;
        FileIsRecording = false;
    }
    // With a recording still open this replays what it has on file so far; otherwise the layout is
    // read from the file's header.
    const int64_t Size = ParseOpenFile(FileIsRecording);
    if (Size < 0) return Size;
    if (SelectRateOption && RateOption(WavSamplingRate) >= 0) SelectRateOption(RateOption(WavSamplingRate));
    if (CatalogueLoaded) CatalogueLoaded(Entries);
    ReadFromDisk();
    Playing = true;
    return FileSize;
}

int16_t clsWavFile::ClosePlayback() {
    if (!Playing) return NothingToClose;
    int16_t Code = Done;
    if (Fd >= 0 && ::close(Fd) != 0) Code = static_cast<int16_t>(errno);
    Fd = -1;
    FileIsRecording = false;
    PlayBuffer = {};
    ReadBytes = {};
    IsClosed = true;
    IsRecording = IsPaused = Playing = false;
    return Code;
}

// Replays the recording while its file is still open. The end is fixed at the present WritePos, so
// samples still waiting in the halves are not heard.
int64_t clsWavFile::RecordPlayback() {
    if (Playing || Fd < 0 || !FileIsRecording) return 0;
    IsPaused = false;
    ParseOpenFile(true);
    if (SelectRateOption && RateOption(WavSamplingRate) >= 0) SelectRateOption(RateOption(WavSamplingRate));
    Mode = ModeReplaying;
    ReadFromDisk();
    return FileSize;
}

// Goes on from the present read position; unlike RecordPlayback it does not read the layout again.
int64_t clsWavFile::PlayRecording() {
    if (Fd < 0) return 0;
    Mode = ModeReplaying;
    PlayEnd = false;
    ReadFromDisk();
    return FileSize;
}

int16_t clsWavFile::ReadFromDisk() {
    if (ReadBusy) return 0;
    // A half that is still loaded holds samples not yet played and must not be overwritten. After
    // the last half EndFlag keeps further calls from reading.
    if (Fd < 0 || PlayBuffer.empty() || EndFlag || Loaded[ReadHalf]) return 0;
    ReadBusy = true;
    const int64_t Left = std::max<int64_t>(0, (DataEnd - ReadPos) / 2);
    // With HalfLen 16384 and 10000 samples left, 10000 are read and the other 6384 become silence.
    // With none left the whole half is silence.
    const int32_t N = static_cast<int32_t>(std::min<int64_t>(HalfLen, Left));
    int Errno = 0;
    ++FileCalls;
    int16_t* Into = PlayBuffer.data() + static_cast<size_t>(ReadHalf) * HalfLen;
    if (N > 0 && !plat::ReadFileAt(Fd, static_cast<uint64_t>(ReadPos), ReadBytes.data(), 2 * static_cast<size_t>(N), Errno)) {
        // Playback ends as at the end of the file, the file closed.
        EndFlag = PlayEnd = true;
        ReadNextBufferFromDisk = false;
        SetError("Unable to read " + (FileIsRecording ? TempFileName : FileName) + "\r\n" + Reason(Errno));
        if (!FileIsRecording) {
            ::close(Fd);
            Fd = -1;
        }
        Mode = ModeStopped;
        ReadBusy = false;
        return 0;
    }
    std::memcpy(Into, ReadBytes.data(), 2 * static_cast<size_t>(N));
    std::fill(Into + N, Into + HalfLen, int16_t{0});  // past the data: silence
    ReadPos += 2 * static_cast<int64_t>(N);
    // Set after the half is filled, as GetNextSamples takes samples from it as soon as this is
    // true.
    Loaded[ReadHalf] = true;
    // Fewer than 2 bytes make no sample, so an odd last byte never plays. EndHalf remembers which
    // half is the last, and GetNextSamples ends playback when that one is used up.
    if (DataEnd - ReadPos < 2) {
        EndFlag = true;
        EndHalf = ReadHalf;
    }
    ReadHalf ^= 1;
    ReadNextBufferFromDisk = false;
    ReadBusy = false;
    return 0;
}

int16_t clsWavFile::GetNextSamples(std::span<int16_t> SamplesInOut, int32_t Count) {
    if (GetBusy) return 0;
    GetBusy = true;
    struct Clear {
        bool& B;
        ~Clear() { B = false; }
    } ClearMark{GetBusy};
    const int32_t N = static_cast<int32_t>(std::min<size_t>(SamplesInOut.size(), static_cast<size_t>(std::max(Count, 0))));
    // Zeroing first makes each early return give silence. It also supplies the zeros between the
    // samples when a whole ratio is stuffed.
    std::fill_n(SamplesInOut.begin(), N, int16_t{0});
    if ((Mode != ModePlaying && Mode != ModeReplaying) || PlayEnd || PlayBuffer.empty()) return NothingPlays;
    // PlayFrom only notes the target; the halves are emptied here, at the start of a block.
    // ResetPlayback also clears the resampler, so no sound from the old place runs into the new
    // one.
    if (JumpTarget >= 0) {
        const int64_t Target = JumpTarget;
        ResetPlayback();
        ReadPos = Target;
        ReadFromDisk();
    }
    if (!Loaded[ConsumeHalf]) {
        // The read is late: silence rather than stale audio, and the read asked for again.
        if (ReadNextBlockFromDisk) ReadNextBlockFromDisk();
        return 0;
    }
    // 512 output samples at Ratio 4 take 128 from the file, placed at 0, 4, 8 and so on.
    int32_t K = N / Ratio;
    bool UsedUp = false;
    // The next half once this one is used up; false when there is none to go on with.
    const auto NextHalf = [&] {
        UsedUp = true;
        Loaded[ConsumeHalf] = false;
        // The last half must be recognised before ConsumeHalf changes, since EndHalf is compared
        // with the half just finished.
        if (EndFlag && EndHalf == ConsumeHalf) PlayEnd = true;
        ConsumePos = 0;
        ConsumeHalf ^= 1;
        return !PlayEnd && Loaded[ConsumeHalf];
    };
    if (Resampler.Active()) {
        K = 0;
        int32_t Made = 0;
        while (Made < N) {
            if (ConsumePos == HalfLen && !NextHalf()) break;
            const FileResampler::Result R = Resampler.Process(
                std::span<const int16_t>(PlayBuffer).subspan(static_cast<size_t>(ConsumeHalf) * HalfLen + ConsumePos,
                                                             static_cast<size_t>(HalfLen - ConsumePos)),
                SamplesInOut.subspan(static_cast<size_t>(Made), static_cast<size_t>(N - Made)));
            // Nothing taken and nothing made would repeat forever. Input taken without output is
            // normal while the filter fills, so the loop goes on then.
            if (R.Used == 0 && R.Made == 0) break;
            ConsumePos += R.Used;
            K += R.Used;
            Made += R.Made;
        }
        NumSamples += K;
    } else {
        NumSamples += K;
        for (int32_t J = 0; J < K; ++J) {
            if (ConsumePos == HalfLen && !NextHalf()) break;
            SamplesInOut[static_cast<size_t>(J) * Ratio] = PlayBuffer[static_cast<size_t>(ConsumeHalf) * HalfLen + ConsumePos];
            ++ConsumePos;
        }
    }
    // K is 0 when the resampler took no input, and the modulo would then divide by zero.
    if (K > 0 && NumSamples % (16 * static_cast<int64_t>(K)) != 0 && SamplesPlayed) SamplesPlayed(0, NumSamples);
    // A half that ends exactly with the block is given back now. Left marked as loaded, it would
    // keep ReadFromDisk from filling it until the next block.
    if (!PlayEnd && ConsumePos == HalfLen) {
        UsedUp = true;
        Loaded[ConsumeHalf] = false;
        if (EndFlag && EndHalf == ConsumeHalf) PlayEnd = true;
        ConsumePos = 0;
        ConsumeHalf ^= 1;
    }
    if (UsedUp && DiskRead) DiskRead(static_cast<int32_t>(std::min<int64_t>(ReadPos + 1, MaxFileBytes)));
    if (PlayEnd) {
        // The reset comes before the event, so a handler that calls Play starts from the beginning
        // of the data.
        ResetPlayback();
        Mode = ModeStopped;
        if (PlayEndEvent) PlayEndEvent();
    } else if (ReadNextBlockFromDisk &&
               (UsedUp || (Resampler.Active() && !EndFlag && !Loaded[ConsumeHalf ^ 1]))) {
        // Resampled halves end inside a block: the next one must be there before that.
        ReadNextBlockFromDisk();
    }
    return 0;
}

void clsWavFile::PlayFrom(int32_t Index) {
    // The spare element is accepted as well; its Start of 0 is clamped to DataStart, so it plays
    // the file from the beginning.
    if (Mode != ModePlaying || Index < 0 || static_cast<size_t>(Index) >= TrackLog.size()) return;
    int64_t Start = std::clamp<int64_t>(TrackLog[static_cast<size_t>(Index)].Start, DataStart, DataEnd);
    // Steps back to a sample's first byte: with DataStart 44, a Start of 1047 becomes 1046, and
    // NumSamples below becomes 501. An odd start would join bytes of two different samples.
    Start -= (Start - DataStart) % 2;
    JumpTarget = Start;
    NumSamples = (Start - DataStart) / 2;
}
