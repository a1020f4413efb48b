// The analyser's properties, its per-view memory and its stored settings.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "frame/core/Convert.h"
#include "frame/core/PublicConstants.h"
#include "platform/settings/Settings.h"
#include "platform/ui/PictureBox.h"
#include "spectrum/ReadoutTable.h"
#include "spectrum/clsSpectrumAnalyser.h"

namespace {

// Holds the analyser's property setters, keeps a separate record of the view for each mode, and
// reads and writes the settings under this application name. Letmode saves the live scale, bins
// and slider positions into the outgoing record, loads the incoming one and sets up the display
// again. Restoring fills the records before one of them is loaded, and saving first captures the
// live view, so the records and the live members have to be synchronised in that order. General
// settings go under the analyser's name, and those of each mode under a section built from that
// name and the mode's number.
constexpr const char* App = "OrvikSDR";

// A stored text that is not of the key's kind gives the key's default.
bool ReadBool(const std::string& Section, const char* Key, bool Default) {
    // The default goes in as text for a key that is absent, and again through value_or for a
    // stored text that does not parse.
    return ToBool(plat::GetSetting(App, Section, Key, BoolText(Default))).value_or(Default);
}

int32_t ReadLong(const std::string& Section, const char* Key, int32_t Default) {
    return ToLong(plat::GetSetting(App, Section, Key, Str(Default))).value_or(Default);
}

float ReadSingle(const std::string& Section, const char* Key, float Default) {
    const std::optional<double> V = ToDouble(plat::GetSetting(App, Section, Key, Str(Default)));
    if (!V) return Default;
    // A stored number can be a valid double and still be too large for a float; 1e300 does not
    // stay finite here, so the default is used.
    const auto F = static_cast<float>(*V);
    return std::isfinite(F) ? F : Default;
}

// The overload follows the member's type, so changing a member from int32_t to float also changes
// how its value is stored. The reader used for that key has to change with it.
void Write(const std::string& Section, const char* Key, bool Value) { plat::SaveSetting(App, Section, Key, BoolText(Value)); }
void Write(const std::string& Section, const char* Key, int32_t Value) { plat::SaveSetting(App, Section, Key, Str(Value)); }
void Write(const std::string& Section, const char* Key, float Value) { plat::SaveSetting(App, Section, Key, Str(Value)); }

// A value that does not convert to a long gives Otherwise, by which SaveModeView keeps what the
// record held.
int32_t Rounded(float Value, int32_t Otherwise) { return CLng(static_cast<double>(Value)).value_or(Otherwise); }

}  // namespace

// ---- plain properties with side effects -----------------------------------------------------

void clsSpectrumAnalyser::LetIQMode(bool Value) {
    IQModeValue = Value;
    const double Points1 = static_cast<double>(ScreenWidth) + 1.0;
    if (Points1 == 0.0) return;
    // In I/Q mode the display spans the whole sampling rate, otherwise half of it. At 48000 with
    // ScreenWidth 1023 that is 46.875 or 23.4375 Hz per bin. The result depends on ScreenWidth, so
    // it has to be worked out again when that changes.
    HzPerBinValue = static_cast<float>((Value ? FSampling : FSampling / 2.0) / Points1);
    // The spans are renewed here too, because they were derived from the former bin width.
    SpectrumWidth = HzPerBinValue * static_cast<float>(std::abs(StopBinValue - StartBinValue + 1));
    if (HorizDivsValue != 0) HzPerDivValue = SpectrumWidth / static_cast<float>(HorizDivsValue);
}

void clsSpectrumAnalyser::LetSpectrumSmooth(int32_t Value) {
    // The averaging history holds HistorySpectra spectra.
    Value = std::min(Value, static_cast<int32_t>(HistorySpectra));
    // Cleared first because the loop below adds to it. A Value below 1 leaves the divider at 0 and
    // the weights as they were.
    SmoothDivider = 0.0f;
    SpectrumSmoothValue = Value;
    const int32_t n = Value;
    if (n < 1) return;
    // The divider makes the weights add up to 1. For n = 4 it is 0.25 + 0.5 + 0.75 + 1 = 2.5, and
    // the weights from index 0 on are 0.4, 0.3, 0.2 and 0.1.
    for (int32_t a = 1; a <= n; ++a) SmoothDivider += static_cast<float>(a) / static_cast<float>(n);
    for (int32_t i = 1; i <= n; ++i)
        SmoothWeightsBuf[static_cast<size_t>(n - i)] = static_cast<float>(i) / static_cast<float>(n) / SmoothDivider;
}

