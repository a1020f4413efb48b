#pragma once
// The small window that reports a recording file that cannot be created, written or closed:
// the message centred over an "OK" button that closes the window. It does not hold up the
// caller; the recorder strip ignores its buttons while the window is open.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

class frmRecordFileError : public ui::Form {
public:
    frmRecordFileError();
    static frmRecordFileError& Instance();

    // Shows Message ("\r\n" starts a line) in the window; with a responder installed the
    // message goes to it instead and no window appears.
    static void Report(const std::string& Message);
    static inline std::function<void(const std::string&)> Responder;

    ui::Label* txtMessage() { return Message.get(); }
    ui::CommandButton* OKButton() { return OK.get(); }

protected:
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;

private:
    std::unique_ptr<ui::Label> Message;
    std::unique_ptr<ui::CommandButton> OK;
};
