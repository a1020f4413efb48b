#pragma once
// The host's box service as the program's plug-ins reach it.
//
// A plug-in is a shared library of its own: linking the ui layer into it would give it a second
// answer script, a second list of open boxes and a second closing flag, so a termination or a
// headless run's script would never reach its boxes. Instead the host hangs a table of plain
// functions on the application object (a dynamic property holding its address), which host and
// plug-in share through Qt. This header is all a plug-in includes; it links nothing of ours.
// Call these on the GUI thread only.
#include <QCoreApplication>
#include <QVariant>

namespace ui {

struct PluginDialogService {
    int Version = 1;
    // A message box as MsgBox (MsgBox.h) shows it, answered by the same responder, script or
    // closing rule and logged the same way: Buttons in the vbXxx style, result vbOK..vbNo.
    int (*MsgBox)(const char* Prompt, int Buttons, const char* Title) = nullptr;
    // Closes every box a plug-in asked for that is still open, with its Cancel button (else
    // its default): the plug-in is being closed while its box waits.
    void (*CancelPluginBoxes)() = nullptr;
    // A plug-in's own modal dialog (a choice with OK and Cancel) is about to be shown: 1 take
    // what it preselects, 0 cancel it (the answer script says so, or the process is closing;
    // logged as {"kind":"choice","title":TITLE,"answer":...,"source":...}), -1 show it.
    int (*ScriptedChoice)(const char* Title) = nullptr;
};

inline constexpr const char* PluginDialogProperty = "OrvikPluginDialogs";

// The host's service; null in a host that offers none (another program, no application).
inline const PluginDialogService* HostPluginDialogs() {
    const QCoreApplication* App = QCoreApplication::instance();
    if (App == nullptr) return nullptr;
    const QVariant Stored = App->property(PluginDialogProperty);
    if (!Stored.isValid()) return nullptr;
    const auto* Service = reinterpret_cast<const PluginDialogService*>(Stored.value<quintptr>());
    return Service != nullptr && Service->Version >= 1 ? Service : nullptr;
}

}  // namespace ui