void clsSpectrumAnalyser::SetChannelBrightness(int16_t Channel, int16_t Level) {
    if (Channel != 0 && Channel != 1) return;
    BrightnessLevels[static_cast<size_t>(Channel)] = Level;
    // Scaling starts from the base colour and not from the current one, so repeated changes of
    // level do not build up.
    const auto Base = static_cast<uint32_t>(Channel == 0 ? Y1BaseColourValue : Y2BaseColourValue);
    auto Scaled = [Level](uint32_t Component) {
        // Level is a percentage: a component of 200 at level 50 becomes 100. The conversion goes
        // through a signed integer because a negative double cannot be converted to an unsigned
        // one directly. The mask keeps the result within its own byte of the colour.
        const double V = std::nearbyint(static_cast<double>(Component) * Level / 100.0);
        return static_cast<uint32_t>(static_cast<int64_t>(V)) & 0xFFu;
    };
    const uint32_t Red = Scaled(Base & 0xFFu), Green = Scaled((Base >> 8) & 0xFFu), Blue = Scaled(Base / 65536u);
    const auto Colour = static_cast<int32_t>(Blue << 16 | Green << 8 | Red);
    (Channel == 0 ? Y1Colour : Y2Colour) = Colour;
}

// A gain of exactly 0 is replaced by a tiny one, because the dB labels of the graticule divide by
// this gain.
void clsSpectrumAnalyser::LetChn1Gain(float Value) { Cur().Chn1Gain = Value == 0.0f ? 0.000001f : Value; }
void clsSpectrumAnalyser::LetChn2Gain(float Value) { Cur().Chn2Gain = Value == 0.0f ? 0.000001f : Value; }

void clsSpectrumAnalyser::LetTriggerChn(int16_t Value) {
    ModeSetting& R = Cur();
    R.TriggerChn = Value;
    // At most one channel triggers: any value other than 1 or 2 turns both flags off.
    R.Chn1Trig = Value == 1;
    R.Chn2Trig = Value == 2;
}

void clsSpectrumAnalyser::LetChn1Shift(float Value) {
    Cur().Chn1Shift = Value;
    // A shift of 150 moves the trace by the full vertical range, so 75 with a range of 6 gives an
    // offset of 3. The range is the one in force at this moment; LetYScaleMax and LetYScaleMin
    // leave the offset alone, so the shift has to be set again to follow them.
    Cur().Chn1Offset = Value / 150.0f * YScaleRange();
}

void clsSpectrumAnalyser::LetChn2Shift(float Value) {
    Cur().Chn2Shift = Value;
    Cur().Chn2Offset = Value / 150.0f * YScaleRange();
}

// These three getters choose the logarithmic or linear limits by the current view's LogMode, so
// switching LogMode changes the scale without either set being overwritten.
float clsSpectrumAnalyser::YScaleMax() const { return Cur().LogMode ? Cur().YScaleMaxLog : Cur().YScaleMaxLin; }
float clsSpectrumAnalyser::YScaleMin() const { return Cur().LogMode ? Cur().YScaleMinLog : Cur().YScaleMinLin; }
float clsSpectrumAnalyser::YScaleRange() const { return Cur().LogMode ? Cur().YScaleRangeLog : Cur().YScaleRangeLin; }

void clsSpectrumAnalyser::LetYScaleMax(float Value) {
    // Only the linear limits can be set here; in logarithmic mode YScaleMax goes on returning the
    // logarithmic one. The range is stored separately, so each setter has to renew it: a maximum
    // of 5 with a minimum of -1 gives 6.
    Cur().YScaleMaxLin = Value;
    Cur().YScaleRangeLin = Value - Cur().YScaleMinLin;
}

void clsSpectrumAnalyser::LetYScaleMin(float Value) {
    Cur().YScaleMinLin = Value;
    Cur().YScaleRangeLin = Cur().YScaleMaxLin - Value;
}

// ---- views ----------------------------------------------------------------------------------

