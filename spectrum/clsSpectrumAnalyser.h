#pragma once
// The spectrum analyser: turns the latest two-channel block into one display frame (frequency,
// time or phase view) and draws it with its graticule and markers. The receive side loads a
// block per processed block; the display timer asks for a frame.
//
// Two stacked pictures take turns: each frame is drawn into the hidden one and then shown.
// Each display mode (0 frequency, 1 time, 2 phase) keeps its own channel, scale and span
// settings; they are restored by init and saved when the analyser is destroyed, in the
// settings sections Name and Name & ".Mode." & n of "OrvikSDR".
//
// Everything runs on the user-interface thread. Display, DisplayFrozen, Display_S,
// Display_S_IQ and the display set-up each refuse a nested call (one that arrives while
// pending messages are processed during a frame).
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <QPointF>

class clsFFT;
class clsFFTReal;

namespace ui {
class PictureBox;
class Shape;
}  // namespace ui

class clsSpectrumAnalyser {
public:
    // One display mode's settings. The linear and logarithmic Y scales are kept side by side;
    // LogMode picks the one the Y-scale getters return. The last eleven fields are the mode's
    // stored view: its bins, the span (6) and span-position (15) readouts, and the pictures'
    // horizontal scale.
    struct ModeSetting {
        float Chn1Gain = 0.0f;
        float Chn1Shift = 0.0f;
        float Chn1Offset = 0.0f;  // Chn1Shift / 150 x YScaleRange when the shift is set
        bool Chn1Enabled = false;
        bool Chn1Trig = false;
        float Chn2Gain = 0.0f;
        float Chn2Shift = 0.0f;
        float Chn2Offset = 0.0f;
        bool Chn2Enabled = false;
        bool Chn2Trig = false;
        int16_t TriggerChn = 0;  // 0 none, 1 channel 1, 2 channel 2
        bool LogMode = false;
        bool FastMode = false;
        float YScaleMaxLin = 0.0f, YScaleMinLin = 0.0f, YScaleRangeLin = 0.0f;
        float YScaleMaxLog = 0.0f, YScaleMinLog = 0.0f, YScaleRangeLog = 0.0f;
        int32_t StartBin = 0;
        int32_t StopBin = 0;
        int32_t XWidthCtlMax = 0, XWidthCtlMin = 0, XWidthCtlValue = 0;
        int32_t XCentreCtlMax = 0, XCentreCtlMin = 0, XCentreCtlValue = 0;
        int32_t ScreenWidth = 0;
        int32_t ScaleLeft = 0;
        int32_t ScaleWidth = 0;
    };

    static constexpr int ModeCount = 3;
    static constexpr int HistorySpectra = 32;  // spectra the averaging history holds

    clsSpectrumAnalyser();
    // Saves the current view and all settings, once init has restored them.
    ~clsSpectrumAnalyser();
    clsSpectrumAnalyser(const clsSpectrumAnalyser&) = delete;
    clsSpectrumAnalyser& operator=(const clsSpectrumAnalyser&) = delete;

    // ---- Public variables (plain fields, read and written by other modules) ----
    float YSpectrumLOGMax = 0.0f;
    std::string Name;
    bool InDisplay = false;   // a frame is being computed or redrawn
    float ScaleFactor = 0.0f; // display units per bin
    bool Initialised = false;
    int32_t FSampling = 0;    // Hz
    int32_t Points = 0;       // transform length, 2^Order (init)
    int32_t Order = 0;
    float Gain = 0.0f;
    bool AutoGain = false;    // no channel gains and offsets in the time, phase and linear views
    bool ReverseSpectrum = false;
    bool Freeze = false;      // frames redraw the held traces
    float DisplayWidth = 0.0f;
    float Max = 0.0f, Min = 0.0f;
    bool Active = false;      // false: blocks are not taken and no frame is computed
    float SpectrumWidth = 0.0f;  // Hz across the displayed bins
    float SmoothDivider = 0.0f;
    int32_t ScreenWidth = 1023;  // index of the last display point
    float ScreenHeight = 0.0f;
    int32_t FStart = 0, FEnd = 0;
    int32_t CentreBin = 0;
    int32_t TrigBin = 0;      // first sample shown in the time view
    int32_t FOffset = 0;      // Hz at the display's reference point
    bool SmoothSpectrum = false;
    int32_t DefaultSmoothCount = 0;
    int32_t Y1Colour = 0, Y2Colour = 0;
    int32_t ControlColourNormal = 0, ControlColourFocused = 0;

