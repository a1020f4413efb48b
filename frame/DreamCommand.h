#pragma once
// The DRM decoder's command line: the program's own options (sound devices and channel
// choice) and the user's further arguments, with "%CurFreq%" standing for the tuned frequency
// in kilohertz. Built as an argument vector, so the decoder starts without a shell and the
// user's text can never run anything; the text form is the one the user is shown.
#include <cstdint>
#include <string>
#include <vector>

namespace DreamCommand {

struct Input {
    int32_t CaptureDevice = 1;   // sound device numbers, from 1
    int32_t PlaybackDevice = 1;
    bool IQInput = false;        // the model delivers I/Q
    bool FlipIQ = false;         // "L<->R"
    int32_t TunedFrequency = 0;  // 0.1 Hz
    std::string UserArguments;   // "DRM.DreamProgArgs"
};

// Blanks separate, double quotes group (an unclosed quote runs to the end); no other
// character has a meaning.
std::vector<std::string> SplitArguments(const std::string& Text);

// The arguments after the program: "-M" "0" "-I" n "-O" n, "-c" "3"/"4" for I/Q input, then
// the user's arguments with "%CurFreq%" (any letter case) replaced.
std::vector<std::string> Arguments(const Input& In);

// The program's own options as one text: " -M 0 -I n -O n -c 4" (a single blank instead of
// " -c n" for plain audio).
std::string OwnText(const Input& In);

// The whole command as one text after the program path: OwnText, two blanks, then the user's
// text with "%CurFreq%" replaced as it stands.
std::string Text(const Input& In);

}  // namespace DreamCommand
