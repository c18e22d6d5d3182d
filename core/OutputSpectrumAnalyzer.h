// The analysis of one output capture for the editor's analyzer, run on the message
// thread when a request arrives: 128 mid and side RMS values over blocks of 32 samples
// (the envelope), and 32 logarithmic bands from 20 Hz to min(rate / 2, 20 kHz) of the
// stereo, mid and side spectra of a 4096-point Hann-windowed FFT (FFTW, single
// precision), each band the largest bin magnitude in it on the level law (the spectrum).
// Only the parts asked for are computed; the others are zero. Its tables (window, band edges) are
// rebuilt whenever a capture arrives at another sample rate; its FFTW plan is made once,
// at construction.
#pragma once

#include "core/AnalyzerCapture.h"
#include "core/MessageProtocol.h"

#include <array>
#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

class OutputSpectrumAnalyzer
{
public:
    static constexpr int kLength = CaptureSlot::kLength;
    static constexpr int kBins = kLength / 2;   // highest bin used: the Nyquist bin
    static constexpr int kBands = kAnalyzerBands;
    static constexpr int kRmsBlock = 32;
    static constexpr int kRmsValues = kLength / kRmsBlock;
    // The reply frame: mid RMS, side RMS, stereo, mid and side bands, frame length in
    // ms, top of the band range in Hz, sample rate in Hz.
    static_assert(kRmsValues == kAnalyzerRmsValues);
    static_assert(2 * kRmsValues + 3 * kBands + 3 == kAnalyzerFrameFloats);
    using Frame = AnalyzerFrame;

    OutputSpectrumAnalyzer();
    ~OutputSpectrumAnalyzer();
    OutputSpectrumAnalyzer(const OutputSpectrumAnalyzer&) = delete;
    OutputSpectrumAnalyzer& operator=(const OutputSpectrumAnalyzer&) = delete;

    // The next capture rebuilds the tables (after every preparation and activation).
    void invalidate() noexcept { configuredRate_ = 0.0; }

    // Analyses a complete capture for the parts asked for (kAnalyzerEnvelope,
    // kAnalyzerSpectrum); false only when no FFT is available.
    bool analyse(const CaptureSlot& slot, std::int64_t parts = kAnalyzerAllParts) noexcept;

    // The frame of the last analysis.
    Frame frame() const noexcept;

    double configuredRate() const noexcept { return configuredRate_; }
    int bandFirstBin(int band) const noexcept { return bandFirst_[static_cast<std::size_t>(band)]; }
    int bandLastBin(int band) const noexcept { return bandLast_[static_cast<std::size_t>(band)]; }

private:
    void configure(double sampleRate) noexcept;
    void analyseEnvelope(const CaptureSlot& slot) noexcept;
    void analyseSpectrum(const CaptureSlot& slot) noexcept;

    std::array<float, kRmsValues> midRms_{};
    std::array<float, kBands> stereoBands_{};
    std::array<float, kRmsValues> sideRms_{};
    std::array<float, kBands> midBands_{};
    std::array<float, kBands> sideBands_{};
    float frameLengthMs_ = 0.0f;
    double rate_ = 48000.0;
    double configuredRate_ = 0.0;
    std::array<float, kLength> window_{};
    float windowSum_ = 0.0f;
    std::array<int, kBands> bandFirst_{};
    std::array<int, kBands> bandLast_{};

    // FFTW buffers and plan (opaque here): windowed input, and the spectra of the left
    // and right channel, bins 0..2048.
    float* input_ = nullptr;
    void* spectrumA_ = nullptr;
    void* spectrumB_ = nullptr;
    void* plan_ = nullptr;
};

}   // namespace radiruzadir::vadorudeda::vst3
