#pragma once
// Band-plan and theme files written by older systems hold 8-bit Windows-1252 text; inside the
// program every text is UTF-8.
#include <optional>
#include <string>
#include <string_view>

namespace AnsiText {

bool IsUtf8(std::string_view Bytes);

// Every byte maps to one character (the five unassigned ones to the C1 controls of the same
// number), so a file read this way is written back byte for byte.
std::string Cp1252ToUtf8(std::string_view Bytes);

// nullopt when the text is not UTF-8 or holds a character that Windows-1252 cannot show.
std::optional<std::string> Utf8ToCp1252(std::string_view Text);

// The first Count characters of a UTF-8 text (a whole text shorter than that as it is).
std::string LeftChars(std::string_view Text, size_t Count);

}  // namespace AnsiText
