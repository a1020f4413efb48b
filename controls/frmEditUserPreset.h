#pragma once
// The user-preset editor: a modal dialog on a copy of one preset (EditPreset). The menu
// handler that opens it reads EditPresetSaved and EditPreset when it has closed. Enter and
// Esc both cancel; only the save button changes the copy.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "controls/modBandPlan.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/TextControls.h"

inline Preset EditPreset;
inline bool EditPresetSaved = false;
inline std::string EditPresetTitle;        // after the product name in the title
inline std::string EditPresetSaveCaption;  // the save button's caption

// Typed text as the band-plan file keeps it: each line break a space.
std::string TypedOnOneLine(std::string_view Text);

// The largest frequency (Hz) whose tenths still fit the tuning core's 32 bits.
inline constexpr int32_t MaxPresetFrequency = 214748364;

class frmEditUserPreset : public ui::Form {
public:
    frmEditUserPreset();

    void cmdSave_Click();
    void cmdCancel_Click();

    // The frequency box's text as Hz: the number at its start, blanks, tabs and line feeds
    // anywhere ignored, rounded half to even; 0 when it does not begin with a number. Empty
    // when the number is above MaxPresetFrequency.
    static std::optional<int32_t> ReadFrequency(std::string_view Text);
    // 7055000 as "7 055 000".
    static std::string GroupedFrequency(int32_t Hz);

    ui::Label lblPresetDescs0{*this, "lblPresetDescs"}, lblPresetIndex{*this, "lblPresetIndex"};
    ui::Label lblPresetDescs1{*this, "lblPresetDescs"}, lblPresetDescs2{*this, "lblPresetDescs"};
    ui::Label lblHz{*this, "lblPresetDescs"}, lblPresetDescs3{*this, "lblPresetDescs"};
    ui::Label lblPresetDescs4{*this, "lblPresetDescs"}, lblPresetDescs5{*this, "lblPresetDescs"};
    ui::Label lblPresetDescs6{*this, "lblPresetDescs"};
    ui::ControlArray<ui::TextBox> txtPresetValues{*this, "txtPresetValues"};
    ui::Frame picDemodulation{*this, "picDemodulation"};
    ui::OptionButtonArray optDemodulationValue{picDemodulation, "optDemodulationValue"};
    ui::Frame PicFiltering{*this, "PicFiltering"};
    ui::OptionButtonArray optFilteringValues{PicFiltering, "optFilteringValues"};
    ui::CheckBox chkPresetTuneImage{*this, "chkPresetTuneImage"};
    ui::CommandButton cmdSave{*this, "cmdSave"};
    ui::CommandButton cmdCancel{*this, "cmdCancel"};

protected:
    void Form_Load() override;
};
