#include "dsp/FittedDesigns.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <iterator>
#include <mutex>

namespace radiruzadir::vadorudeda::vst3 {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kButterworthQ = 0.70710677f;

// The rate whose designs the higher rates follow, and where its low-pass has its zero.
constexpr double kReferenceRate = 48000.0;
constexpr double kReferenceZeroHz = 24000.0;
// The highest centre or cutoff a design at the reference rate has.
constexpr double kReferenceHighestHz = 0.48 * kReferenceRate;
constexpr double kLowestHz = 10.0;

// The fit's frequencies: sixth-octave steps from 100 Hz to 16 kHz.
constexpr int kFitPoints = 45;
constexpr double kFitLowestHz = 100.0;

// The tables: cutoffs every twelfth and centres every sixth of an octave from 10 Hz to
// the reference's highest, and peaking gains of these sizes either way (a fit's
// parameters move with the gain gently and almost in proportion).
constexpr int kLowPassStepsPerOctave = 12;
constexpr int kPeakingStepsPerOctave = 6;
constexpr double kPeakingGainsDb[] = {1.0, 2.0, 3.0, 4.0, 6.0, 8.0, 10.0, 12.0};
constexpr int kPeakingGains = static_cast<int>(std::size(kPeakingGainsDb));

// The search: the square of the p-mean of the log-power errors (for p = 2, 4, ... 64 in
// turn; a fit that starts from its neighbour's goes straight to 64) is brought down by
// Gauss-Newton steps with a backtracking line search, until a step moves no parameter by
// more than kFitSettled or kFitIterations steps were made. kFitPull weighs the squared
// distance from the start (natural-log units for cutoffs, centres and Qs, kGainUnitDb
// for gains) against it: enough to settle what the errors leave open (a band above
// 16 kHz, where a far higher and narrower band would fit the range below about as well)
// and little against a tenth of a dB of error.
constexpr int kFitPowers[] = {2, 4, 8, 16, 32, 64};
constexpr int kFitLastPower = 64;
constexpr int kFitIterationsPerPower = 8;
constexpr int kFitIterations = 40;
constexpr double kFitSettled = 1e-6;
constexpr double kFitPull = 1e-4;
constexpr double kGainUnitDb = 2.0;

std::atomic<std::uint64_t> fitCount{0};

// r^n for n >= 0.
double powerOf(double r, int n)
{
    double result = 1.0;
    for (double f = r; n > 0; n >>= 1, f *= f)
        if (n & 1)
            result *= f;
    return result;
}

double fitHz(int k)
{
    return kFitLowestHz * std::exp2(k / 6.0);
}

bool usable(double sampleRate, float freqHz, float q)
{
    return std::isfinite(sampleRate) && sampleRate > 0.0 && std::isfinite(q) && q > 0.0f && !std::isnan(freqHz);
}

// The cookbook low-pass for the angle w (radians per sample) and q.
void setLowPass(Biquad& s, double w, double q)
{
    const auto cw = static_cast<float>(std::cos(w));
    const auto alpha = static_cast<float>(std::sin(w) / (2.0 * q));
    const float n = 1.0f / (1.0f + alpha);
    s.b0 = (1.0f - cw) * 0.5f * n;
    s.b2 = s.b0;
    s.b1 = (1.0f - cw) * n;
    s.a1 = -2.0f * cw * n;
    s.a2 = (1.0f - alpha) * n;
}

// The cookbook peaking band for the angle w, q and gain, worked out in double precision
// (at high rates a low band's coefficients differ from 1 by little, which single
// precision on the way would blur further).
void setPeaking(Biquad& s, double w, double q, double gainDb)
{
    const double cw = std::cos(w), alpha = std::sin(w) / (2.0 * q), a = std::pow(10.0, gainDb / 40.0);
    const double n = 1.0 / (1.0 + alpha / a);
    s.b0 = static_cast<float>((1.0 + alpha * a) * n);
    s.b1 = static_cast<float>(-2.0 * cw * n);
    s.a1 = s.b1;
    s.b2 = static_cast<float>((1.0 - alpha * a) * n);
    s.a2 = static_cast<float>((1.0 - alpha / a) * n);
}

void copyCoefficients(const Biquad& from, Biquad& to)
{
    to.b0 = from.b0;
    to.b1 = from.b1;
    to.b2 = from.b2;
    to.a1 = from.a1;
    to.a2 = from.a2;
}

// The section that gives a higher rate the zero a 48 kHz low-pass has at 24 kHz: zeros
// there, the poles of a Butterworth low-pass at 24 kHz, unity gain at DC.
Biquad referenceZero(double sampleRate)
{
    Biquad s;
    designLowPass(s, sampleRate, static_cast<float>(kReferenceZeroHz), kButterworthQ);
    const double cz = std::cos(2.0 * kPi * kReferenceZeroHz / sampleRate);
    const double g = (1.0 + static_cast<double>(s.a1) + static_cast<double>(s.a2)) / (2.0 - 2.0 * cz);
    s.b0 = static_cast<float>(g);
    s.b1 = static_cast<float>(-2.0 * cz * g);
    s.b2 = s.b0;
    return s;
}

// The denominator of a second-order low-pass's squared gain, (1 - W^2)^2 + W^2 / q^2,
// at the prewarped frequency t for the prewarped cutoff tc (W = t / tc).
double lowPassPowerDenominator(double t, double tc, double q)
{
    const double w2 = (t / tc) * (t / tc);
    return (1.0 - w2) * (1.0 - w2) + w2 / (q * q);
}

// A peaking section's squared gain at the prewarped frequency ratio W = t / tc:
// ((1 - W^2)^2 + (W A / q)^2) / ((1 - W^2)^2 + (W / (A q))^2) for A = 10^(gain / 40).
double peakingPower(double w, double a, double q)
{
    const double d = (1.0 - w * w) * (1.0 - w * w);
    return (d + (w * a / q) * (w * a / q)) / (d + (w / (a * q)) * (w / (a * q)));
}

// The squared gain that `reads` reads between samples at 48 kHz have beyond the same
// reads at this rate (1 for no reads).
double readLossAsAt48kHz(double frequencyHz, double sampleRate, int reads)
{
    if (reads <= 0)
        return 1.0;
    return std::pow(cubicReadPowerGain(frequencyHz, kReferenceRate) / cubicReadPowerGain(frequencyHz, sampleRate),
                    reads);
}

// A fit of N parameters: `errors(x, e, jacobian)` writes the log-power error at each fit
// frequency for the parameters x and, when jacobian is not null, each error's derivative
// by each parameter. The search moves x from where it is; `start` is what it is pulled
// towards and `scale` each parameter's unit for that pull.
template <int N, class Errors>
void fit(double (&x)[N], const double (&start)[N], const double (&scale)[N], bool fromNeighbour, const Errors& errors)
{
    fitCount.fetch_add(1, std::memory_order_relaxed);
    double e[kFitPoints], jacobian[kFitPoints][N];
    // The objective for the power p: the p-mean's square plus the pull.
    auto objective = [&](const double (&at)[N], const double* err, int p) {
        double largest = 0.0;
        for (int k = 0; k < kFitPoints; ++k)
            largest = std::max(largest, std::fabs(err[k]));
        double sum = 0.0;
        if (largest > 0.0)
            for (int k = 0; k < kFitPoints; ++k)
                sum += powerOf(std::fabs(err[k]) / largest, p);
        double pull = 0.0;
        for (int i = 0; i < N; ++i)
            pull += ((at[i] - start[i]) / scale[i]) * ((at[i] - start[i]) / scale[i]);
        return largest * largest * (sum > 0.0 ? std::pow(sum, 2.0 / p) : 0.0) + kFitPull * pull;
    };
    auto solve = [](double (&a)[N][N], double (&b)[N], double (&d)[N]) {
        for (int c = 0; c < N; ++c) {
            int pivot = c;
            for (int r = c + 1; r < N; ++r)
                if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
                    pivot = r;
            if (!(std::fabs(a[pivot][c]) > 0.0))
                return false;
            std::swap(a[c], a[pivot]);
            std::swap(b[c], b[pivot]);
            for (int r = c + 1; r < N; ++r) {
                const double f = a[r][c] / a[c][c];
                for (int j = c; j < N; ++j)
                    a[r][j] -= f * a[c][j];
                b[r] -= f * b[c];
            }
        }
        for (int i = N - 1; i >= 0; --i) {
            double v = b[i];
            for (int j = i + 1; j < N; ++j)
                v -= a[i][j] * d[j];
            d[i] = v / a[i][i];
        }
        return true;
    };
    auto improve = [&](int p, int iterations) {
        for (int iteration = 0; iteration < iterations; ++iteration) {
            errors(x, e, jacobian);
            double largest = 0.0;
            for (int k = 0; k < kFitPoints; ++k)
                largest = std::max(largest, std::fabs(e[k]));
            if (!(largest > 0.0) || !std::isfinite(largest))
                return;
            // A Gauss-Newton step on the objective, in terms relative to the largest
            // error: r = |e| / largest, s = sum r^p, weights r^(p - 2), c = s^(2 / p - 1).
            // The objective's gradient is 2 c G with G = sum w e J, its Hessian
            // 2 (p - 1) c sum w J J' - 2 (p - 2) c / (largest^2 s) G G' (positive
            // semi-definite: the p-mean's square is convex in the errors).
            double w[kFitPoints], sum = 0.0;
            for (int k = 0; k < kFitPoints; ++k) {
                const double r = std::fabs(e[k]) / largest;
                w[k] = powerOf(r, p - 2);
                sum += w[k] * r * r;
            }
            const double c = std::pow(sum, 2.0 / p - 1.0);
            double a[N][N] = {}, b[N] = {}, d[N] = {}, g[N] = {};
            for (int k = 0; k < kFitPoints; ++k)
                for (int i = 0; i < N; ++i) {
                    g[i] += w[k] * e[k] * jacobian[k][i];
                    for (int j = 0; j < N; ++j)
                        a[i][j] += (p - 1) * c * w[k] * jacobian[k][i] * jacobian[k][j];
                }
            const double rankOne = (p - 2) * c / (largest * largest * sum);
            for (int i = 0; i < N; ++i) {
                b[i] = -c * g[i];
                for (int j = 0; j < N; ++j)
                    a[i][j] -= rankOne * g[i] * g[j];
            }
            for (int i = 0; i < N; ++i) {
                const double unit = 1.0 / (scale[i] * scale[i]);
                a[i][i] += kFitPull * unit;
                b[i] -= kFitPull * unit * (x[i] - start[i]);
            }
            if (!solve(a, b, d))
                return;
            const double before = objective(x, e, p);
            double step = 1.0, trial[N], trialErrors[kFitPoints];
            bool better = false;
            for (int halving = 0; halving < 30 && !better; ++halving, step *= 0.5) {
                for (int i = 0; i < N; ++i)
                    trial[i] = x[i] + step * d[i];
                errors(trial, trialErrors, nullptr);
                const double after = objective(trial, trialErrors, p);
                better = std::isfinite(after) && after < before;
            }
            if (!better)
                return;
            double moved = 0.0;
            for (int i = 0; i < N; ++i) {
                moved = std::max(moved, std::fabs(trial[i] - x[i]) / scale[i]);
                x[i] = trial[i];
            }
            if (moved < kFitSettled)
                return;
        }
    };
    if (fromNeighbour) {
        improve(kFitLastPower, kFitIterations);
        return;
    }
    for (const int p : kFitPowers)
        improve(p, p == kFitLastPower ? kFitIterations : kFitIterationsPerPower);
}

// The low-pass fit: x = (ln tc, ln q) for the prewarped cutoff tc at this rate, the
// target the 48 kHz denominator of the squared gain at each fit frequency (times what
// the zero section and the reads take there).
void fitLowPass(double (&x)[2], const double (&start)[2], const double* tHere, const double* logTarget,
                bool fromNeighbour)
{
    constexpr double scale[2] = {1.0, 1.0};
    fit<2>(x, start, scale, fromNeighbour, [&](const double (&at)[2], double* e, double (*jacobian)[2]) {
        const double inverseTc = std::exp(-at[0]), inverseQ2 = std::exp(-2.0 * at[1]);
        for (int k = 0; k < kFitPoints; ++k) {
            const double u = (tHere[k] * inverseTc) * (tHere[k] * inverseTc);
            const double d = (1.0 - u) * (1.0 - u) + u * inverseQ2;
            e[k] = std::log(d) - logTarget[k];
            if (jacobian) {
                jacobian[k][0] = (-2.0 * (1.0 - u) + inverseQ2) * (-2.0 * u) / d;
                jacobian[k][1] = -2.0 * u * inverseQ2 / d;
            }
        }
    });
}

// The peaking fit: x = (ln tc, ln q, gain dB) at this rate against the 48 kHz design's
// log power at each fit frequency.
void fitPeaking(double (&x)[3], const double (&start)[3], const double* tHere, const double* logTarget,
                bool fromNeighbour)
{
    constexpr double scale[3] = {1.0, 1.0, kGainUnitDb};
    const double ln10Over20 = std::log(10.0) / 20.0;
    fit<3>(x, start, scale, fromNeighbour, [&](const double (&at)[3], double* e, double (*jacobian)[3]) {
        const double inverseTc = std::exp(-at[0]), inverseQ2 = std::exp(-2.0 * at[1]);
        const double a2 = std::pow(10.0, at[2] / 20.0);
        const double boost = a2 * inverseQ2, cut = inverseQ2 / a2;
        for (int k = 0; k < kFitPoints; ++k) {
            const double u = (tHere[k] * inverseTc) * (tHere[k] * inverseTc), d = (1.0 - u) * (1.0 - u);
            const double up = d + u * boost, down = d + u * cut;
            e[k] = std::log(up / down) - logTarget[k];
            if (jacobian) {
                const double byU = (-2.0 * (1.0 - u) + boost) / up - (-2.0 * (1.0 - u) + cut) / down;
                jacobian[k][0] = byU * (-2.0 * u);
                jacobian[k][1] = -2.0 * u * boost / up + 2.0 * u * cut / down;
                jacobian[k][2] = ln10Over20 * (u * boost / up + u * cut / down);
            }
        }
    });
}

// The prewarped fit frequencies at a rate.
void prewarped(double sampleRate, double* t)
{
    for (int k = 0; k < kFitPoints; ++k)
        t[k] = std::tan(kPi * fitHz(k) / sampleRate);
}

// The table's setting at a position (0 at kLowestHz) and a design's position.
double tableHz(int node, int stepsPerOctave)
{
    return kLowestHz * std::exp2(static_cast<double>(node) / stepsPerOctave);
}

int tableNodes(int stepsPerOctave)
{
    return static_cast<int>(std::ceil(std::log2(kReferenceHighestHz / kLowestHz) * stepsPerOctave)) + 1;
}

// The node below `hz` in a table and the fraction of the way to the next.
struct TablePlace
{
    int node;
    float fraction;
};

TablePlace placeOf(double hz, int stepsPerOctave, int nodes)
{
    const double position = std::log2(hz / kLowestHz) * stepsPerOctave;
    const int node = std::clamp(static_cast<int>(std::floor(position)), 0, nodes - 2);
    return {node, static_cast<float>(std::clamp(position - node, 0.0, 1.0))};
}

float between(const std::vector<float>& v, std::size_t at, float fraction)
{
    return v[at] + (v[at + 1] - v[at]) * fraction;
}

// The peaking band whose band edges (where W = 1 / (2q) + sqrt(1 / (4q^2) + 1) and its
// inverse) lie at this rate where the 48 kHz design at f0 has them, with the same gain:
// its prewarped centre and Q.
void edgeMatchedBand(double sampleRate, double f0, double q, double& tc, double& bandQ)
{
    const double t0 = std::tan(kPi * f0 / kReferenceRate);
    const double edge = 0.5 / q + std::sqrt(0.25 / (q * q) + 1.0);
    const double upper = std::tan(std::atan(edge * t0) * kReferenceRate / sampleRate);
    const double lower = std::tan(std::atan(t0 / edge) * kReferenceRate / sampleRate);
    const double edgeRatio = std::sqrt(upper / lower);
    tc = std::sqrt(upper * lower);
    bandQ = 1.0 / (edgeRatio - 1.0 / edgeRatio);
}

} // namespace

