#pragma once
// The recording file's layout beyond the samples: the 44-byte header the recorder writes, and
// the track log after the data (the marker "Orvik", then one text record per tuned frequency,
// each character as two bytes: its code and 0).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TrackLogRecord {
    double Date = 0.0;       // days since 30 December 1899, local time; fraction = time of day
    int32_t Frequency = 0;   // tuned frequency, 0.1 Hz
    int32_t Start = 0;       // byte offset (from 0) of the track's first sample
    int32_t End = 0;         // the next track's Start; for the last, the data's end + 1
};

// The records of the recording being made or of the file loaded, plus one spare all-zero
// element at the end.
extern std::vector<TrackLogRecord> TrackLog;

namespace TrackLogFile {

inline constexpr std::string_view Marker = "Orvik";

// The header of a 16-bit recording: RIFF size 36 + DataBytes, byte rate and block align from
// Bits and Channels.
std::array<uint8_t, 44> BuildHeader(uint32_t Rate, uint16_t Channels, uint16_t Bits, uint32_t DataBytes);

// The log bytes for every record but the spare last one with a Frequency above 0; empty when
// there is none.
std::string BuildLog(const std::vector<TrackLogRecord>& Records);
// The records of the log bytes that follow the marker, as the text holds them, then the spare.
// A record with a field that is no number or no date is left out. Returns the records found.
int32_t ParseLog(std::string_view Bytes, std::vector<TrackLogRecord>& Records);

// "YYYY-MM-DD HH:MM:SS" of a date, and back (nullopt-like: false when the text is no date).
std::string FormatDate(double Date);
bool ParseDate(std::string_view Text, double& Date);
// The present local date and time as a date.
double Now();

}  // namespace TrackLogFile
