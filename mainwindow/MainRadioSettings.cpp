// The live receiver state captured into a band-plan record.
#include "controls/PresetsPanel.h"
#include "mainwindow/frmMain.h"

void frmMain::CaptureRadioSettings(RadioSettings& R) { PresetsPanel::CaptureRadioSettings(R); }