    // ---- Set-up and frames ----
    // Places the pictures, sizes the buffers and transforms, restores the settings, computes
    // the window and sets up the display for the stored mode. Called once, after FSampling,
    // Order, the pictures, the tuning strip, the bins and FOffset are set.
    void init();

    // ---- Block intake (copied; the caller's arrays are never kept) ----
    // While Active: the first Points samples of each channel (fewer when a block is shorter).
    void LoadSamples_INT16(std::span<const int16_t> SamplesI, std::span<const int16_t> SamplesQ);
    void LoadSamples_S(std::span<const float> SamplesI, std::span<const float> SamplesQ);
    void LoadFilterCoeffs_T_S(std::span<const float> Coeffs_S);  // accepted, not used
    // Keeps Points values of a filter response and their 20 log10.
    void LoadFilterCoeffs_F_S(std::span<const float> Coeffs_S);

    // One frame from the stored blocks.
    void Display();
    // One frame from the given blocks, stored as LoadSamples_INT16 does but whatever Active says.
    void Display_I16(std::span<const int16_t> SamplesI, std::span<const int16_t> SamplesQ);
    // Redraws the held traces.
    void DisplayFrozen();
    // The frame computation; in the frequency view both arrays are windowed in place. Arrays
    // shorter than Points give no frame.
    void Display_S(std::span<float> SamplesI_S, std::span<float> SamplesQ_S);
    // I/Q variant: the frequency view from the complex transform of the stored first channel
    // and the given second block, the halves swapped and adjacent bins summed in pairs.
    void Display_S_IQ(std::span<float> SamplesI_SIN, std::span<float> SamplesQ_S);

    // Averaging, gains and offsets, traces and notch marker into one display picture.
    void DrawSpectrum(ui::PictureBox& PicSpectrum);

    // ---- Bins (the setters recompute ScaleFactor, SpectrumWidth and HzPerDiv; no clamping) ----
    int32_t StartBin() const { return StartBinValue; }
    void LetStartBin(int32_t lStartBin);
    int32_t StopBin() const { return StopBinValue; }
    void LetStopBin(int32_t lStopBin);

    // Moves the tuning strip's passband marker and sets the strip's tooltip (frequency view only).
    void UpdateShpScopeTune();

    // ---- Properties ----
    void LetshpScopeTune(ui::Shape* Value) { ScopeTuneShape = Value; }
    ui::Shape* shpScopeTune() const { return ScopeTuneShape; }
    void LetpicSldScopeTune(ui::PictureBox* Value) { ScopeTuneStrip = Value; }
    ui::PictureBox* picSldScopeTune() const { return ScopeTuneStrip; }
    void picDisplay0(ui::PictureBox* Pic) {
        Pictures[0] = Pic;
        PairPictures();
    }
    void picDisplay1(ui::PictureBox* Pic) {
        Pictures[1] = Pic;
        PairPictures();
    }
    ui::PictureBox* picScope(int Index) const { return Index == 0 || Index == 1 ? Pictures[Index] : nullptr; }

    int32_t SpectrumStartF() const { return SpectrumStartFValue; }
    float SpectrumEndF() const { return SpectrumEndFValue; }
    int32_t HorizDivs() const { return HorizDivsValue; }
    void LetHorizDivs(int32_t Value) { HorizDivsValue = Value; }
    int32_t VertDivs() const { return VertDivsValue; }
    void LetVertDivs(int32_t Value) { VertDivsValue = Value; }
    float HzPerDiv() const { return HzPerDivValue; }
    void LetHzPerDiv(float Value) { HzPerDivValue = Value; }
    float HzPerBin() const { return HzPerBinValue; }
    void LetHzPerBin(float Value) { HzPerBinValue = Value; }
    bool IQMode() const { return IQModeValue; }
    // Stores the flag and recomputes HzPerBin, SpectrumWidth and HzPerDiv.
    void LetIQMode(bool Value);
    int32_t FrameRate() const { return FrameRateValue; }
    void LetFrameRate(int32_t Value) { FrameRateValue = Value; }
    int32_t SpectrumSmooth() const { return SpectrumSmoothValue; }
    // Stores the count (at most HistorySpectra) and rebuilds the averaging weights.
    void LetSpectrumSmooth(int32_t Value);
    int32_t SpectrumSmoothMethod() const { return SpectrumSmoothMethodValue; }
    void LetSpectrumSmoothMethod(int32_t Value) { SpectrumSmoothMethodValue = Value; }