LowPassAsAt48kHz::LowPassAsAt48kHz(double sampleRate, float q, int cubicReads)
    : rate_(sampleRate), q_(q), reads_(cubicReads)
{
    if (!usable(sampleRate, 1000.0f, q) || sampleRate <= kReferenceRate)
        return;
    zero_ = referenceZero(sampleRate);
    double tHere[kFitPoints], zeroPower[kFitPoints], readLoss[kFitPoints];
    prewarped(sampleRate, tHere);
    for (int k = 0; k < kFitPoints; ++k) {
        const double g = gainAt(zero_, fitHz(k), sampleRate);
        zeroPower[k] = g * g;
        readLoss[k] = readLossAsAt48kHz(fitHz(k), sampleRate, cubicReads);
    }
    const int nodes = tableNodes(kLowPassStepsPerOctave);
    cutoffShift_.resize(static_cast<std::size_t>(nodes));
    qShift_.resize(static_cast<std::size_t>(nodes));
    double x[2] = {}, shift[2] = {};
    for (int node = 0; node < nodes; ++node) {
        const double fc = std::min(tableHz(node, kLowPassStepsPerOctave), kReferenceHighestHz);
        const double tcReference = std::tan(kPi * fc / kReferenceRate);
        double logTarget[kFitPoints];
        for (int k = 0; k < kFitPoints; ++k)
            logTarget[k] = std::log(lowPassPowerDenominator(std::tan(kPi * fitHz(k) / kReferenceRate), tcReference, q) *
                                    zeroPower[k] / readLoss[k]);
        const double start[2] = {std::log(std::tan(kPi * std::min(fc, 0.48 * sampleRate) / sampleRate)),
                                 std::log(static_cast<double>(q))};
        for (int i = 0; i < 2; ++i)
            x[i] = start[i] + shift[i];
        fitLowPass(x, start, tHere, logTarget, node > 0);
        for (int i = 0; i < 2; ++i)
            shift[i] = x[i] - start[i];
        const double fittedHz = std::atan(std::exp(x[0])) * sampleRate / kPi;
        cutoffShift_[static_cast<std::size_t>(node)] = static_cast<float>(std::log(fittedHz / fc));
        qShift_[static_cast<std::size_t>(node)] = static_cast<float>(shift[1]);
    }
}

