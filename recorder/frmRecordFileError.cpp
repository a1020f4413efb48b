/*
 * Hands a message about a recording file to the installed responder, or shows it in the single
 * window made on first use. Loading the window builds its label and button; the button unloads it,
 * which destroys both, so the next load builds them afresh.
 */
#include "recorder/frmRecordFileError.h"

frmRecordFileError::frmRecordFileError() : ui::Form("frmRecordFileError") {}

// Never destroyed: its widgets must not outlive the application at the process's end.
frmRecordFileError& frmRecordFileError::Instance() {
    static auto* Window = new frmRecordFileError;
    return *Window;
}

void frmRecordFileError::Report(const std::string& Text) {
    if (Responder) {
        Responder(Text);
        return;
    }
    frmRecordFileError& W = Instance();
    W.Load();
    // Form_Load gives the label a placeholder caption, so the real text has to be set after Load,
    // and before Show so that the placeholder is not seen.
    if (W.Message) W.Message->SetCaption(Text);
    W.Show();
}

void frmRecordFileError::Form_Load() {
    SetCaption("Recording File Error");
    SetBorderStyle(ui::BorderStyle::FixedDialog);
    SetMinButton(false);
    SetMaxButton(false);
    SetShowInTaskbar(false);
    Move(Left(), Top(), 6030, 1950);
    SetStartUpPositionCentreScreen();
    Message = std::make_unique<ui::Label>(*this, "txtMessage");
    Message->SetCaption("Text1");
    Message->SetAlignment(ui::Alignment::Center);
    Message->SetFont("Tahoma", 8.25, false);
    Message->Move(120, 120, ScaleWidth() - 240, 975);
    OK = std::make_unique<ui::CommandButton>(*this, "OKButton");
    OK->SetCaption("OK");
    OK->SetFont("Tahoma", 8.25, false);
    OK->Move((ScaleWidth() - 1215) / 2, 1170, 1215, 375);
    OK->OnClick = [this] { Unload(); };
}

void frmRecordFileError::Form_Unload(int& /*Cancel*/) {
    OK.reset();
    Message.reset();
}