void clsSpectrumAnalyser::Letmode(int32_t Value) {
    if (!Initialised) return;
    if (Value < 0 || Value >= ModeCount) return;  // the records are indexed by it
    // The live view has to be saved while ModeValue still names the outgoing record. Once
    // LoadModeView has run, the old scale and slider positions are gone.
    SaveModeView(ModeValue);
    ModeValue = Value;
    LoadModeView(Value);
    // View 2 plots one channel against the other, so both are needed, whatever was stored.
    if (Value == 2) {
        Cur().Chn1Enabled = true;
        Cur().Chn2Enabled = true;
    }
    // Comes last because it draws with the mode, scale and channels set above.
    SetUpDisplay();
}

void clsSpectrumAnalyser::SaveModeView(int32_t Mode) {
    if (Mode < 0 || Mode >= ModeCount) return;
    ModeSetting& R = Modes[static_cast<size_t>(Mode)];
    if (ui::PictureBox* P0 = Pictures[0]) {
        // A scale that does not convert to a long leaves the stored value in place, as does a
        // missing picture.
        R.ScaleLeft = CLng(P0->ScaleLeft()).value_or(R.ScaleLeft);
        R.ScaleWidth = CLng(P0->ScaleWidth()).value_or(R.ScaleWidth);
    }
    R.ScreenWidth = ScreenWidth;
    R.StartBin = StartBinValue;
    R.StopBin = StopBinValue;
    // The slider entries are not kept per mode, so their limits and positions are copied into the
    // record before another view overwrites them.
    const CtlArrayEntry& Centre = CtlArray[lblScopeXCentreIndex];
    R.XCentreCtlMax = Rounded(Centre.Max, R.XCentreCtlMax);
    R.XCentreCtlMin = Rounded(Centre.Min, R.XCentreCtlMin);
    R.XCentreCtlValue = Rounded(Centre.Value, R.XCentreCtlValue);
    const CtlArrayEntry& Span = CtlArray[lblScopeXWidthIndex];
    R.XWidthCtlMax = Rounded(Span.Max, R.XWidthCtlMax);
    R.XWidthCtlMin = Rounded(Span.Min, R.XWidthCtlMin);
    R.XWidthCtlValue = Rounded(Span.Value, R.XWidthCtlValue);
}

void clsSpectrumAnalyser::LoadModeView(int32_t Mode) {
    if (Mode < 0 || Mode >= ModeCount) return;
    const ModeSetting& R = Modes[static_cast<size_t>(Mode)];
    // Stored values index the traces and divide: kept within the transform's size.
    const int32_t Limit = Points > 1 ? Points : std::max(PublicConstants::BlockSize, 2);
    // Limit is at least 2, so the bounds 1 and Limit - 1 are in order, as std::clamp requires. The
    // lower bound also keeps a stored 0 from reaching the divisions by screen width.
    ScreenWidth = std::clamp(R.ScreenWidth, 1, Limit - 1);
    for (ui::PictureBox* P : Pictures) {
        if (!P) continue;
        P->SetScaleLeft(R.ScaleLeft);
        P->SetScaleWidth(R.ScaleWidth);  // 0 is refused: the scale stays
    }
    auto Apply = [Limit](int Index, int32_t StoredMax, int32_t StoredMin, int32_t Value) {
        CtlArrayEntry& E = CtlArray[static_cast<size_t>(Index)];
        // Each bound is limited by the one before it, so Bottom cannot exceed Top. With a Limit of
        // 4096, a stored maximum of 5000, minimum of 10 and value of 6000 become 4096, 10 and
        // 4096.
        const int32_t Top = std::clamp(StoredMax, 0, Limit);
        const int32_t Bottom = std::clamp(StoredMin, 0, Top);
        E.Max = static_cast<float>(Top);
        E.Min = static_cast<float>(Bottom);
        E.Value = static_cast<float>(std::clamp(Value, Bottom, Top));
        // The handler runs after all three fields are set, so it does not see a new value with old
        // limits.
        if (E.Handler) E.Handler();
    };
    // The width goes first, so the centre's handler runs with the width already in place.
    Apply(lblScopeXWidthIndex, R.XWidthCtlMax, R.XWidthCtlMin, R.XWidthCtlValue);
    Apply(lblScopeXCentreIndex, R.XCentreCtlMax, R.XCentreCtlMin, R.XCentreCtlValue);
}

