/*
 * Builds the decoder's options from one Input in two forms: Arguments gives the vector and Text
 * the single string. Both take devices through DecoderDevice and the frequency through
 * WithFrequency, but each spells out the fixed options itself, so a change to one needs the same
 * change in the other.
 */
#include "frame/DreamCommand.h"

#include <algorithm>

#include "frame/core/OrvikText.h"

namespace DreamCommand {
namespace {

constexpr int32_t IgnoreCase = 1;

// Device numbers count from 1 here and from -1 in the decoder's; none below 0.
std::string DecoderDevice(int32_t Device) { return std::to_string(std::max(0, Device - 2)); }

std::string WithFrequency(const std::string& Text, int32_t TunedFrequency) {
    // 10000 units of 0.1 Hz make one kilohertz, and the division drops the rest: 60750000 gives
    // "6075".
    return Orvik::ReplaceAll(Text, "%CurFreq%", std::to_string(TunedFrequency / 10000), 1, -1, IgnoreCase);
}

}  // namespace

std::vector<std::string> SplitArguments(const std::string& Text) {
    std::vector<std::string> Out;
    std::string Current;
    // Have marks that an argument has begun even when it holds no characters, so "" yields an
    // empty argument while a run of blanks yields none.
    bool InQuotes = false, Have = false;
    for (const char Ch : Text) {
        if (Ch == '"') {
            InQuotes = !InQuotes;
            Have = true;
        } else if ((Ch == ' ' || Ch == '\t') && !InQuotes) {
            if (Have) Out.push_back(Current);
            Current.clear();
            Have = false;
        } else {
            Current += Ch;
            Have = true;
        }
    }
    if (Have) Out.push_back(Current);
    return Out;
}

std::vector<std::string> Arguments(const Input& In) {
    std::vector<std::string> Args = {"-M", "0", "-I", DecoderDevice(In.CaptureDevice), "-O", DecoderDevice(In.PlaybackDevice)};
    if (In.IQInput) {
        Args.push_back("-c");
        Args.push_back(In.FlipIQ ? "3" : "4");
    }
    for (const std::string& A : SplitArguments(In.UserArguments)) Args.push_back(WithFrequency(A, In.TunedFrequency));
    return Args;
}

std::string OwnText(const Input& In) {
    std::string T = " -M 0 -I " + DecoderDevice(In.CaptureDevice) + " -O " + DecoderDevice(In.PlaybackDevice);
    T += In.IQInput ? (In.FlipIQ ? " -c 3" : " -c 4") : " ";
    return T;
}

std::string Text(const Input& In) { return OwnText(In) + "  " + WithFrequency(In.UserArguments, In.TunedFrequency); }

}  // namespace DreamCommand
