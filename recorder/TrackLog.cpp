/*
 * Builds and reads the text form of the track log, makes the 44-byte WAV header, and converts
 * dates between day counts and text. BuildLog turns records into fields by way of FormatDate, and
 * ParseLog takes the fields apart again by way of ParseDate and ToInt. Dates pass through
 * DaysFromCivil and CivilFromDays, which count from 1970, and UnixDayOfDate0 shifts that count to
 * 30 December 1899. Record lists keep one spare element at the end, which BuildLog skips and
 * ParseLog appends.
 */
#include "recorder/TrackLog.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>

std::vector<TrackLogRecord> TrackLog(1);

namespace TrackLogFile {
namespace {

void PutLe32(uint8_t* P, uint32_t V) {
    for (int I = 0; I < 4; ++I) P[I] = static_cast<uint8_t>(V >> (8 * I));
}
void PutLe16(uint8_t* P, uint16_t V) {
    P[0] = static_cast<uint8_t>(V);
    P[1] = static_cast<uint8_t>(V >> 8);
}

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t Y, unsigned M, unsigned D) {
    // January and February count as months 10 and 11 of the year before, so the leap day ends the
    // counted year. 1970-01-01 gives Era 4, Yoe 369, Doy 306 and Doe 135080, and 584388 + 135080 -
    // 719468 = 0.
    Y -= M <= 2;
    const int64_t Era = (Y >= 0 ? Y : Y - 399) / 400;
    const unsigned Yoe = static_cast<unsigned>(Y - Era * 400);
    const unsigned Doy = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + D - 1;
    const unsigned Doe = Yoe * 365 + Yoe / 4 - Yoe / 100 + Doy;
    return Era * 146097 + static_cast<int64_t>(Doe) - 719468;
}
void CivilFromDays(int64_t Z, int64_t& Y, unsigned& M, unsigned& D) {
    Z += 719468;
    const int64_t Era = (Z >= 0 ? Z : Z - 146096) / 146097;
    const unsigned Doe = static_cast<unsigned>(Z - Era * 146097);
    // The divisions take out the leap days gathered so far in the era, so that dividing by 365
    // gives the year.
    const unsigned Yoe = (Doe - Doe / 1460 + Doe / 36524 - Doe / 146096) / 365;
    const unsigned Doy = Doe - (365 * Yoe + Yoe / 4 - Yoe / 100);
    const unsigned Mp = (5 * Doy + 2) / 153;
    D = Doy - (153 * Mp + 2) / 5 + 1;
    M = Mp < 10 ? Mp + 3 : Mp - 9;
    Y = static_cast<int64_t>(Yoe) + Era * 400 + (M <= 2);
}
constexpr int64_t UnixDayOfDate0 = -25569;  // 1899-12-30

bool ToInt(std::string_view Text, int64_t& Value) {
    if (Text.empty()) return false;
    const auto [End, Ec] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    // A number with anything after it is refused as a whole.
    return Ec == std::errc() && End == Text.data() + Text.size();
}

}  // namespace

std::array<uint8_t, 44> BuildHeader(uint32_t Rate, uint16_t Channels, uint16_t Bits, uint32_t DataBytes) {
    std::array<uint8_t, 44> H{};
    uint8_t* P = H.data();
    std::copy_n("RIFF", 4, P);
    PutLe32(P + 4, 36u + DataBytes);
    std::copy_n("WAVEfmt ", 8, P + 8);
    PutLe32(P + 16, 16);
    PutLe16(P + 20, 1);
    PutLe16(P + 22, Channels);
    PutLe32(P + 24, Rate);
    // The product is formed in 64 bits before the division; 12000 Hz mono at 16 bits gives 24000
    // bytes a second.
    PutLe32(P + 28, static_cast<uint32_t>(static_cast<uint64_t>(Bits) * Channels * Rate / 8));
    PutLe16(P + 32, static_cast<uint16_t>(Bits * Channels / 8));
    PutLe16(P + 34, Bits);
    std::copy_n("data", 4, P + 36);
    PutLe32(P + 40, DataBytes);
    return H;
}

std::string BuildLog(const std::vector<TrackLogRecord>& Records) {
    std::string Text;
    char Field[32];
    // I + 1 < size also covers an empty list, where size - 1 would wrap.
    for (size_t I = 0; I + 1 < Records.size(); ++I) {
        const TrackLogRecord& R = Records[I];
        if (R.Frequency <= 0) continue;
        std::snprintf(Field, sizeof Field, "F=%010d\x04", R.Frequency);
        Text += Field;
        Text += "T=" + FormatDate(R.Date) + "\x04";
        std::snprintf(Field, sizeof Field, "S=%010d\x04", R.Start);
        Text += Field;
        std::snprintf(Field, sizeof Field, "E=%010d\x04", R.End);
        Text += Field;
        // A record ends with 0 and its fields each with code 4, the last one too, since ParseLog
        // drops a field without it.
        Text += '\0';
    }
    std::string Bytes;
    Bytes.reserve(2 * Text.size());
    for (char C : Text) {
        Bytes += C;
        Bytes += '\0';
    }
    return Bytes;
}

