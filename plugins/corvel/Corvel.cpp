/*
 * Finds the data file record for an LO, decodes it and clocks it out on the serial control lines.
 * SetHWLO stores the LO and starts TuneThread if none is active; the thread calls ProgramTuner,
 * which opens both files and the port afresh, so edited files count from the next run. Lock_
 * guards the hand-over: the thread decides to end under the lock that SetHWLO takes to look for
 * it, so a newly stored LO is either noticed by the old thread or gets a new one. SetHWLO and
 * CloseHW both join Thread_ and belong on one host thread.
 */
#include "plugins/corvel/Corvel.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/serial/SerialPort.h"

namespace corvel {

namespace {

constexpr int32_t LineOffsetHz = 12000;
constexpr int64_t LowestLine = 150000, HighestLine = 30000000;

// One of the plug-in's files, opened for reading only when it is a regular file: a FIFO or a
// device of that name would hold the tuning thread in the open or the read, and the host's
// close waits for that thread. The open itself does not block (O_NONBLOCK).
struct File {
    std::FILE* F = nullptr;
    int Error = 0;        // errno of a failed open; 0 when open or not a regular file
    bool Folder = false;  // the name is a folder
    bool Special = false;  // the name is something other than a file or a folder
    off_t Size = 0;
    explicit File(const char* Name) {
        // O_NOCTTY keeps a terminal device of that name from becoming the controlling terminal
        // before the check below turns it away.
        const int Fd = ::open(Name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (Fd < 0) {
            Error = errno;
            return;
        }
        struct stat St {};
        // St starts zeroed, so a failed fstat counts as Special rather than as a folder.
        if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) {
            Folder = S_ISDIR(St.st_mode);
            Special = !Folder;
            ::close(Fd);
            return;
        }
        Size = St.st_size;
        F = ::fdopen(Fd, "rb");
        if (!F) {
            // Saved before close, which may change errno.
            Error = errno;
            ::close(Fd);
        }
    }
    ~File() {
        if (F) std::fclose(F);
    }
    // A copy would close the same stream twice.
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Why the file is not open, in words.
    std::string Why() const {
        if (Folder) return "is a folder, not a file";
        if (Special) return "is not a regular file";
        return std::strerror(Error);
    }
};

// The full name of a file looked up in the current directory, for the messages.
std::string FullName(const char* Name) {
    std::error_code Ec;
    const std::filesystem::path P = std::filesystem::absolute(Name, Ec);
    return Ec ? std::string(Name) : P.string();
}

struct Port {
    int32_t Handle;
    ~Port() {
        if (Handle != 0) plat::CloseSerialPort(Handle);
    }
};

void Escape(int32_t Handle, plat::CommFunction Function) { plat::EscapeCommFunction(Handle, Function); }

// Sends the highest bit first. The data line is set while the clock is low, then RTS pulses: 5 in
// four bits goes out as 0, 1, 0, 1. That makes four line changes a bit and one to end, 33 for a
// byte and 17 for the nibble.
void ShiftOutBits(int32_t Handle, unsigned Value, int Bits) {
    for (int Bit = Bits - 1; Bit >= 0; --Bit) {
        Escape(Handle, plat::CommFunction::CLRRTS);
        Escape(Handle, (Value >> Bit) & 1 ? plat::CommFunction::SETBREAK : plat::CommFunction::CLRBREAK);
        Escape(Handle, plat::CommFunction::SETRTS);
        Escape(Handle, plat::CommFunction::CLRRTS);
    }
    Escape(Handle, plat::CommFunction::CLRBREAK);
}

}  // namespace

// Widened before the addition, so an LO near INT32_MAX clamps instead of overflowing.
int64_t LineFrequency(int32_t LoHz) { return std::clamp<int64_t>(int64_t{LoHz} + LineOffsetHz, LowestLine, HighestLine); }

// 7000000 Hz gives a line of 7012 kHz, record 7012 - 150 = 6862 and byte 6862 * 35 = 240170. The
// clamp keeps records within 0 to 29850.
int64_t RecordOffset(int32_t LoHz) { return (LineFrequency(LoHz) / 1000 - 150) * RecordLength; }

int ReadComPortNumber(std::string* Why) {
    const File Config("config.ini");
    if (Config.Error != 0) return 1;
    const auto Say = [&](const std::string& Text) {
        if (Why) *Why = FullName("config.ini") + " " + Text;
    };
    if (!Config.F) {
        Say(Config.Why() + ": no COM port chosen");
        return -1;
    }
    const int C = std::fgetc(Config.F);
    if (C == EOF) {
        Say("is empty: no COM port chosen (its first character is the port number, 1 to 4)");
        return -1;
    }
    // 0 and 5 to 9 set the reason here but are still returned as digits; OpenComPort refuses them.
    if (C < '1' || C > '4') {
        const std::string Shown = std::isprint(C) ? std::string(1, static_cast<char>(C)) : "character " + std::to_string(C);
        Say("starts with \"" + Shown + "\", not a COM port number from 1 to 4");
    }
    return std::isdigit(C) ? C - '0' : -1;
}

int32_t OpenComPort(int Number) {
    if (Number < 1 || Number > 4) return 0;
    const int32_t Handle = plat::OpenSerialPort("COM" + std::to_string(Number));
    if (Handle == 0) return 0;
    plat::SerialMode Mode;
    Mode.BaudRate = 1200;
    Mode.Parity = 'N';
    Mode.DataBits = 8;
    Mode.StopBits = 1;
    Mode.Dtr = false;
    Mode.Rts = false;
    if (!plat::SetSerialMode(Handle, Mode)) {
        plat::CloseSerialPort(Handle);
        return 0;
    }
    return Handle;
}

// Digits beyond the eighth push the earliest ones out at the top, leaving the low 32 bits.
uint32_t ParseHex(std::string_view Text) {
    if (Text.size() >= 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X')) Text.remove_prefix(2);
    uint32_t Value = 0;
    for (char C : Text) {
        const unsigned char U = static_cast<unsigned char>(C);
        if (!std::isxdigit(U)) break;
        Value = Value * 16 + static_cast<uint32_t>(std::isdigit(U) ? U - '0' : std::tolower(U) - 'a' + 10);
    }
    return Value;
}

TunerData DecodeRecord(std::string_view Record) {
    // The null character stands for a missing position and ends the digits in ParseHex, so "A" at
    // the end of a record gives 0x0A.
    auto At = [&](size_t I) { return I < Record.size() ? Record[I] : '\0'; };
    TunerData Data;
    for (size_t Pair = 0; Pair < 16; ++Pair) {
        const char Digits[] = {'0', 'x', At(2 * Pair), At(2 * Pair + 1)};
        Data.Bytes[Pair] = static_cast<uint8_t>(ParseHex(std::string_view(Digits, 4)));
    }
    const char Last[] = {'0', 'x', At(32)};
    Data.Nibble = static_cast<uint8_t>(ParseHex(std::string_view(Last, 3)) & 0x0F);
    return Data;
}

// DTR stays low while the bits shift and then pulses to latch them. The changes add up to 1 + 16 *
// 33 + 17 + 3 = 549.
void SendFrame(int32_t Handle, const TunerData& Data) {
    Escape(Handle, plat::CommFunction::CLRDTR);
    for (uint8_t Byte : Data.Bytes) ShiftOutBits(Handle, Byte, 8);
    ShiftOutBits(Handle, Data.Nibble, 4);
    Escape(Handle, plat::CommFunction::CLRBREAK);
    Escape(Handle, plat::CommFunction::SETDTR);
    Escape(Handle, plat::CommFunction::CLRDTR);
}

CorvelTuner::CorvelTuner(Notice NotProgrammed) : NotProgrammed_(std::move(NotProgrammed)) {}

CorvelTuner::~CorvelTuner() { CloseHW(); }

void CorvelTuner::InitHW() {
    if (!FirstCall_) return;
    FirstCall_ = false;
    RequestedLo_ = 150000;
}

void CorvelTuner::ProgramTuner() {
    // Read once, so the record, the messages and LastRunLo_ agree even if SetHWLO stores another
    // LO during the run.
    const int32_t Lo = RequestedLo_.load();
    const File Data("fqdata.dat");
    std::string ConfigWhy;
    const Port Com{OpenComPort(ReadComPortNumber(&ConfigWhy))};
    const int64_t Offset = RecordOffset(Lo);
    char Record[RecordLength + 1] = {};
    bool Read = false;
    std::string Why;
    if (Data.F) {
        // Seeking past the end succeeds, so it is fgets that detects a file too short for the
        // record.
        Read = std::fseek(Data.F, static_cast<long>(Offset), SEEK_SET) == 0 &&
               std::fgets(Record, sizeof Record, Data.F) != nullptr;
        if (!Read)
            Why = FullName("fqdata.dat") + " holds " + std::to_string(Data.Size) + " bytes and ends before the record of " +
                  std::to_string(LineFrequency(Lo) / 1000) + " kHz at byte " + std::to_string(Offset) +
                  ": the tuner was not set to " + std::to_string(Lo) + " Hz";
    } else {
        Why = std::string(DataFileMissingText) + "\n" + FullName("fqdata.dat") + ": " + Data.Why();
    }
    if (!ConfigWhy.empty()) Why += (Why.empty() ? "" : "\n") + ConfigWhy;
    if (Com.Handle != 0 && Read) SendFrame(Com.Handle, DecodeRecord(Record));
    if (!Why.empty() && NotProgrammed_) NotProgrammed_(Why);
    // Set after a failed run too; otherwise TuneThread would repeat the run without end while a
    // file is missing.
    LastRunLo_ = Lo;
}

void CorvelTuner::TuneThread() {
    // The inner loop runs until the latest LO is done, then one more run follows. A new LO
    // therefore costs two frames and a repeated one a single frame.
    for (;;) {
        while (!Stop_ && LastRunLo_ != RequestedLo_.load()) ProgramTuner();
        if (!Stop_) ProgramTuner();
        std::lock_guard Guard(Lock_);
        if (Stop_ || RequestedLo_.load() == LastRunLo_) {
            TuningActive_ = false;
            return;
        }
    }
}

int32_t CorvelTuner::SetHWLO(int32_t LoHz) {
    // Stored before the lock is taken, so a thread about to end either sees it in its last check
    // or has already cleared TuningActive_.
    RequestedLo_ = LoHz;
    std::lock_guard Guard(Lock_);
    if (!TuningActive_) {
        // The last thread has decided to end; it takes the lock no more.
        if (Thread_.joinable()) Thread_.join();
        Stop_ = false;
        TuningActive_ = true;
        Thread_ = std::thread(&CorvelTuner::TuneThread, this);
    }
    return 0;
}

void CorvelTuner::CloseHW() {
    {
        std::lock_guard Guard(Lock_);
        Stop_ = true;
    }
    // Joined without the lock, which the thread needs in order to end.
    if (Thread_.joinable()) Thread_.join();
    // Lets a later SetHWLO start tuning again.
    Stop_ = false;
}

bool CorvelTuner::TuningActive() const {
    std::lock_guard Guard(Lock_);
    return TuningActive_;
}

}  // namespace corvel
