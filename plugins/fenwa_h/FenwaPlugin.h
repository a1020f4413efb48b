#pragma once
// The FenwaH plug-in behind its exports: one object per loaded library. Everything runs on
// the host's calling thread, which also runs the panel's window; there is no thread and no
// lock. The panel (its state and handlers) exists from the first InitHW to CloseHW, with a
// window only where the host has a Qt application on that thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "plugins/extio/ExtIO.h"
#include "plugins/fenwa_h/ControlPanel.h"
#include "plugins/fenwa_h/Dss.h"

namespace fenwah {

// A window showing the panel.
class PanelView {
public:
    virtual ~PanelView() = default;
    virtual void Show() = 0;  // shown, brought to the front
    virtual void Hide() = 0;
};

class FenwaPlugin {
public:
    struct Ui {
        // The panel's window, or null where no window can be made.
        std::function<std::unique_ptr<PanelView>(TGuiControlPanel&)> MakeView;
        // An error box (text, caption), and the class library's invalid-integer message.
        std::function<void(const std::string& Text, const std::string& Caption)> ErrorBox;
    };

    FenwaPlugin(const FenwaEdition& Edition, Ui Windows);
    ~FenwaPlugin();

    bool InitHW(char* Name, char* Model, int32_t* Type);
    bool OpenHW() { return true; }
    int32_t StartHW(int32_t LoHz) const { return InRange(LoHz) ? 0 : 1; }
    void CloseHW();
    int32_t SetHWLO(int32_t LoHz);
    int32_t GetHWLO() const { return static_cast<int32_t>(Chip_.DssGetFrequency(0)); }
    void SetCallback(ExtIOCallback Callback);
    void ShowGUI();
    void HideGUI();

    Dss& Chip() { return Chip_; }
    TGuiControlPanel* Panel() { return Panel_.get(); }
    PanelView* View() { return View_.get(); }

    static constexpr const char* NotFoundText = "FenwaH module not found.\nPlease reconnect and restart the program.";

private:
    bool InRange(int32_t LoHz) const { return LoHz >= 0 && LoHz <= Chip_.DssMaxFrequency(); }

    const FenwaEdition& Edition_;
    Ui Windows_;
    Dss Chip_;
    bool FirstInit_ = true;
    std::unique_ptr<TGuiControlPanel> Panel_;
    std::unique_ptr<PanelView> View_;
};

}  // namespace fenwah
