#pragma once
// clsFFT: complex FFT of Points = 2^Order samples held as separate real and imaginary
// single-precision arrays. Sized once by FFTInit; a transform allocates nothing. The
// arithmetic runs in the numeric library, or in the fast library while Orvik::SPLEnabled
// is set (Orvik::FFTS decides at each call).
//
// Spectrum convention: X[k] = sum x[n] e^(-j2*pi*k*n/N), unscaled, natural order (entry 0 is
// DC, entries N/2+1 .. N-1 the negative frequencies); the inverse scales by 1/N.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

// Shows a transform object's "not initialised" message. dsp/ links no windows, so the
// application installs its message box here; while empty, nothing is shown.
inline std::function<void(const std::string& Text)> FFTMessageHook;

class clsFFT {
public:
    bool IsInitialised = false;
    int32_t Points = 0;  // N, a power of two
    int32_t Order = 0;   // log2 N

    // Set stores the value and sets the program-wide routing flag Orvik::SPLEnabled;
    // get returns the stored value, whatever the flag says now.
    void UseSPL(bool Value);
    bool UseSPL() const { return SPLValue; }

    // Sizes the object for NumPoints and builds its tables; may be called again to resize.
    // A length that is not a power of two (2 or more) is refused: false, and the object is
    // left uninitialised.
    bool FFTInit(int32_t NumPoints);

    // Forward transform of SamplesI + j*SamplesQ (N entries each) into the outputs; the
    // inputs are unchanged. Each output is either its own input array (in place) or shares
    // nothing with the inputs. False, with nothing written, when the object is not
    // initialised (the message is shown), an array is shorter than N, or the library is
    // missing.
    bool FFT_S_2(std::span<const float> SamplesI, std::span<const float> SamplesQ,
                 std::span<float> SamplesIOut, std::span<float> SamplesQOut);

    // Inverse transform scaled by 1/N, by conjugation: the caller's SamplesQ is left negated.
    bool IFFT_S_2(std::span<float> SamplesI, std::span<float> SamplesQ,
                  std::span<float> SamplesIOut, std::span<float> SamplesQOut);

private:
    bool Ready(size_t A, size_t B, size_t C, size_t D) const;

    std::vector<int32_t> BitReverse;  // N entries
    std::vector<float> CosTable;      // Order + 1 entries, one per butterfly stage
    std::vector<float> SinTable;
    bool SPLValue = false;
};

// Shared by the transform objects: the text of the not-initialised message.
inline constexpr const char* FFTNotInitialisedText = "clsFFT not initialised, you must call Init first";
// Shows it through FFTMessageHook when one is installed.
void ShowFFTNotInitialised();

// log2 of a power of two of at least 2; -1 for anything else.
int32_t FFTOrderOf(int32_t NumPoints);
