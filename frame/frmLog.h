#pragma once
// The trace log: a window listing every traced line and a file receiving the same lines.
// Silent unless "trace" was on the command line (TraceOn).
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

    // The one log window of the run; created on first use.
    static frmLog& Instance();
    // Drops the instance (tests start each case with a fresh log).
    static void Reset();

    // Appends one line to the list and to the file; does nothing with tracing off.
    static void AddLog(std::string_view Text);

    const std::filesystem::path& LogFilePath() const { return FilePath; }
    ui::ListBox* lstLog() { return List.get(); }

    // The log file's base name: the application title.
    static constexpr const char* ApplicationTitle = "OrvikSDR_256";

protected:
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void Form_Resize() override;

private:
    void Append(std::string_view Text);
    void WriteFileLine(std::string_view Text, bool Truncate);

    std::filesystem::path FilePath;
    std::unique_ptr<ui::ListBox> List;
    std::unique_ptr<ui::CommandButton> cmdClose;
    bool Busy = false;
};