void LowPassAsAt48kHz::design(Biquad& section, Biquad& warp, float freqHz) const noexcept
{
    if (!usable(rate_, freqHz, q_) || freqHz >= 30000.0f || cutoffShift_.empty()) {
        designLowPass(section, rate_, freqHz, q_);
        warp.setIdentity();
        return;
    }
    const double fc = std::clamp(static_cast<double>(freqHz), kLowestHz, kReferenceHighestHz);
    const TablePlace at = placeOf(fc, kLowPassStepsPerOctave, static_cast<int>(cutoffShift_.size()));
    const auto node = static_cast<std::size_t>(at.node);
    const double hz = std::min(fc * std::exp(between(cutoffShift_, node, at.fraction)), 0.48 * rate_);
    const double q = q_ * std::exp(between(qShift_, node, at.fraction));
    setLowPass(section, 2.0 * kPi * hz / rate_, q);
    copyCoefficients(zero_, warp);
}

PeakingAsAt48kHz::PeakingAsAt48kHz(double sampleRate, float q) : rate_(sampleRate), q_(q)
{
    if (!usable(sampleRate, 1000.0f, q) || sampleRate <= kReferenceRate)
        return;
    double tHere[kFitPoints], tReference[kFitPoints];
    prewarped(sampleRate, tHere);
    prewarped(kReferenceRate, tReference);
    const int nodes = tableNodes(kPeakingStepsPerOctave);
    const auto size = static_cast<std::size_t>(2 * kPeakingGains * nodes);
    centreShift_.resize(size);
    qShift_.resize(size);
    gainScale_.resize(size);
    for (int row = 0; row < 2 * kPeakingGains; ++row) {
        const double gainDb = (row < kPeakingGains ? -1.0 : 1.0) * kPeakingGainsDb[row % kPeakingGains];
        const double aReference = std::pow(10.0, gainDb / 40.0);
        double x[3] = {}, shift[3] = {};
        for (int node = 0; node < nodes; ++node) {
            const double f0 = std::min(tableHz(node, kPeakingStepsPerOctave), kReferenceHighestHz);
            const double t0 = std::tan(kPi * f0 / kReferenceRate);
            double logTarget[kFitPoints];
            for (int k = 0; k < kFitPoints; ++k)
                logTarget[k] = std::log(peakingPower(tReference[k] / t0, aReference, q));
            double tc = 0.0, bandQ = 0.0;
            edgeMatchedBand(sampleRate, f0, q, tc, bandQ);
            const double start[3] = {std::log(tc), std::log(bandQ), gainDb};
            for (int i = 0; i < 3; ++i)
                x[i] = start[i] + shift[i];
            fitPeaking(x, start, tHere, logTarget, node > 0);
            for (int i = 0; i < 3; ++i)
                shift[i] = x[i] - start[i];
            const auto at = static_cast<std::size_t>(row * nodes + node);
            centreShift_[at] = static_cast<float>(shift[0]);
            qShift_[at] = static_cast<float>(shift[1]);
            gainScale_[at] = static_cast<float>(x[2] / gainDb);
        }
    }
}