// ---- settings -------------------------------------------------------------------------------

void clsSpectrumAnalyser::RestoreAnalyserSettings() {
    for (int n = 0; n < ModeCount; ++n) {
        const std::string Section = Name + ".Mode." + std::to_string(n);
        ModeSetting& R = Modes[static_cast<size_t>(n)];
        R.LogMode = ReadBool(Section, "LogMode", true);
        R.FastMode = ReadBool(Section, "FastMode", false);
        R.Chn1Shift = ReadSingle(Section, "Chn1.Shift", 0.0f);
        R.Chn2Shift = ReadSingle(Section, "Chn2.Shift", 0.0f);
        R.Chn1Gain = ReadSingle(Section, "Chn1.Gain", 1.0f);
        R.Chn2Gain = ReadSingle(Section, "Chn2.Gain", 1.0f);
        R.Chn1Enabled = ReadBool(Section, "Chn1.Enabled", true);
        R.Chn2Enabled = ReadBool(Section, "Chn2.Enabled", true);
        R.Chn1Trig = ReadBool(Section, "Chn1.TriggerOn", true);
        R.Chn2Trig = ReadBool(Section, "Chn2.TriggerOn", false);
        // From here on the default is the value the record already holds, so a key that was never
        // stored leaves it unchanged.
        R.ScreenWidth = ReadLong(Section, "ScreenWidth", R.ScreenWidth);
        R.ScaleLeft = ReadLong(Section, "ScaleLeft", R.ScaleLeft);
        R.ScaleWidth = ReadLong(Section, "ScaleWidth", R.ScaleWidth);
        R.StartBin = ReadLong(Section, "StartBin", R.StartBin);
        R.StopBin = ReadLong(Section, "StopBin", R.StopBin);
        R.XCentreCtlMax = ReadLong(Section, "XCentreCtlMax", R.XCentreCtlMax);
        R.XCentreCtlMin = ReadLong(Section, "XCentreCtlMin", R.XCentreCtlMin);
        R.XCentreCtlValue = ReadLong(Section, "XCentreCtlValue", R.XCentreCtlValue);
        R.XWidthCtlMax = ReadLong(Section, "XWidthCtlMax", R.XWidthCtlMax);
        R.XWidthCtlMin = ReadLong(Section, "XWidthCtlMin", R.XWidthCtlMin);
        R.XWidthCtlValue = ReadLong(Section, "XWidthCtlValue", R.XWidthCtlValue);
    }

    const std::string& S = Name;
    Active = ReadBool(S, "Active", true);
    // Kept apart from ModeValue because Letmode does nothing until the analyser is initialised.
    StoredMode = ReadLong(S, "Mode", 0);
    Letmode(StoredMode);  // not initialised yet: init applies it at its end
    SmoothSpectrum = ReadBool(S, "SmoothSpectrum", true);
    ShowNotchValue = ReadBool(S, "ShowNotch", false);
    ShowFilterValue = ReadBool(S, "ShowFilter", true);
    AutoGain = ReadBool(S, "AutoGain", false);
    ReverseSpectrum = ReadBool(S, "ReverseSpectrum", false);
    HideFreqToolTipValue = ReadBool(S, "HideFreqToolTip", false);
    // The history holds HistorySpectra spectra; at least one is averaged.
    LetSpectrumSmooth(std::clamp(ReadLong(S, "SpectrumSmooth", SpectrumSmoothValue), 1, HistorySpectra));
    SpectrumSmoothMethodValue = ReadLong(S, "SpectrumSmoothMethod", SpectrumSmoothMethodValue);
    FrameRateValue = ReadLong(S, "FrameRate", FrameRateValue);
    DefaultSmoothCount = ReadLong(S, "DefaultSmoothCount", DefaultSmoothCount);
    Y1BaseColourValue = ReadLong(S, "Y1BaseColour", Y1BaseColourValue);
    Y2BaseColourValue = ReadLong(S, "Y2BaseColour", Y2BaseColourValue);
    ControlColourNormal = ReadLong(S, "ControlColourNormal", ControlColourNormal);
    ControlColourFocused = ReadLong(S, "ControlColourFocused", ControlColourFocused);
    NotchFilterColourValue = ReadLong(S, "NotchFilterColour", NotchFilterColourValue);
    FilterCurveColourValue = ReadLong(S, "FilterCurveColour", FilterCurveColourValue);
    ScopeBackColourValue = ReadLong(S, "ScopeBackColour", ScopeBackColourValue);
    GraticuleColourValue = ReadLong(S, "GraticuleColour", GraticuleColourValue);
    XTextColourValue = ReadLong(S, "XTextColour", XTextColourValue);
    YTextColourValue = ReadLong(S, "YTextColour", YTextColourValue);

    // Has to follow the loop that fills the records. It loads the view of the mode in force, which
    // is not StoredMode as long as Letmode has been turned away.
    LoadModeView(ModeValue);
}

