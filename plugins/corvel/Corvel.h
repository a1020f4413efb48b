#pragma once
// The Corvel receiver's tuner, programmed over a serial port's control lines: for each LO the
// 132-bit record of the line frequency (LO + 12 kHz, clamped to 150 kHz .. 30 MHz) is read
// from "fqdata.dat" and clocked out with RTS as the clock, TXD's break state as the data and
// DTR as the latch. The port number (COM1..COM4) is the first character of "config.ini". Both
// files are opened by relative name at every run, in the current directory, which the host
// makes its program folder; only regular files are read (a FIFO would hold the run for ever).
//
// Programming runs on a tuning thread of its own, so SetHWLO returns at once: the thread runs
// back to back until it has caught up with the latest LO, then ends.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace corvel {

inline constexpr int RecordLength = 35;  // 33 hexadecimal digits, CR, LF
inline constexpr int FrameLineChanges = 549;
// The first line of the notice about a data file that will not open.
inline constexpr const char* DataFileMissingText = "Fehler beim \xC3\x96" "ffnen der FQ-Daten!";

// LO + 12000 Hz within 150000 .. 30000000, over the whole 32-bit range.
int64_t LineFrequency(int32_t LoHz);
// Where the record of that line frequency starts in "fqdata.dat".
int64_t RecordOffset(int32_t LoHz);

// The first character of "config.ini" as a decimal digit; 1 when the file does not open, -1
// for an empty file, a character that is no digit, or a name that is no regular file. Why
// gets the reason, naming the file, when the file chooses no port 1 to 4.
int ReadComPortNumber(std::string* Why = nullptr);
// COM1..COM4 at 1200 8N1 with DTR and RTS low: a handle, or 0 (any other number, or a port
// that will not open or take its settings).
int32_t OpenComPort(int Number);

// Skips "0x"/"0X", then reads hexadecimal digits up to the first other character; 0 for none.
uint32_t ParseHex(std::string_view Text);

struct TunerData {
    std::array<uint8_t, 16> Bytes{};
    uint8_t Nibble = 0;
};
// 16 pairs and a last single digit, each read as "0x" and the characters (positions past the
// end of a short record count as no digit).
TunerData DecodeRecord(std::string_view Record);

// The 549 line changes of one frame.
void SendFrame(int32_t Port, const TunerData& Data);

class CorvelTuner {
public:
    // Called on the tuning thread when a run leaves the tuner unset for want of its files
    // ("fqdata.dat" missing, not a file or too short; "config.ini" naming no port), with the
    // text for the user: the file's full name and the reason.
    using Notice = std::function<void(const std::string& Text)>;
    explicit CorvelTuner(Notice NotProgrammed);
    // Ends a tuning thread, as CloseHW does (a library unloaded without CloseHW).
    ~CorvelTuner();
    CorvelTuner(const CorvelTuner&) = delete;
    CorvelTuner& operator=(const CorvelTuner&) = delete;

    // The first call sets the LO to 150000 Hz; later ones leave it.
    void InitHW();
    // Stores the LO and starts a tuning thread unless one is active; returns 0 at once.
    int32_t SetHWLO(int32_t LoHz);
    // The LO as asked for, programmed or not.
    int32_t GetHWLO() const { return RequestedLo_.load(); }
    // No further run starts; a run in progress completes; returns when the thread has ended.
    void CloseHW();

    // A tuning thread is active (tests).
    bool TuningActive() const;
    // One run for the LO requested now (tests; the thread runs these).
    void ProgramTuner();

private:
    void TuneThread();

    Notice NotProgrammed_;
    std::atomic<int32_t> RequestedLo_{0};
    int32_t LastRunLo_ = 0;  // tuning thread only
    bool FirstCall_ = true;
    mutable std::mutex Lock_;
    bool TuningActive_ = false;  // under Lock_
    std::atomic<bool> Stop_{false};
    std::thread Thread_;  // host thread only
};

}  // namespace corvel