void PeakingAsAt48kHz::design(Biquad& section, float freqHz, float gainDb) const noexcept
{
    if (!usable(rate_, freqHz, q_) || !std::isfinite(gainDb) || gainDb == 0.0f || centreShift_.empty()) {
        designPeaking(section, rate_, freqHz, q_, gainDb);
        return;
    }
    const double f0 = std::clamp(static_cast<double>(freqHz), kLowestHz, kReferenceHighestHz);
    const int nodes = static_cast<int>(centreShift_.size()) / (2 * kPeakingGains);
    const TablePlace at = placeOf(f0, kPeakingStepsPerOctave, nodes);
    // The two gain rows around the band's gain (the nearest beyond the smallest or the
    // largest).
    const double size = std::clamp(std::fabs(static_cast<double>(gainDb)), kPeakingGainsDb[0],
                                   kPeakingGainsDb[kPeakingGains - 1]);
    int lower = 0;
    while (lower < kPeakingGains - 2 && kPeakingGainsDb[lower + 1] < size)
        ++lower;
    const auto gainFraction =
        static_cast<float>((size - kPeakingGainsDb[lower]) / (kPeakingGainsDb[lower + 1] - kPeakingGainsDb[lower]));
    const int firstRow = gainDb < 0.0f ? 0 : kPeakingGains;
    const auto lowerAt = static_cast<std::size_t>((firstRow + lower) * nodes + at.node);
    const auto upperAt = lowerAt + static_cast<std::size_t>(nodes);
    auto shiftOf = [&](const std::vector<float>& v) {
        const float below = between(v, lowerAt, at.fraction), above = between(v, upperAt, at.fraction);
        return static_cast<double>(below + (above - below) * gainFraction);
    };
    double tc = 0.0, bandQ = 0.0;
    edgeMatchedBand(rate_, f0, q_, tc, bandQ);
    const double w = 2.0 * std::min(std::atan(tc * std::exp(shiftOf(centreShift_))), 0.48 * kPi);
    setPeaking(section, w, bandQ * std::exp(shiftOf(qShift_)), gainDb * shiftOf(gainScale_));
}