    int32_t YTextColour() const { return YTextColourValue; }
    void LetYTextColour(int32_t Value) { YTextColourValue = Value; }
    int32_t XTextColour() const { return XTextColourValue; }
    void LetXTextColour(int32_t Value) { XTextColourValue = Value; }
    int32_t FilterCurveColour() const { return FilterCurveColourValue; }
    void LetFilterCurveColour(int32_t Value) { FilterCurveColourValue = Value; }
    int32_t NotchFilterColour() const { return NotchFilterColourValue; }
    void LetNotchFilterColour(int32_t Value) { NotchFilterColourValue = Value; }
    int32_t GraticuleColour() const { return GraticuleColourValue; }
    void LetGraticuleColour(int32_t Value) { GraticuleColourValue = Value; }
    int32_t ScopeBackColour() const { return ScopeBackColourValue; }
    void LetScopeBackColour(int32_t Value) { ScopeBackColourValue = Value; }
    bool HideFreqToolTip() const { return HideFreqToolTipValue; }
    void LetHideFreqToolTip(bool Value) { HideFreqToolTipValue = Value; }
    int32_t Y2BaseColour() const { return Y2BaseColourValue; }
    void LetY2BaseColour(int32_t Value) { Y2BaseColourValue = Value; }
    int32_t Y1BaseColour() const { return Y1BaseColourValue; }
    void LetY1BaseColour(int32_t Value) { Y1BaseColourValue = Value; }
    // Y1Colour (channel 0) or Y2Colour (channel 1) = the base colour at Level percent; each
    // component keeps its low 8 bits, so levels above 100 wrap.
    void SetChannelBrightness(int16_t Channel, int16_t Level);
    // The Level last given to SetChannelBrightness for Channel (0 or 1; 100 until then), so
    // that a temporary full-brightness preview can be undone; 0 for another channel.
    int16_t ChannelBrightness(int16_t Channel) const {
        return Channel == 0 || Channel == 1 ? BrightnessLevels[static_cast<size_t>(Channel)] : 0;
    }

    // Per view: these work on the record of the current mode.
    bool LogMode() const { return Cur().LogMode; }
    void LetLogMode(bool Value) { Cur().LogMode = Value; }
    bool FastMode() const { return Cur().FastMode; }
    void LetFastMode(bool Value) { Cur().FastMode = Value; }
    bool Chn1Trig() const { return Cur().Chn1Trig; }
    void LetChn1Trig(bool Value) { Cur().Chn1Trig = Value; }
    bool Chn2Trig() const { return Cur().Chn2Trig; }
    void LetChn2Trig(bool Value) { Cur().Chn2Trig = Value; }
    bool Chn1Enabled() const { return Cur().Chn1Enabled; }
    void LetChn1Enabled(bool Value) { Cur().Chn1Enabled = Value; }
    bool Chn2Enabled() const { return Cur().Chn2Enabled; }
    void LetChn2Enabled(bool Value) { Cur().Chn2Enabled = Value; }
    float Chn1Gain() const { return Cur().Chn1Gain; }
    void LetChn1Gain(float Value);  // 0 is kept as 0.000001 (the dB labels divide by it)
    float Chn2Gain() const { return Cur().Chn2Gain; }
    void LetChn2Gain(float Value);
    int16_t TriggerChn() const { return Cur().TriggerChn; }
    void LetTriggerChn(int16_t Value);  // also sets Chn1Trig and Chn2Trig
    float Chn1Shift() const { return Cur().Chn1Shift; }
    void LetChn1Shift(float Value);  // also Chn1Offset = Value / 150 x YScaleRange
    float Chn2Shift() const { return Cur().Chn2Shift; }
    void LetChn2Shift(float Value);
    float Chn1Offset() const { return Cur().Chn1Offset; }
    float Chn2Offset() const { return Cur().Chn2Offset; }
    // Getters: the logarithmic scale when LogMode is on, else the linear one. Setters always
    // write the linear scale.
    float YScaleMax() const;
    void LetYScaleMax(float Value);
    float YScaleMin() const;
    void LetYScaleMin(float Value);
    float YScaleRange() const;

