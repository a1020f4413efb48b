// "L<->R" through the receive chain: the swapped channels mirror the I/Q spectrum, so a tone
// received in USB goes out of the passband.
#include <gtest/gtest.h>

#include <vector>

#include "mainwindow/ReceiveBlocks.h"
#include "receive/tests/ChainFixture.h"

namespace {

using namespace chaintest;

class SwappedInput : public ChainFixture {
protected:
    void TearDown() override {
        FlipIQ = false;
        ChainFixture::TearDown();
    }
    // The 1 kHz audio of a tone 1 kHz above the tuned frequency, the card's channels swapped
    // or not. An I/Q card delivers I on its right channel (Channel2).
    double Level1k(bool Swapped) {
        DesignFilters(USB, true, 200, 3000);
        ProcessingObjects::IFFilter->Active = true;
        AGCOn = false;
        PublicVars::OutputAttenuation = 0.001f;
        ReceiveBlocks Blocks;
        Blocks.IQChain = ReceiveChain::DoDSPIQ;
        FlipIQ = Swapped;
        const IQSignal Tone = IQTone(-12000.0 + 1000.0, 4000.0);
        const int32_t N = PublicConstants::BlockSize;
        std::vector<float> Audio;
        for (int32_t B = 0; B < 10; ++B) {
            SampleBlock Left(static_cast<size_t>(N) + 1, 0), Right(static_cast<size_t>(N) + 1, 0);
            for (int32_t n = 0; n < N; ++n) {
                const auto V = Tone(static_cast<double>(SampleCount++) / Fs);
                Right[static_cast<size_t>(n)] = ToSample(V.real());
                Left[static_cast<size_t>(n)] = ToSample(V.imag());
            }
            Blocks.DataReady(Left, Right, N);
            const SampleBlock& Out = Swapped ? Left : Right;  // the chain's audio replaces its I block
            if (B >= 6) Audio.insert(Audio.end(), Out.begin(), Out.begin() + N);
        }
        return LevelDb(Audio, 1000.0);
    }
};

TEST_F(SwappedInput, MirrorsTheSpectrumSoAUSBToneIsLost) {
    const double Heard = Level1k(false);
    EXPECT_GT(Heard, 20.0 * std::log10(4000.0));
    EXPECT_LE(Level1k(true), Heard - 30.0);
}

}  // namespace
