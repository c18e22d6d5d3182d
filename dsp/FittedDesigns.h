#pragma once
// Designs that sound at every engine rate as the plain designs of Biquad.h sound at
// 48 kHz. A design at 48 kHz is squeezed towards its 24 kHz limit and one made anew at a
// higher rate lacks that, so above 48 kHz each of these is a section whose parameters are
// fitted so that its gain from 100 Hz to 16 kHz keeps to the 48 kHz design's (for a
// low-pass, with a second, fixed section that puts the 48 kHz design's zero at 24 kHz).
//
// A fit is a search of tens of microseconds. The fits are made once per rate, for a table
// of settings (the low-pass every twelfth of an octave, a peaking band every sixth of an
// octave and every dB from -12 to +12), the first time a rate is asked for, and are kept
// for the life of the process. A design takes its parameters from the neighbouring fits
// of its table: a fraction of a microsecond, allocation-free and lock-free, so the audio
// thread designs a band or a cut whenever its setting moves. Each fit of a table starts
// from its neighbour's, so the parameters move smoothly with the setting (a fit made on
// its own may jump between two equally good answers), and a cutoff or band swept one
// small step at a time moves its coefficients by small steps only.
//
// The fits keep the largest error over the fit's frequencies down (they minimise the
// 64th-power mean of the log-power errors, a smooth stand-in for the largest), with a
// slight pull towards the design whose band edges lie where the 48 kHz design has them,
// which settles the bands and cuts above 16 kHz (little of them lies in the fit's range)
// on their plain shape.

#include "dsp/Biquad.h"

#include <cstdint>
#include <vector>

namespace radiruzadir::vadorudeda::vst3 {

// The low-pass that sounds at a rate as designLowPass(q) sounds at 48 kHz, as two sections
// in series: `section`, then `warp`. At 48 kHz and below they are designLowPass itself and
// the identity. Above, `warp` puts a zero at 24 kHz (with unity gain at DC) and
// `section`'s cutoff and Q are fitted so that the pair's gain from 100 Hz to 16 kHz keeps
// to the 48 kHz design's (within 0.55 dB for cutoffs from 10 kHz up, 0.3 dB from 12 kHz
// as a rule, 1.6 dB at 2 kHz). A cutoff above 0.48 x 48 kHz counts as that. Pass-through
// at 30000 Hz and above, as designLowPass (both sections the identity).
// A signal read `cubicReads` times between samples before the low-pass (see
// cubicReadPowerGain) lost more of its top octave to those reads at 48 kHz than it does at
// a higher rate: above 48 kHz the pair then also takes that difference, so that the reads
// and the low-pass together sound as at 48 kHz.
class LowPassAsAt48kHz
{
public:
    // Makes the table's fits (about a millisecond above 48 kHz, none at or below).
    LowPassAsAt48kHz(double sampleRate, float q, int cubicReads);

    // Writes both sections' coefficients, keeping their states, except in the
    // pass-through case, which clears them (as designLowPass).
    void design(Biquad& section, Biquad& warp, float freqHz) const noexcept;

    double sampleRate() const noexcept { return rate_; }
    float q() const noexcept { return q_; }
    int cubicReads() const noexcept { return reads_; }

private:
    double rate_;
    float q_;
    int reads_;
    Biquad zero_;   // the warp section above 48 kHz, the same at every cutoff
    // Per table cutoff: the natural log of the fitted cutoff's and Q's ratio to the
    // cutoff's own and q.
    std::vector<float> cutoffShift_, qShift_;
};

// The peaking band that sounds at a rate as designPeaking(q) sounds at 48 kHz: at 48 kHz
// and below (and for a 0 dB band) designPeaking itself. Above 48 kHz the section's
// centre, Q and gain are fitted so that its gain from 100 Hz to 16 kHz keeps to the
// 48 kHz design's (within 0.8 dB at +-12 dB for centres up to 8 kHz, 0.55 dB at 12 kHz,
// 0.2 dB at +-3 dB). A centre above 0.48 x 48 kHz counts as that; gains beyond +-12 dB
// take the fit at +-12 dB scaled to their gain.
class PeakingAsAt48kHz
{
public:
    // Makes the table's fits (tens of milliseconds above 48 kHz, none at or below).
    PeakingAsAt48kHz(double sampleRate, float q);

    // Writes the section's coefficients and keeps its state.
    void design(Biquad& section, float freqHz, float gainDb) const noexcept;

    double sampleRate() const noexcept { return rate_; }
    float q() const noexcept { return q_; }

private:
    double rate_;
    float q_;
    // Per table gain (row: -12 .. -1, then +1 .. +12 dB) and centre: the natural log of
    // the fitted centre's (prewarped) and Q's ratio to those of the band whose edges lie
    // where the 48 kHz design's lie, and the fitted gain's ratio to the band's own.
    std::vector<float> centreShift_, qShift_, gainScale_;
};

// The tables for a rate, made the first time they are asked for and kept for the life of
// the process. Safe to call from any thread but the audio thread: a first call for a rate
// makes the fits while holding a lock. The audio thread keeps the references it was given
// when it was prepared.
const LowPassAsAt48kHz& lowPassAsAt48kHz(double sampleRate, float q, int cubicReads = 0);
const PeakingAsAt48kHz& peakingAsAt48kHz(double sampleRate, float q);

// One design from the tables (for callers off the audio thread: the editor's curves, a
// stage's prepare).
void designLowPassAsAt48kHz(Biquad& section, Biquad& warp, double sampleRate, float freqHz, float q,
                            int cubicReads = 0);
void designPeakingAsAt48kHz(Biquad& section, double sampleRate, float freqHz, float q, float gainDb);

// A low-pass that takes at this rate what `cubicReads` reads between samples lose at
// 48 kHz beyond what they lose here, for a signal that has no low-pass of its own to take
// it: the identity at 48 kHz and below. Fitted the first time a rate and number of reads
// are asked for and kept, as the tables (for a stage's prepare).
void designCubicReadLossAsAt48kHz(Biquad& section, double sampleRate, int cubicReads);

// The power gain of a 4-point Catmull-Rom read between samples at a frequency, averaged
// over where between two samples it reads (a read whose delay moves passes through every
// place alike): 1 at DC; at 48 kHz it falls by 0.12 dB at 8 kHz and 1.4 dB at 16 kHz.
double cubicReadPowerGain(double frequencyHz, double sampleRate);

// How many fits this process has made so far (each table setting and each read-loss
// section counts one): designs from the tables add none.
std::uint64_t fitsMade() noexcept;

} // namespace radiruzadir::vadorudeda::vst3
