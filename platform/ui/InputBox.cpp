/*
 * Gets one line of text from whichever source answers first, then logs the outcome. Each branch of
 * InputBox sets Source to the word the log carries, and leaves Result empty unless the text was
 * accepted. A responder returns just a number, so its text travels through the static string
 * behind Typed(), which is preset with the default before the call.
 */
#include "platform/ui/InputBox.h"

#include <QApplication>
#include <QInputDialog>

#include "platform/ui/DialogScript.h"
#include "platform/ui/MsgBox.h"

namespace ui {

namespace {

std::string& Typed() {
    static std::string Text;
    return Text;
}

std::string Record(const std::string& Title, std::string_view Prompt, const std::string& Result, std::string_view Source) {
    return std::string("{\"kind\":\"input\",\"title\":") + JsonQuote(Title) + ",\"prompt\":" + JsonQuote(Prompt) +
           ",\"result\":" + JsonQuote(Result) + ",\"source\":" + JsonQuote(Source) + "}";
}

}  // namespace

void TypeIntoInputBox(std::string_view Text) { Typed() = Text; }

std::string InputBox(std::string_view Prompt, std::string_view Title, std::string_view Default) {
    const std::string Shown = Title.empty() ? std::string("OrvikSDR") : std::string(Title);
    std::string Result;
    std::string_view Source;
    if (MsgBoxResponder Answer = detail::MenuResponder()) {
        Typed() = Default;
        if (Answer(MsgBoxRequest{std::string(Prompt), vbInputBox, Shown}) == vbOK) Result = Typed();
        Source = "responder";
    } else if (const detail::ScriptAnswer S = detail::NextScriptAnswer(); S.Active) {
        std::string_view Rest;
        // Stays in place when the script has run out or its answer cancels; Result is then empty.
        Source = "script-default";
        // Tested before the plain answers, so "text:7100" gives "7100" and "text:ok" types the
        // word instead of taking the default.
        if (!S.Exhausted && detail::HasPrefix(S.Answer, "text:", Rest)) {
            Result = Rest;
            Source = "script";
        } else if (!S.Exhausted && MsgBoxResultFromAnswer(S.Answer) == vbOK) {
            Result = Default;
            Source = "script";
        }
    } else if (detail::ClosingForExit()) {
        Source = "closing";
    } else if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        bool Ok = false;
        const QString Text = QInputDialog::getText(
            QApplication::activeWindow(), QString::fromStdString(Shown),
            QString::fromUtf8(Prompt.data(), static_cast<qsizetype>(Prompt.size())), QLineEdit::Normal,
            QString::fromUtf8(Default.data(), static_cast<qsizetype>(Default.size())), &Ok);
        // Accepting an emptied field also returns an empty string, so callers cannot tell it from
        // a cancel.
        if (Ok) Result = Text.toStdString();
        Source = "dialog";
    } else {
        Source = "no-application";
    }
    detail::AppendToLog(Record(Shown, Prompt, Result, Source));
    return Result;
}

}  // namespace ui