namespace {

// The read-loss section for a rate and a number of reads.
struct ReadLossDesign
{
    double sampleRate;
    int cubicReads;
    Biquad section;
};

struct TableCache
{
    std::mutex lock;
    std::deque<LowPassAsAt48kHz> lowPasses;
    std::deque<PeakingAsAt48kHz> peakings;
    std::deque<ReadLossDesign> readLosses;
};

TableCache& tableCache()
{
    static TableCache cache;
    return cache;
}

} // namespace

const LowPassAsAt48kHz& lowPassAsAt48kHz(double sampleRate, float q, int cubicReads)
{
    TableCache& cache = tableCache();
    std::lock_guard<std::mutex> held(cache.lock);
    for (const LowPassAsAt48kHz& table : cache.lowPasses)
        if (table.sampleRate() == sampleRate && table.q() == q && table.cubicReads() == cubicReads)
            return table;
    return cache.lowPasses.emplace_back(sampleRate, q, cubicReads);
}

const PeakingAsAt48kHz& peakingAsAt48kHz(double sampleRate, float q)
{
    TableCache& cache = tableCache();
    std::lock_guard<std::mutex> held(cache.lock);
    for (const PeakingAsAt48kHz& table : cache.peakings)
        if (table.sampleRate() == sampleRate && table.q() == q)
            return table;
    return cache.peakings.emplace_back(sampleRate, q);
}

