#pragma once
// The input box: a prompt, a title and a line of text to type.
//
// Who answers, first match wins (as for message boxes, MsgBox.h):
//  1. the message-box responder: it gets a request with Buttons vbInputBox, the prompt and the
//     title as shown; it types with TypeIntoInputBox (the default stays otherwise) and returns
//     vbOK to take the text, anything else to cancel;
//  2. the answer script (ORVIKSDR_MSGBOX_ANSWERS): "text:WORDS" types WORDS (no ","), "ok"
//     takes the default, any other answer cancels;
//  3. nobody while the process is closing, or without an application object: cancelled;
//  4. the user, in a real dialog.
// ORVIKSDR_MSGBOX_LOG records each box as {"kind":"input","title":TITLE,"prompt":PROMPT,
// "result":TEXT,"source":...}.
#include <string>
#include <string_view>

namespace ui {

inline constexpr int vbInputBox = 0x20000;

// The text typed; empty when the box was cancelled. An empty title shows the application's.
std::string InputBox(std::string_view Prompt, std::string_view Title = {}, std::string_view Default = {});

// For a responder answering an input box: the text it types.
void TypeIntoInputBox(std::string_view Text);

}  // namespace ui