    bool Y1PlusY2() const { return Y1PlusY2Value; }
    void LetY1PlusY2(bool Value) { Y1PlusY2Value = Value; }
    bool Y1MinusY2() const { return Y1MinusY2Value; }
    void LetY1MinusY2(bool Value) { Y1MinusY2Value = Value; }
    int32_t YScaleOffset() const { return YScaleOffsetValue; }
    void LetYScaleOffset(int32_t Value) { YScaleOffsetValue = Value; }

    int32_t mode() const { return ModeValue; }
    // Before init: ignored. Then: stores the old mode's view, loads the new one's and sets the
    // display up again. Values other than 0, 1 and 2 are ignored.
    void Letmode(int32_t Value);

    bool ShowNotch() const { return ShowNotchValue; }
    void LetShowNotch(bool Value) { ShowNotchValue = Value; }
    bool ShowFilter() const { return ShowFilterValue; }
    void LetShowFilter(bool Value) { ShowFilterValue = Value; }
    bool ShowRITLine() const { return ShowRITLineValue; }
    void LetShowRITLine(bool Value) { ShowRITLineValue = Value; }

    // ---- Read-only views of the working state (diagnostics and tests) ----
    // Mode is limited to 0 .. 2.
    const ModeSetting& ModeSettings(int Mode) const { return Modes[static_cast<size_t>(std::clamp(Mode, 0, ModeCount - 1))]; }
    std::span<const float> Trace1() const { return Trace1Buf; }
    std::span<const float> Trace2() const { return Trace2Buf; }
    std::span<const float> SpectrumWork() const { return SpectrumWorkBuf; }
    std::span<const float> SampleBufferI() const { return SampleBufferIBuf; }
    std::span<const float> SampleBufferQ() const { return SampleBufferQBuf; }
    std::span<const float> FilterResponseDb() const { return FilterResponseDbBuf; }
    std::span<const float> SmoothWeights() const { return SmoothWeightsBuf; }
    std::span<const float> WindowCoeffsS() const { return WindowCoeffsSBuf; }
    int32_t FrameCount() const { return FrameCountValue; }
    int16_t DrawBuffer() const { return DrawBufferValue; }
    const std::string& XLabelFormat() const { return XLabelFormatText; }
    float LabelHeight() const { return LabelHeightValue; }
    float LabelWidth() const { return LabelWidthValue; }

private:
    ModeSetting& Cur() { return Modes[static_cast<size_t>(ModeValue)]; }
    const ModeSetting& Cur() const { return Modes[static_cast<size_t>(ModeValue)]; }

    // Frame path.
    void RedrawFrozen();
    void ComputeFrequencyIQ(std::span<float> I, std::span<float> Q);
    void FindTrigger();
    void Average(std::vector<float>& Trace, std::vector<float>& History);
    int32_t FrameDivider() const;
    int32_t DrawWidthPoints() const;

    // Drawing.
    void SetUpDisplay();
    void DrawGraticule(ui::PictureBox& P);
    void DrawGraticuleFrequency(ui::PictureBox& P);
    void DrawFilterBox(ui::PictureBox& P);
    void DrawNotch(ui::PictureBox& P, double Dx);
    void ApplyGainOffset(std::vector<float>& Trace, float ChnGain, float ChnOffset, int32_t From, int32_t To);
    void DrawTrace(ui::PictureBox& P, const std::vector<float>& Trace, int32_t Colour, int32_t From, int32_t To,
                   double Dx);
    double Pos(double F) const;

