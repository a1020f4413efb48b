#pragma once
// The trace log: a window listing the traced lines and a file receiving the same lines.
// Silent unless "trace" was on the command line (TraceOn). The file keeps every line whole;
// the window shows the newest MaxShownLines, each cut to MaxShownChars, and takes lines in
// batches (a list that re-measured and scrolled per line froze under thousands of lines or
// one of megabytes). The file is opened once and kept open; a name that is not a regular file
// (a FIFO, a device, a folder) is never waited on: that is told once, in the list and on
// stderr, and tracing goes on in the window only.
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

class frmLog : public ui::Form {
public:
    // Creating the object fixes the file name and, with tracing on, starts a new file.
    frmLog();
    ~frmLog() override;

    // The one log window of the run; created on first use.
    static frmLog& Instance();
    // Drops the instance (tests start each case with a fresh log).
    static void Reset();

    // Appends one line to the list and to the file; does nothing with tracing off.
    static void AddLog(std::string_view Text);

    const std::filesystem::path& LogFilePath() const { return FilePath; }
    // The list, with the lines still waiting for the next batch shown.
    ui::ListBox* lstLog() {
        ShowPending();
        return List.get();
    }

    static constexpr int MaxShownLines = 2000;
    static constexpr size_t MaxShownChars = 1000;
    // The text a line shows in the list: the line, cut to MaxShownChars with a note after it.
    static std::string ShownText(std::string_view Line);

    // The log file's base name: the application title.
    static constexpr const char* ApplicationTitle = "OrvikSDR_256";

protected:
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void Form_Resize() override;

private:
    void Append(std::string_view Text);
    void WriteFileLine(std::string_view Text, bool Truncate);
    // Opens the file for the lines; false (and told once) when there is none to write to.
    bool OpenFile(bool Truncate);
    // Moves the waiting lines into the list at once and scrolls to the newest.
    void ShowPending();

    std::filesystem::path FilePath;
    std::unique_ptr<ui::ListBox> List;
    std::unique_ptr<ui::CommandButton> cmdClose;
    std::unique_ptr<ui::Timer> tmrShow;
    std::deque<std::string> Pending;  // shown texts waiting for the next batch, at most MaxShownLines
    bool Busy = false;
    int Fd = -1;
    bool FileRefused = false;  // not a regular file: no more tries
};
