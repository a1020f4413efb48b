#pragma once
// The chunk walk of a RIFF/WAVE file, shared by the looped capture file and the recorder's
// player: from the 12-byte RIFF header through the chunks (odd sizes padded to even) to the
// format chunk and the data chunk, whatever their order.
#include <cstdint>
#include <string>

namespace plat {

struct WavChunkInfo {
    uint16_t FormatTag = 0;     // 1 PCM, 3 float, 0xFFFE extensible, ...
    uint16_t SubFormatTag = 0;  // extensible files: the first two bytes of the sub-format
    uint16_t Channels = 0;
    uint32_t SampleRate = 0;
    uint16_t BitsPerSample = 0;
    uint64_t DataOffset = 0;    // byte position of the first sample
    uint64_t DataSize = 0;      // as the chunk header says; may reach past the file's end
    uint64_t FileBytes = 0;
    // 16-bit integer samples (PCM, or extensible with a PCM sub-format).
    bool IsPcm16() const {
        return BitsPerSample == 16 && (FormatTag == 1 || (FormatTag == 0xFFFE && SubFormatTag == 1));
    }
};

// Reads the chunk layout of the open file Fd (FileBytes long). False with Why set to what is
// wrong ("not a WAV file", "the WAV header is cut short", "a chunk reaches past the end of the
// file", "the WAV file has no format chunk", "the WAV file has no data") or, on a read error,
// Errno set and Why "cannot read: " and the system's reason. The data chunk may be longer than
// the file (a file cut short plays what it holds); every other chunk must fit.
bool ReadWavChunks(int Fd, uint64_t FileBytes, WavChunkInfo& Info, std::string& Why, int& Errno);

// Reads Size bytes at Offset; false on a read error (Errno set) or a short read (Errno 0).
// EINTR is retried.
bool ReadFileAt(int Fd, uint64_t Offset, void* Into, size_t Size, int& Errno);

}  // namespace plat