    // Everything the graticule is drawn from. The last graticule drawn is kept by its picture
    // and put back into either picture while all of this is unchanged; otherwise it is drawn
    // again and kept instead (one copy: both pictures show the same background).
    struct GraticuleKey {
        int32_t WidthTwips = 0, HeightTwips = 0;
        double TwipsPerPixelX = 0, TwipsPerPixelY = 0;
        double ScaleLeft = 0, ScaleTop = 0, ScaleWidth = 0, ScaleHeight = 0;
        std::string FontName;
        double FontSize = 0;
        bool FontBold = false;
        int32_t DrawMode = 0, DrawWidth = 0;
        int32_t Mode = 0, VertDivs = 0, HorizDivs = 0;
        int32_t BackColour = 0, GraticuleColour = 0, YTextColour = 0, XTextColour = 0, FilterColour = 0;
        bool LogMode = false;
        float Chn1Gain = 0;
        bool ShowRITLine = false, ShowFilter = false, IQMode = false, HaveIFFilter = false;
        int32_t RITOffset = 0, IFCount = 0, DemodMode = 0, FilterLo = 0, FilterHi = 0, IFFilterLo = 0;
        int32_t IFFilterFLow = 0, IFFilterFHigh = 0;
        float HzPerBin = 0, ScaleFactor = 0;
        int32_t ScreenWidth = 0, StartBin = 0, StopBin = 0, FOffset = 0;
        bool operator==(const GraticuleKey&) const = default;
    };
    // A kept graticule and the drawing state it left behind.
    struct KeptGraticule {
        ui::PictureBox* Keeper = nullptr;  // the picture holding the copy; null: none
        GraticuleKey Key;
        int32_t DrawModeAfter = 0, DrawWidthAfter = 1;
        double CurrentXAfter = 0, CurrentYAfter = 0;
        float LabelHeight = 0, LabelWidth = 0;
        std::string XLabelFormat;
    };
    GraticuleKey GraticuleKeyOf(const ui::PictureBox& P) const;
    void DrawGraticuleAfresh(ui::PictureBox& P);

    // Settings.
    void RestoreAnalyserSettings();
    void SaveAnalyserSettings();
    void LoadModeView(int32_t Mode);
    void SaveModeView(int32_t Mode);

    bool Initialising = false;
    int32_t FrameCountValue = 0;
    std::unique_ptr<clsFFTReal> FFTRealObject;
    std::unique_ptr<clsFFT> FFTObject;
    int16_t DrawBufferValue = 0;
    int32_t StartBinValue = 0;
    std::vector<float> SampleBufferIBuf, SampleBufferQBuf;
    std::vector<double> WindowCoeffsDBuf;
    std::vector<float> WindowCoeffsSBuf;
    std::vector<float> MagnitudeBuffer;
    std::vector<float> FFTRe, FFTIm;
    std::vector<float> Trace1Buf, Trace2Buf;
    std::vector<float> SpectrumWorkBuf;
    std::vector<float> TriggerSign;
    std::vector<float> FilterResponse, FilterResponseDbBuf;
    float LabelHeightValue = 0.0f, LabelWidthValue = 0.0f;
    std::array<ModeSetting, ModeCount> Modes{};

    std::array<ui::PictureBox*, 2> Pictures{};
    // The two pictures double-buffer as one on the screen, which keeps the keyboard focus
    // across the swaps.
    void PairPictures();
    KeptGraticule Graticule;
    std::vector<QPointF> TracePoints;  // one trace's points in display units, reused per frame
    ui::PictureBox* ScopeTuneStrip = nullptr;
    ui::Shape* ScopeTuneShape = nullptr;

    bool ShowNotchValue = false, ShowFilterValue = false, ShowRITLineValue = false;
    int32_t ModeValue = 0;
    int32_t YScaleOffsetValue = 0;
    bool Y1PlusY2Value = false, Y1MinusY2Value = false;
    int32_t Y1BaseColourValue = 0, Y2BaseColourValue = 0;
    std::array<int16_t, 2> BrightnessLevels{100, 100};
    bool HideFreqToolTipValue = false;
    int32_t ScopeBackColourValue = 0, GraticuleColourValue = 0, NotchFilterColourValue = 0;
    int32_t FilterCurveColourValue = 0, XTextColourValue = 0, YTextColourValue = 0;
    bool IQModeValue = false;
    float HzPerBinValue = 0.0f;
    int32_t StopBinValue = 0;
    float HzPerDivValue = 0.0f;
    int32_t SpectrumStartFValue = 0;
    float SpectrumEndFValue = 0.0f;
    int32_t HorizDivsValue = 0, VertDivsValue = 0;
    int32_t SpectrumSmoothValue = 0;
    int32_t FrameRateValue = 0;
    int32_t SpectrumSmoothMethodValue = 0;

    std::vector<float> SmoothWeightsBuf;  // 129 weights; the first SpectrumSmooth are used
    std::vector<float> History1, History2;

    bool SetUpDisplayBusy = false, DisplayBusy = false, DisplayFrozenBusy = false;
    bool DisplaySBusy = false, DisplaySIQBusy = false;
    std::string XLabelFormatText;
    int32_t StoredMode = 0;  // "Mode" as restored; applied once init has finished
};

// The main window's analyser while it is loaded; null otherwise. Callers test for null.
inline clsSpectrumAnalyser* SpectrumAnalyser = nullptr;
