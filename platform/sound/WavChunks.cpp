/*
 * Finds the format and the sample data of a RIFF/WAVE file by stepping from chunk header to chunk
 * header, without loading the samples. ReadWavChunks fetches each piece through ReadFileAt, whose
 * positioned reads leave the descriptor's own file offset alone. The walk ends as soon as both
 * chunks have been seen, so whatever follows them is not checked.
 */
#include "platform/sound/WavChunks.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace plat {
namespace {

uint16_t Le16(const unsigned char* P) { return static_cast<uint16_t>(P[0] | (P[1] << 8)); }
uint32_t Le32(const unsigned char* P) {
    // Each byte is widened before its shift: a top byte of 0x80 or more shifted by 24 as a plain
    // int would run into the sign bit.
    return static_cast<uint32_t>(P[0]) | (static_cast<uint32_t>(P[1]) << 8) | (static_cast<uint32_t>(P[2]) << 16) |
           (static_cast<uint32_t>(P[3]) << 24);
}

}  // namespace

// Errno is written only on failure, so a caller that tests it later must clear it first. After a
// failure Into may already hold part of the data.
bool ReadFileAt(int Fd, uint64_t Offset, void* Into, size_t Size, int& Errno) {
    auto* P = static_cast<unsigned char*>(Into);
    while (Size > 0) {
        const ssize_t N = ::pread(Fd, P, Size, static_cast<off_t>(Offset));
        if (N < 0 && errno == EINTR) continue;
        if (N <= 0) {
            // A result of 0 means end of file and leaves errno meaningless, hence the explicit 0.
            Errno = N < 0 ? errno : 0;
            return false;
        }
        P += N;
        Offset += static_cast<uint64_t>(N);
        Size -= static_cast<size_t>(N);
    }
    return true;
}

bool ReadWavChunks(int Fd, uint64_t FileBytes, WavChunkInfo& Info, std::string& Why, int& Errno) {
    Info = WavChunkInfo{};
    Info.FileBytes = FileBytes;
    Errno = 0;
    const auto ReadError = [&] {
        Why = Errno ? std::string("cannot read: ") + std::strerror(Errno) : "the WAV header is cut short";
        return false;
    };
    unsigned char Head[12];
    if (FileBytes < 12) {
        Why = FileBytes >= 4 && ReadFileAt(Fd, 0, Head, 4, Errno) && std::memcmp(Head, "RIFF", 4) == 0
                  ? "the WAV header is cut short"
                  : "not a WAV file";
        return Errno ? ReadError() : false;
    }
    if (!ReadFileAt(Fd, 0, Head, 12, Errno)) return ReadError();
    if (std::memcmp(Head, "RIFF", 4) != 0 || std::memcmp(Head + 8, "WAVE", 4) != 0) {
        Why = "not a WAV file";
        return false;
    }
    bool HaveFormat = false, HaveData = false;
    uint64_t At = 12;
    while (true) {
        // Fewer than 8 bytes cannot hold a chunk header. With 1 to 7 stray bytes left, the second
        // message replaces the first.
        if (At + 8 > FileBytes) {
            Why = HaveFormat ? "the WAV file has no data" : "the WAV file has no format chunk";
            if (At < FileBytes) Why = "the WAV header is cut short";
            return false;
        }
        unsigned char Chunk[8];
        if (!ReadFileAt(Fd, At, Chunk, 8, Errno)) return ReadError();
        const uint64_t Size = Le32(Chunk + 4);
        const uint64_t Body = At + 8;
        // Tested before the size check below, so that a data chunk may claim more bytes than the
        // file has.
        if (std::memcmp(Chunk, "data", 4) == 0) {
            Info.DataOffset = Body;
            Info.DataSize = Size;
            HaveData = true;
            if (HaveFormat) return true;
            if (Body + Size >= FileBytes) {  // the format chunk would have to follow the data
                Why = "the WAV file has no format chunk";
                return false;
            }
        } else if (Body + Size > FileBytes) {
            Why = std::memcmp(Chunk, "fmt ", 4) == 0 ? "the WAV header is cut short" : "a chunk reaches past the end of the file";
            return false;
        } else if (std::memcmp(Chunk, "fmt ", 4) == 0) {
            if (Size < 16) {
                Why = "the WAV header is cut short";
                return false;
            }
            unsigned char Fmt[26] = {};
            // The sub-format starts at byte 24 of the chunk, so it takes 26 bytes to get its tag;
            // a chunk of 16 to 25 bytes leaves SubFormatTag at 0.
            const size_t Want = Size >= 26 ? 26 : 16;
            if (!ReadFileAt(Fd, Body, Fmt, Want, Errno)) return ReadError();
            Info.FormatTag = Le16(Fmt);
            Info.Channels = Le16(Fmt + 2);
            Info.SampleRate = Le32(Fmt + 4);
            Info.BitsPerSample = Le16(Fmt + 14);
            if (Want == 26) Info.SubFormatTag = Le16(Fmt + 24);
            HaveFormat = true;
            if (HaveData) return true;
        }
        // A chunk at 12 with Size 5 has its body at 20 and one pad byte, so the next header is at
        // 26. The 64-bit sum cannot wrap on a 32-bit size.
        At = Body + Size + (Size & 1);
    }
}

}  // namespace plat