void designLowPassAsAt48kHz(Biquad& section, Biquad& warp, double sampleRate, float freqHz, float q, int cubicReads)
{
    if (!(sampleRate > kReferenceRate) || !usable(sampleRate, freqHz, q)) {
        designLowPass(section, sampleRate, freqHz, q);
        warp.setIdentity();
        return;
    }
    lowPassAsAt48kHz(sampleRate, q, cubicReads).design(section, warp, freqHz);
}

void designPeakingAsAt48kHz(Biquad& section, double sampleRate, float freqHz, float q, float gainDb)
{
    if (!(sampleRate > kReferenceRate) || !usable(sampleRate, freqHz, q)) {
        designPeaking(section, sampleRate, freqHz, q, gainDb);
        return;
    }
    peakingAsAt48kHz(sampleRate, q).design(section, freqHz, gainDb);
}

namespace {

Biquad fitCubicReadLoss(double sampleRate, int cubicReads)
{
    double tHere[kFitPoints], logTarget[kFitPoints];
    prewarped(sampleRate, tHere);
    for (int k = 0; k < kFitPoints; ++k)
        logTarget[k] = -std::log(readLossAsAt48kHz(fitHz(k), sampleRate, cubicReads));
    // The search starts from the Butterworth low-pass with the loss at the highest fit
    // frequency: its squared gain is 1 / (1 + W^4) for W = t / tc.
    constexpr int top = kFitPoints - 1;
    const double w = std::sqrt(std::sqrt(std::max(std::exp(logTarget[top]) - 1.0, 1e-12)));
    const double start[2] = {std::log(tHere[top] / w), std::log(static_cast<double>(kButterworthQ))};
    double x[2] = {start[0], start[1]};
    fitLowPass(x, start, tHere, logTarget, false);
    Biquad s;
    setLowPass(s, 2.0 * std::atan(std::exp(x[0])), std::exp(x[1]));
    return s;
}

} // namespace

