#include "spectrum/clsSpectrumAnalyser.h"

// Placeholder bodies so the receive side links; replaced by the analyser itself.
clsSpectrumAnalyser::clsSpectrumAnalyser() = default;
clsSpectrumAnalyser::~clsSpectrumAnalyser() = default;
void clsSpectrumAnalyser::LoadSamples_INT16(std::span<const int16_t>, std::span<const int16_t>) {}
void clsSpectrumAnalyser::LoadSamples_S(std::span<const float>, std::span<const float>) {}
void clsSpectrumAnalyser::LoadFilterCoeffs_T_S(std::span<const float>) {}
void clsSpectrumAnalyser::LoadFilterCoeffs_F_S(std::span<const float>) {}
void clsSpectrumAnalyser::LetIQMode(bool Value) { IQModeValue = Value; }
void clsSpectrumAnalyser::UpdateShpScopeTune() {}