int32_t ParseLog(std::string_view Bytes, std::vector<TrackLogRecord>& Records) {
    std::string Text;
    for (size_t I = 0; I < Bytes.size(); I += 2) Text += Bytes[I];
    Records.clear();
    size_t From = 0;
    while (From < Text.size()) {
        size_t To = Text.find('\0', From);
        if (To == std::string::npos) To = Text.size();
        const std::string_view Piece(Text.data() + From, To - From);
        // After a last piece without its 0, From lies one past the text's size, which ends the
        // loop.
        From = To + 1;
        if (Piece.empty()) continue;
        TrackLogRecord R;
        bool Whole = true, Any = false;
        size_t F = 0;
        while (F < Piece.size()) {
            size_t FEnd = Piece.find('\x04', F);
            if (FEnd == std::string_view::npos) break;  // the last field has no separator: ignored
            const std::string_view Pair = Piece.substr(F, FEnd - F);
            F = FEnd + 1;
            const size_t Eq = Pair.find('=');
            if (Eq == std::string_view::npos) continue;
            const std::string_view Key = Pair.substr(0, Eq), Value = Pair.substr(Eq + 1);
            int64_t N = 0;
            if (Key == "T") {
                Whole = Whole && ParseDate(Value, R.Date);
            } else if (Key == "F" || Key == "S" || Key == "E") {
                if (!ToInt(Value, N) || N < 0 || N > INT32_MAX) {
                    Whole = false;
                    continue;
                }
                (Key == "F" ? R.Frequency : Key == "S" ? R.Start : R.End) = static_cast<int32_t>(N);
                Any = true;
            }
        }
        // A piece with a date alone, or with unknown keys alone, makes no record.
        if (Whole && Any) Records.push_back(R);
    }
    const auto Found = static_cast<int32_t>(Records.size());
    Records.emplace_back();
    return Found;
}

std::string FormatDate(double Date) {
    // Rounding to whole seconds comes before the split, so 23:59:59.7 moves to the next day
    // instead of showing 60 seconds. Flooring keeps Secs from 0 to 86399 for negative dates too:
    // -0.25 is day -1 and 64800 s, 1899-12-29 18:00:00.
    const double WholeSeconds = std::floor(Date * 86400.0 + 0.5);
    const int64_t Days = static_cast<int64_t>(std::floor(WholeSeconds / 86400.0));
    const int64_t Secs = static_cast<int64_t>(WholeSeconds) - Days * 86400;
    int64_t Y = 0;
    unsigned M = 0, D = 0;
    CivilFromDays(Days + UnixDayOfDate0, Y, M, D);
    char Out[96];  // room for any values the format can take
    std::snprintf(Out, sizeof Out, "%04lld-%02u-%02u %02lld:%02lld:%02lld", static_cast<long long>(Y), M, D,
                  static_cast<long long>(Secs / 3600), static_cast<long long>(Secs / 60 % 60),
                  static_cast<long long>(Secs % 60));
    return Out;
}

bool ParseDate(std::string_view Text, double& Date) {
    int Y = 0, Mo = 0, D = 0, H = 0, Mi = 0, S = 0;
    char Tail = 0;
    const std::string Copy(Text);
    // The %c catches trailing text: a bare date fills six values, one with more behind it seven.
    if (std::sscanf(Copy.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &Y, &Mo, &D, &H, &Mi, &S, &Tail) != 6) return false;
    if (Mo < 1 || Mo > 12 || D < 1 || D > 31 || H > 23 || Mi > 59 || S > 59 || H < 0 || Mi < 0 || S < 0) return false;
    const int64_t Days = DaysFromCivil(Y, static_cast<unsigned>(Mo), static_cast<unsigned>(D)) - UnixDayOfDate0;
    Date = static_cast<double>(Days) + (H * 3600 + Mi * 60 + S) / 86400.0;
    return true;
}

double Now() {
    const std::time_t T = std::time(nullptr);
    std::tm L{};
    localtime_r(&T, &L);
    // tm_year counts from 1900 and tm_mon from 0.
    const int64_t Days = DaysFromCivil(L.tm_year + 1900, static_cast<unsigned>(L.tm_mon + 1), static_cast<unsigned>(L.tm_mday)) -
                         UnixDayOfDate0;
    return static_cast<double>(Days) + (L.tm_hour * 3600 + L.tm_min * 60 + L.tm_sec) / 86400.0;
}

}  // namespace TrackLogFile