void designCubicReadLossAsAt48kHz(Biquad& s, double sampleRate, int cubicReads)
{
    if (!(std::isfinite(sampleRate) && sampleRate > kReferenceRate) || cubicReads <= 0) {
        s.setIdentity();
        return;
    }
    TableCache& cache = tableCache();
    std::lock_guard<std::mutex> held(cache.lock);
    auto found = std::find_if(cache.readLosses.begin(), cache.readLosses.end(), [&](const ReadLossDesign& d) {
        return d.sampleRate == sampleRate && d.cubicReads == cubicReads;
    });
    if (found == cache.readLosses.end())
        found = cache.readLosses.insert(cache.readLosses.end(),
                                        {sampleRate, cubicReads, fitCubicReadLoss(sampleRate, cubicReads)});
    copyCoefficients(found->section, s);
}

double cubicReadPowerGain(double frequencyHz, double sampleRate)
{
    // The read's squared gain is a polynomial of degree six in the fraction t, so four
    // Gauss-Legendre points give its mean over 0 <= t < 1 exactly.
    constexpr double kNodes[4] = {0.0694318442029737, 0.3300094782075719, 0.6699905217924281, 0.9305681557970263};
    constexpr double kWeights[4] = {0.1739274225687269, 0.3260725774312731, 0.3260725774312731, 0.1739274225687269};
    const double w = 2.0 * kPi * frequencyHz / sampleRate;
    double mean = 0.0;
    for (int i = 0; i < 4; ++i) {
        const double t = kNodes[i];
        // The weights of the points one before, at, one after and two after the read.
        const double weights[4] = {((-0.5 * t + 1.0) * t - 0.5) * t, (1.5 * t - 2.5) * t * t + 1.0,
                                   ((-1.5 * t + 2.0) * t + 0.5) * t, (0.5 * t - 0.5) * t * t};
        double re = 0.0, im = 0.0;
        for (int k = 0; k < 4; ++k) {
            re += weights[k] * std::cos(w * (k - 1));
            im -= weights[k] * std::sin(w * (k - 1));
        }
        mean += kWeights[i] * (re * re + im * im);
    }
    return mean;
}

std::uint64_t fitsMade() noexcept
{
    return fitCount.load(std::memory_order_relaxed);
}

} // namespace radiruzadir::vadorudeda::vst3
