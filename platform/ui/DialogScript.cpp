/*
 * Supplies prepared answers to message boxes and dialogs from one environment variable, and logs
 * outcomes as JSON lines to the file another one names. NextScriptAnswer splits the script and
 * hands out one entry per call from a single process-wide state, which has no lock, so calls must
 * not overlap. An entry's text can then be read with IsDefaultAnswer, HasPrefix or
 * MsgBoxResultFromAnswer. The record builders only produce text; AppendToLog does the writing.
 */
#include "platform/ui/DialogScript.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace ui {

namespace {

constexpr const char* AnswersVariable = "ORVIKSDR_MSGBOX_ANSWERS";
constexpr const char* LogVariable = "ORVIKSDR_MSGBOX_LOG";

// The result is a view into the caller's text and must not outlive it. Only spaces and tabs go; a
// line break stays.
std::string_view Trim(std::string_view Text) {
    while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t')) Text.remove_prefix(1);
    while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t')) Text.remove_suffix(1);
    return Text;
}

bool SameWord(std::string_view A, std::string_view B) {
    if (A.size() != B.size()) return false;
    for (size_t I = 0; I < A.size(); ++I)
        if (std::tolower(static_cast<unsigned char>(A[I])) != std::tolower(static_cast<unsigned char>(B[I])))
            return false;
    return true;
}

struct ResultWord {
    int Result;
    std::string_view Word;
};
// Read both ways: word to result for answers, result to word for the log.
constexpr ResultWord ResultWords[] = {{vbOK, "ok"},         {vbCancel, "cancel"}, {vbAbort, "abort"},
                                      {vbRetry, "retry"},   {vbIgnore, "ignore"}, {vbYes, "yes"},
                                      {vbNo, "no"}};

struct ScriptState {
    bool Parsed = false;
    std::string Raw;
    std::vector<std::string> Answers;
    size_t Next = 0;
};

// Built on first use and returned by reference, so a reset and the next read act on the same
// object.
ScriptState& Script() {
    static ScriptState State;
    return State;
}

std::string FilesJson(const std::vector<std::string>& Files) {
    std::string Out = "[";
    for (size_t I = 0; I < Files.size(); ++I) {
        if (I) Out += ',';
        Out += JsonQuote(Files[I]);
    }
    return Out + "]";
}

}  // namespace

std::vector<std::string> ParseAnswerScript(std::string_view Text) {
    std::vector<std::string> Answers;
    // Without this check an empty text would give one empty answer. Elsewhere empty items count:
    // "yes,,no" gives three answers and "yes," gives two.
    if (Text.empty()) return Answers;
    size_t Start = 0;
    for (;;) {
        const size_t Comma = Text.find(',', Start);
        const std::string_view Item = Text.substr(Start, Comma == std::string_view::npos ? std::string_view::npos : Comma - Start);
        Answers.emplace_back(Trim(Item));
        if (Comma == std::string_view::npos) break;
        Start = Comma + 1;
    }
    return Answers;
}

std::vector<int> MsgBoxButtonsOffered(int Buttons) {
    // Only the low three bits choose the set. Unmatched values get a lone OK, so the list is never
    // empty and MsgBoxDefaultResult can call front().
    switch (Buttons & 7) {
    case vbOKCancel: return {vbOK, vbCancel};
    case vbAbortRetryIgnore: return {vbAbort, vbRetry, vbIgnore};
    case vbYesNoCancel: return {vbYes, vbNo, vbCancel};
    case vbYesNo: return {vbYes, vbNo};
    case vbRetryCancel: return {vbRetry, vbCancel};
    default: return {vbOK};
    }
}

int MsgBoxDefaultResult(int Buttons) {
    const std::vector<int> Offered = MsgBoxButtonsOffered(Buttons);
    // Bits 8 and 9 hold a zero-based position: with Yes/No, 0x100 picks No, while 0x200 points
    // past the end and falls back to Yes.
    const size_t Which = static_cast<size_t>((Buttons >> 8) & 3);
    return Which < Offered.size() ? Offered[Which] : Offered.front();
}

int MsgBoxResultFromAnswer(std::string_view Answer) {
    Answer = Trim(Answer);
    for (const ResultWord& W : ResultWords) {
        if (SameWord(Answer, W.Word)) return W.Result;
        // Works because each result is a single digit. "07" has two characters and matches
        // nothing.
        if (Answer.size() == 1 && Answer[0] == static_cast<char>('0' + W.Result)) return W.Result;
    }
    return 0;
}

std::string_view MsgBoxResultName(int Result) {
    for (const ResultWord& W : ResultWords)
        if (W.Result == Result) return W.Word;
    return {};
}

std::string JsonQuote(std::string_view Text) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::string Out;
    Out.reserve(Text.size() + 2);
    Out += '"';
    for (const char C : Text) {
        // A signed char would make bytes from 0x80 up negative, so they would be escaped and index
        // Hex out of range. As unsigned they pass through, which keeps UTF-8 text intact.
        const auto U = static_cast<unsigned char>(C);
        switch (C) {
        case '"': Out += "\\\""; break;
        case '\\': Out += "\\\\"; break;
        case '\n': Out += "\\n"; break;
        case '\r': Out += "\\r"; break;
        case '\t': Out += "\\t"; break;
        default:
            if (U < 0x20 || U == 0x7F) {
                Out += "\\u00";
                Out += Hex[U >> 4];
                Out += Hex[U & 15];
            } else {
                Out += C;
            }
        }
    }
    Out += '"';
    return Out;
}