void clsSpectrumAnalyser::SaveAnalyserSettings() {
    // Letmode saves a view only when it is left, so the one on display has to be captured before
    // the records are written.
    SaveModeView(ModeValue);
    for (int n = 0; n < ModeCount; ++n) {
        // Sections and keys have to agree with those in RestoreAnalyserSettings; a key spelt
        // differently there would be read as absent and give its default.
        const std::string Section = Name + ".Mode." + std::to_string(n);
        const ModeSetting& R = Modes[static_cast<size_t>(n)];
        Write(Section, "LogMode", R.LogMode);
        Write(Section, "FastMode", R.FastMode);
        Write(Section, "Chn1.Shift", R.Chn1Shift);
        Write(Section, "Chn2.Shift", R.Chn2Shift);
        Write(Section, "Chn1.Gain", R.Chn1Gain);
        Write(Section, "Chn2.Gain", R.Chn2Gain);
        Write(Section, "Chn1.Enabled", R.Chn1Enabled);
        Write(Section, "Chn2.Enabled", R.Chn2Enabled);
        Write(Section, "Chn1.TriggerOn", R.Chn1Trig);
        Write(Section, "Chn2.TriggerOn", R.Chn2Trig);
        Write(Section, "ScaleLeft", R.ScaleLeft);
        Write(Section, "ScaleWidth", R.ScaleWidth);
        Write(Section, "XCentreCtlMax", R.XCentreCtlMax);
        Write(Section, "XCentreCtlMin", R.XCentreCtlMin);
        Write(Section, "XCentreCtlValue", R.XCentreCtlValue);
        Write(Section, "XWidthCtlMax", R.XWidthCtlMax);
        Write(Section, "XWidthCtlMin", R.XWidthCtlMin);
        Write(Section, "XWidthCtlValue", R.XWidthCtlValue);
        Write(Section, "StartBin", R.StartBin);
        Write(Section, "StopBin", R.StopBin);
        Write(Section, "ScreenWidth", R.ScreenWidth);
    }

    const std::string& S = Name;
    // The live mode is stored, and the next restore reads it into StoredMode.
    Write(S, "Mode", ModeValue);
    Write(S, "ShowNotch", ShowNotchValue);
    Write(S, "ShowFilter", ShowFilterValue);
    Write(S, "ReverseSpectrum", ReverseSpectrum);
    Write(S, "Active", Active);
    Write(S, "SmoothSpectrum", SmoothSpectrum);
    Write(S, "AutoGain", AutoGain);
    Write(S, "SpectrumWidth", SpectrumWidth);
    Write(S, "TriggerChn", static_cast<int32_t>(Cur().TriggerChn));
    Write(S, "HideFreqTooltip", HideFreqToolTipValue);
    Write(S, "SpectrumSmooth", SpectrumSmoothValue);
    Write(S, "SpectrumSmoothMethod", SpectrumSmoothMethodValue);
    Write(S, "FrameRate", FrameRateValue);
    Write(S, "DefaultSmoothCount", DefaultSmoothCount);
    Write(S, "Y1BaseColour", Y1BaseColourValue);
    Write(S, "Y2BaseColour", Y2BaseColourValue);
    Write(S, "ControlColourNormal", ControlColourNormal);
    Write(S, "ControlColourFocused", ControlColourFocused);
    Write(S, "NotchFilterColour", NotchFilterColourValue);
    Write(S, "FilterCurveColour", FilterCurveColourValue);
    Write(S, "ScopeBackColour", ScopeBackColourValue);
    Write(S, "GraticuleColour", GraticuleColourValue);
    Write(S, "XTextColour", XTextColourValue);
    Write(S, "YTextColour", YTextColourValue);
}
