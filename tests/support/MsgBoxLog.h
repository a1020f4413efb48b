#pragma once
// Reads the message-box log that a program run writes (ORVIKSDR_MSGBOX_LOG): one JSON object
// per line for each box or common dialog answered.
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct MsgBoxRecord {
    std::string Kind;    // "msgbox" or a dialog kind
    std::string Title;
    int Buttons = 0;
    std::string Prompt;
    std::string Answer;
    int Result = 0;
    std::string Source;
};

// The message boxes of the log (other dialogs left out), in the order they were answered.
std::vector<MsgBoxRecord> ReadMsgBoxLog(const std::filesystem::path& File);

}  // namespace testsupport