std::string MsgBoxRecord(const MsgBoxRequest& Shown, int Result, std::string_view Source) {
    return "{\"kind\":\"msgbox\",\"title\":" + JsonQuote(Shown.Title) + ",\"buttons\":" + std::to_string(Shown.Buttons) +
           ",\"prompt\":" + JsonQuote(Shown.Prompt) + ",\"answer\":" + JsonQuote(MsgBoxResultName(Result)) +
           ",\"result\":" + std::to_string(Result) + ",\"source\":" + JsonQuote(Source) + "}";
}

std::string FileDialogRecord(const FileDialogRequest& Request, const FileDialogResult& Result,
                             std::string_view Source) {
    // Stands in for the file list of a cancelled dialog, so names left in Result are not logged.
    const std::vector<std::string> None;
    return std::string("{\"kind\":") + (Request.Kind == FileDialogKind::Save ? "\"save\"" : "\"open\"") +
           ",\"title\":" + JsonQuote(Request.Title) + ",\"folder\":" + JsonQuote(Request.InitialFolder) +
           ",\"name\":" + JsonQuote(Request.InitialName) + ",\"answer\":" + (Result.Accepted ? "\"ok\"" : "\"cancel\"") +
           ",\"files\":" + FilesJson(Result.Accepted ? Result.Files : None) + ",\"source\":" + JsonQuote(Source) + "}";
}

std::string ColourDialogRecord(const ColourDialogRequest& Request, const ColourDialogResult& Result,
                               std::string_view Source) {
    // The wide type keeps -1, meaning cancelled, apart from any unsigned 32-bit colour.
    const long long Chosen = Result.Accepted ? static_cast<long long>(Result.Colour) : -1;
    return "{\"kind\":\"colour\",\"title\":" + JsonQuote(Request.Title) +
           ",\"initial\":" + std::to_string(Request.Initial) + ",\"answer\":" + (Result.Accepted ? "\"ok\"" : "\"cancel\"") +
           ",\"colour\":" + std::to_string(Chosen) + ",\"source\":" + JsonQuote(Source) + "}";
}

std::string FolderDialogRecord(const FolderDialogRequest& Request, const FolderDialogResult& Result,
                               std::string_view Source) {
    return "{\"kind\":\"folder\",\"title\":" + JsonQuote(Request.Title) + ",\"folder\":" + JsonQuote(Request.InitialFolder) +
           ",\"answer\":" + (Result.Accepted ? "\"ok\"" : "\"cancel\"") +
           ",\"chosen\":" + JsonQuote(Result.Accepted ? Result.Folder : std::string()) + ",\"source\":" + JsonQuote(Source) +
           "}";
}

// Clearing Parsed forces a new parse even when the variable's text is unchanged.
void ResetAnswerScript() { Script() = ScriptState{}; }

namespace detail {

ScriptAnswer NextScriptAnswer() {
    ScriptState& S = Script();
    const char* Env = std::getenv(AnswersVariable);
    if (!Env) {
        // Forgetting the old text lets the same script start from its first answer if the variable
        // is set again.
        S = ScriptState{};
        return {};
    }
    // The variable is read on every call, so changed text restarts at its first answer; setting
    // identical text does not.
    if (!S.Parsed || S.Raw != Env) {
        S.Raw = Env;
        S.Answers = ParseAnswerScript(S.Raw);
        S.Next = 0;
        S.Parsed = true;
    }
    ScriptAnswer A;
    A.Active = true;
    // Exhausted tells the end of the script from an empty entry, which asks for the default. With
    // "yes,no" the third call lands here, as do later ones.
    if (S.Next >= S.Answers.size()) {
        A.Exhausted = true;
        return A;
    }
    A.Answer = S.Answers[S.Next++];
    return A;
}

bool IsDefaultAnswer(std::string_view Answer) { return Answer.empty() || SameWord(Answer, "default"); }

// Rest is written only on a match and points into Answer's text. "FILE:a.txt" with prefix "file:"
// leaves "a.txt"; an exact match leaves it empty.
bool HasPrefix(std::string_view Answer, std::string_view Prefix, std::string_view& Rest) {
    if (Answer.size() < Prefix.size() || !SameWord(Answer.substr(0, Prefix.size()), Prefix)) return false;
    Rest = Answer.substr(Prefix.size());
    return true;
}

void AppendToLog(std::string_view Record) {
    const char* File = std::getenv(LogVariable);
    if (!File || !*File) return;
    // Opened and closed per record, so that a test killing the program still finds every
    // box on disk.
    std::FILE* F = std::fopen(File, "ab");
    // A log that cannot be opened drops the record silently, so the program runs on.
    if (!F) return;
    // Joined first so that record and line end go out in one write. JsonQuote escapes line breaks,
    // which keeps each built record on one line.
    std::string Line(Record);
    Line += '\n';
    std::fwrite(Line.data(), 1, Line.size(), F);
    std::fclose(F);
}

}  // namespace detail

}  // namespace ui
