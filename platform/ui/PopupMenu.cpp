/*
 * Takes a menu choice from the first source that applies and reduces it to one entry index.
 * PopupMenu joins the entries into a prompt, and the branch taken leaves a raw index in Result and
 * its label in Source. Choosable then vets that index whatever its source, so the log line and the
 * caller get the same value.
 */
#include "platform/ui/PopupMenu.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <charconv>

#include "platform/ui/DialogScript.h"
#include "platform/ui/MsgBox.h"

namespace ui {

namespace {

bool IsEnabled(const std::vector<bool>& Enabled, size_t Index) {
    return Index >= Enabled.size() || Enabled[Index];
}

bool Choosable(const std::vector<std::string>& Entries, const std::vector<bool>& Enabled, int Index) {
    // The range test comes first because -1 would wrap to a huge size_t.
    return Index >= 0 && Index < static_cast<int>(Entries.size()) && Entries[static_cast<size_t>(Index)] != "-" &&
           IsEnabled(Enabled, static_cast<size_t>(Index));
}

int ShowRealMenu(std::string_view Name, const std::vector<std::string>& Entries, const std::vector<bool>& Enabled) {
    QMenu Menu(QApplication::activeWindow());
    Menu.setObjectName(QString::fromUtf8(Name.data(), static_cast<qsizetype>(Name.size())));
    // One action per entry, separators included, so a position here is also the index into Entries
    // and Enabled.
    std::vector<QAction*> Actions;
    for (const std::string& Entry : Entries) {
        if (Entry == "-") {
            Actions.push_back(Menu.addSeparator());
            continue;
        }
        Actions.push_back(Menu.addAction(QString::fromStdString(Entry)));
        Actions.back()->setEnabled(IsEnabled(Enabled, Actions.size() - 1));
    }
    // Null when the menu is dismissed, which matches no stored action and ends in -1.
    const QAction* Chosen = Menu.exec(QCursor::pos());
    for (size_t I = 0; I < Actions.size(); ++I)
        if (Actions[I] == Chosen) return static_cast<int>(I);
    return -1;
}

std::string Record(std::string_view Name, const std::string& Prompt, int Result, std::string_view Source) {
    return std::string("{\"kind\":\"menu\",\"title\":") + JsonQuote(Name) + ",\"prompt\":" + JsonQuote(Prompt) +
           ",\"result\":" + std::to_string(Result) + ",\"source\":" + JsonQuote(Source) + "}";
}

}  // namespace

int PopupMenu(std::string_view Name, const std::vector<std::string>& Entries, const std::vector<bool>& Enabled) {
    std::string Prompt;
    for (size_t I = 0; I < Entries.size(); ++I) Prompt += (I ? "\n" : "") + Entries[I];
    int Result = -1;
    std::string_view Source;
    if (MsgBoxResponder Answer = detail::MenuResponder()) {
        // Replies are one-based: 3 becomes index 2, and 0 becomes -1.
        Result = Answer(MsgBoxRequest{Prompt, vbPopupMenu, std::string(Name)}) - 1;
        Source = "responder";
    } else if (const detail::ScriptAnswer S = detail::NextScriptAnswer(); S.Active) {
        std::string_view Rest;
        Source = "script-default";
        if (!S.Exhausted && detail::HasPrefix(S.Answer, "menu:", Rest)) {
            int N = -1;
            // The number must fill the rest: "menu:2" gives 2, while "menu:2x" leaves -1 and the
            // source script-default.
            const auto [End, Error] = std::from_chars(Rest.data(), Rest.data() + Rest.size(), N);
            if (Error == std::errc() && End == Rest.data() + Rest.size()) {
                Result = N;
                Source = "script";
            }
        }
    } else if (detail::ClosingForExit()) {
        Source = "closing";
    } else if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        Result = ShowRealMenu(Name, Entries, Enabled);
        Source = "dialog";
    } else {
        Source = "no-application";
    }
    // A separator, disabled or out-of-range index from a responder or script becomes -1 here,
    // while Source still names who answered.
    if (!Choosable(Entries, Enabled, Result)) Result = -1;
    detail::AppendToLog(Record(Name, Prompt, Result, Source));
    return Result;
}

}  // namespace ui
