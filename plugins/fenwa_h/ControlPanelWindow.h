#pragma once
// The FenwaH control panel's window: "FenwaH Control Panel", fixed 486 x 149, which mirrors
// TGuiControlPanel's state and passes the user's actions to it. The close box is refused; the
// host hides the panel or the plug-in destroys it. Lives on the Qt application's thread.
#include <QWidget>

#include "plugins/fenwa_h/FenwaPlugin.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class QToolButton;

namespace fenwah {

class ControlPanelWindow final : public QWidget, public PanelView {
public:
    explicit ControlPanelWindow(TGuiControlPanel& Panel);
    ~ControlPanelWindow() override;

    void Show() override;
    void Hide() override { hide(); }

    // Controls, for the tests.
    QLineEdit* FrequencyEdit() const { return FrequencyEdit_; }
    QSlider* FrequencyTrackBar() const { return FrequencyTrackBar_; }
    QSlider* AlphaTrackBar() const { return AlphaTrackBar_; }
    QComboBox* FilterComboBox() const { return FilterComboBox_; }
    QCheckBox* AutoFilterCheckBox() const { return AutoFilterCheckBox_; }
    QCheckBox* DacCheckBox() const { return DacCheckBox_; }
    QCheckBox* StayOnTopCheckBox() const { return StayOnTopCheckBox_; }
    QToolButton* UpArrow() const { return UpArrow_; }
    QToolButton* DownArrow() const { return DownArrow_; }

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    void Refresh();

    TGuiControlPanel& Panel_;
    QCheckBox* StayOnTopCheckBox_;
    QComboBox* FilterComboBox_;
    QSlider* FrequencyTrackBar_;
    QSlider* AlphaTrackBar_;
    QLineEdit* FrequencyEdit_;
    QCheckBox* AutoFilterCheckBox_;
    QCheckBox* DacCheckBox_;
    QToolButton* UpArrow_;
    QToolButton* DownArrow_;
    bool StaysOnTop_ = false;
};

// The window where the calling thread runs the Qt application, else null.
std::unique_ptr<PanelView> MakeControlPanelWindow(TGuiControlPanel& Panel);

}  // namespace fenwah
