#pragma once
// Text routines of module Orvik: the UTC time, splitting, tokens, reverse search, replacing.
// Positions are 1-based as the callers count them. Compare is 0 for an exact comparison and
// 1 to ignore letter case (ASCII letters). A Start below 1 counts as 1. An empty Find or
// Delimiter is never found. Texts of any length are processed whole.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Orvik {

// The current time in UTC as "hh:mm:ss".
std::string TimeString();
// The given time in UTC as "hh:mm:ss", whatever the local time zone.
std::string TimeString(std::chrono::system_clock::time_point When);

// Splits Text at Delimiter: the tokens up to the first empty one, then what remains of the text
// as the last entry. So a text without the delimiter gives "" and the whole text; adjacent
// delimiters end the splitting with the rest after them as the last entry. After Limit tokens
// (Limit < 0: no limit) the rest becomes the last entry. Every delimiter is searched with Compare.
std::vector<std::string> SplitToArray(std::string_view Text, std::string_view Delimiter,
                                      int32_t Limit = -1, int32_t Compare = 0);

// Returns the text before the first Delimiter and leaves in Text what follows it. When Text holds
// no Delimiter, returns "" and leaves Text unchanged.
std::string NextToken(std::string& Text, std::string_view Delimiter, int32_t Compare = 0);

std::string ReverseString(std::string_view Text);

// Position of the last occurrence of Find lying wholly within the first Len(Text) - Start + 1
// characters of Text; 0 when there is none.
int32_t InStrReverse(std::string_view Text, std::string_view Find, int32_t Start = 1,
                     int32_t Compare = 0);

// Replaces Find by Replacement from position Start on, at most Count times (Count < 0: no limit).
// Each search resumes after the text just inserted, so a Replacement that contains Find is not
// replaced again, and neither is an occurrence formed by the Replacement with its surroundings.
std::string ReplaceAll(std::string_view Text, std::string_view Find, std::string_view Replacement,
                       int32_t Start = 1, int32_t Count = -1, int32_t Compare = 0);

}  // namespace Orvik
