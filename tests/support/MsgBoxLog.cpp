/*
 * Turns the log's text into records, one line at a time. Each line gets its own FlatJson, which
 * hands out key and value pairs until it meets something that is not a pair, and ReadMsgBoxLog
 * sorts the known keys into a fresh record. Unknown keys are passed over, and a missing key leaves
 * its field at the default.
 */
#include "tests/support/MsgBoxLog.h"

#include <cstdlib>
#include <sstream>

#include "tests/support/TestSupport.h"

namespace testsupport {

namespace {

// A reader for the flat objects the log holds: string and integer values only.
class FlatJson {
public:
    explicit FlatJson(const std::string& Line) : Text(Line) {}

    // One pair per call: {"a":1,"b":2} gives a and 1, then b and 2, then false at the closing
    // brace. An empty line gives false at once.
    bool Next(std::string& Key, std::string& Value) {
        Skip();
        if (Pos < Text.size() && (Text[Pos] == '{' || Text[Pos] == ',')) ++Pos;
        Skip();
        if (Pos >= Text.size() || Text[Pos] != '"') return false;
        Key = String();
        Skip();
        if (Pos >= Text.size() || Text[Pos] != ':') return false;
        ++Pos;
        Skip();
        if (Pos < Text.size() && Text[Pos] == '"') {
            Value = String();
        } else {
            // A bare value runs to the next comma or brace and is handed out as text; the caller
            // converts it.
            const size_t Start = Pos;
            while (Pos < Text.size() && Text[Pos] != ',' && Text[Pos] != '}') ++Pos;
            Value = Text.substr(Start, Pos - Start);
        }
        return true;
    }

private:
    void Skip() {
        while (Pos < Text.size() && Text[Pos] == ' ') ++Pos;
    }
    std::string String() {
        std::string Out;
        ++Pos;  // opening quote
        while (Pos < Text.size() && Text[Pos] != '"') {
            char C = Text[Pos++];
            if (C == '\\' && Pos < Text.size()) {
                const char E = Text[Pos++];
                switch (E) {
                case 'n': C = '\n'; break;
                case 'r': C = '\r'; break;
                case 't': C = '\t'; break;
                case 'u':
                    C = static_cast<char>(std::strtol(Text.substr(Pos, 4).c_str(), nullptr, 16));
                    Pos += 4;
                    break;
                default: C = E; break;
                }
            }
            Out += C;
        }
        // Without a closing quote Pos ends up past the text, which the bounds checks in Next and
        // Skip take as the end.
        ++Pos;  // closing quote
        return Out;
    }

    // A reference, so the line must outlive the reader.
    const std::string& Text;
    size_t Pos = 0;
};

}  // namespace

std::vector<MsgBoxRecord> ReadMsgBoxLog(const std::filesystem::path& File) {
    std::vector<MsgBoxRecord> Records;
    std::istringstream In(ReadFile(File));
    for (std::string Line; std::getline(In, Line);) {
        MsgBoxRecord R;
        FlatJson Reader(Line);
        std::string Key, Value;
        while (Reader.Next(Key, Value)) {
            if (Key == "kind") R.Kind = Value;
            else if (Key == "title") R.Title = Value;
            else if (Key == "buttons") R.Buttons = std::atoi(Value.c_str());
            else if (Key == "prompt") R.Prompt = Value;
            else if (Key == "answer") R.Answer = Value;
            else if (Key == "result") R.Result = std::atoi(Value.c_str());
            else if (Key == "source") R.Source = Value;
        }
        if (R.Kind == "msgbox") Records.push_back(std::move(R));
    }
    return Records;
}

}  // namespace testsupport
