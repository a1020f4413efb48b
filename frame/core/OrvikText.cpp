/*
 * Splits, searches and replaces text and formats a UTC time. Searching goes through FindFrom,
 * which works with 0-based indices and picks exact or case-folded comparison; the public functions
 * convert 1-based positions at their edges. SplitToArray is built on NextToken, which consumes its
 * text from the front, and InStrReverse runs the forward search on reversed copies.
 */
#include "frame/core/OrvikText.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utility>

namespace Orvik {

namespace {

char FoldCase(char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C; }

// 0-based index of Find in Text at or after From, or npos. Empty Find is never found.
std::size_t FindFrom(std::string_view Text, std::string_view Find, std::size_t From,
                     int32_t Compare) {
    // An empty Find would match at each position without advancing, and ReplaceAll without a limit
    // would never end. The second test keeps the iterator arithmetic below inside Text.
    if (Find.empty() || From > Text.size()) return std::string_view::npos;
    if (Compare == 0) return Text.find(Find, From);
    const auto Hit =
        std::search(Text.begin() + static_cast<std::ptrdiff_t>(From), Text.end(), Find.begin(),
                    Find.end(), [](char A, char B) { return FoldCase(A) == FoldCase(B); });
    return Hit == Text.end() ? std::string_view::npos
                             : static_cast<std::size_t>(Hit - Text.begin());
}

std::size_t StartIndex(int32_t Start) {
    return Start < 1 ? 0 : static_cast<std::size_t>(Start) - 1;
}

}  // namespace

std::string TimeString() { return TimeString(std::chrono::system_clock::now()); }

std::string TimeString(std::chrono::system_clock::time_point When) {
    const std::time_t Seconds = std::chrono::system_clock::to_time_t(When);
    std::tm Utc{};
    if (gmtime_r(&Seconds, &Utc) == nullptr) return "00:00:00";
    char Buffer[16];
    std::snprintf(Buffer, sizeof Buffer, "%02d:%02d:%02d", Utc.tm_hour, Utc.tm_min, Utc.tm_sec);
    return Buffer;
}

std::string NextToken(std::string& Text, std::string_view Delimiter, int32_t Compare) {
    const std::size_t At = FindFrom(Text, Delimiter, 0, Compare);
    // An empty result has two causes: no delimiter, with Text untouched, or a delimiter at the
    // very front, which is removed.
    if (At == std::string::npos) return {};
    std::string Token = Text.substr(0, At);
    Text.erase(0, At + Delimiter.size());
    return Token;
}

std::vector<std::string> SplitToArray(std::string_view Text, std::string_view Delimiter,
                                      int32_t Limit, int32_t Compare) {
    std::string Rest(Text);
    std::vector<std::string> Result;
    std::string Token = NextToken(Rest, Delimiter, Compare);
    for (;;) {
        Result.push_back(std::move(Token));
        if (Limit >= 0 && static_cast<int64_t>(Result.size()) >= Limit) break;
        Token = NextToken(Rest, Delimiter, Compare);
        // "a,b,,c" gives "a" and "b"; the third token is empty, its comma already consumed, so "c"
        // becomes the last entry.
        if (Token.empty()) break;
    }
    Result.push_back(std::move(Rest));
    return Result;
}

std::string ReverseString(std::string_view Text) { return std::string(Text.rbegin(), Text.rend()); }

int32_t InStrReverse(std::string_view Text, std::string_view Find, int32_t Start,
                     int32_t Compare) {
    const std::string ReversedText = ReverseString(Text);
    const std::string ReversedFind = ReverseString(Find);
    // "bc" in "abcabc" is found as "cb" at index 0 of "cbacba", giving position 6 - 0 - 2 + 1 = 5.
    const std::size_t At = FindFrom(ReversedText, ReversedFind, StartIndex(Start), Compare);
    if (At == std::string::npos) return 0;
    // At is 0-based in the reversed text; the occurrence ends there counted from the back.
    return static_cast<int32_t>(Text.size() - At - Find.size() + 1);
}

std::string ReplaceAll(std::string_view Text, std::string_view Find, std::string_view Replacement,
                       int32_t Start, int32_t Count, int32_t Compare) {
    std::string Result;
    std::size_t From = StartIndex(Start);
    std::size_t Copied = 0;  // Text before this index is already in Result
    int64_t Made = 0;
    while (Count < 0 || Made < Count) {
        const std::size_t At = FindFrom(Text, Find, From, Compare);
        if (At == std::string_view::npos) break;
        // Copied starts at 0 even when From does not, so text before Start is kept: replacing "x"
        // by "y" in "xaxa" from position 2 gives "xaya".
        Result.append(Text.substr(Copied, At - Copied));
        Result.append(Replacement);
        Copied = At + Find.size();
        From = Copied;
        ++Made;
    }
    Result.append(Text.substr(Copied));
    return Result;
}

}  // namespace Orvik
