#pragma once
// The main window in its start-up form: it loads with its saved settings, offers the power
// switch and saves its settings when it unloads. The receiver's panels arrive with their
// own subsystems.
#include <memory>
#include <string>

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

class MSComm;

class frmMain : public ui::Form {
public:
    frmMain();
    ~frmMain() override;

    // The one main window of the run.
    static frmMain& Instance();

    // Rebuilds the receive filters; guarded against re-entry.
    void MakeFilters();

    // Starts the DRM decoder when it is not running yet.
    void RunDREAM();

    ui::OptionButtonArray* optPwr() { return PowerSwitch.get(); }
    int MakeFiltersCount() const { return FilterRebuilds; }

    static constexpr const char* SettingsApp = "OrvikSDR";
    static constexpr const char* SettingsSection = "frmMain";

protected:
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;

private:
    void optPwr_Click(int Index);
    void RestoreSettings();
    void SaveSettings();

    std::unique_ptr<MSComm> SerialControl;  // the serial control the serial transport opens ports through
    std::unique_ptr<ui::Frame> frPower;
    std::unique_ptr<ui::OptionButtonArray> PowerSwitch;
    bool MakeFiltersBusy = false;
    int FilterRebuilds = 0;
};
