#include "dsp/DelayLine.h"

#include "dsp/CubicGather.h"
#include "dsp/DelayReadPlaces.h"
#include "dsp/LaneMath.h"

#include <algorithm>
#include <bit>

namespace radiruzadir::vadorudeda::vst3 {

float peakMagnitude(const float* x, int64_t count)
{
    // Magnitudes compared as their bit patterns (sign cleared), which order like the
    // values and put infinities and NaNs above every finite value.
    const __m256i magnitude = _mm256_set1_epi32(0x7fffffff);
    __m256i peak = _mm256_setzero_si256();
    int64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i bits = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + i));
        peak = _mm256_max_epu32(peak, _mm256_and_si256(bits, magnitude));
    }
    alignas(32) uint32_t lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), peak);
    uint32_t largest = 0;
    for (uint32_t lane : lanes)
        largest = std::max(largest, lane);
    for (; i < count; ++i)
        largest = std::max(largest, std::bit_cast<uint32_t>(x[i]) & 0x7fffffffu);
    return std::bit_cast<float>(largest);
}

void DelayLine::prepare(double rate, float maxDelayMs)
{
    sampleRate = rate;
    double samples = std::ceil(static_cast<double>(maxDelayMs) * rate * 0.001) + 8.0;
    if (!(samples >= 16.0)) // also a non-finite request
        samples = 16.0;
    samples = std::min(samples, 1.0e9);
    buffer = SampleBuffer(static_cast<size_t>(samples));
    writeIndex = 0;
    written = size();
    zeroedLazily = false;
}

void DelayLine::writeBlock(const float* x, int32_t count)
{
    const int32_t n = size();
    if (n == 0 || count <= 0)
        return;
    // Only the last n samples stay in the ring.
    if (count > n) {
        writeIndex = static_cast<int32_t>((writeIndex + static_cast<int64_t>(count - n)) % n);
        x += count - n;
        count = n;
    }
    written = count >= n - written ? n : written + count;
    float* b = buffer.data();
    const int32_t first = std::min(count, n - writeIndex);
    std::copy(x, x + first, b + writeIndex);
    std::copy(x + first, x + count, b);
    writeIndex = count - first > 0 ? count - first : writeIndex + first;
    if (writeIndex >= n)
        writeIndex = 0;
}

namespace {

// What the eight-lane reads of one line (or of two written together) need, taken out of
// the line once per call.
struct GatherLine
{
    const float* low;    // lanes 0..3 read this buffer
    const float* high;   // lanes 4..7 this one
    int32_t size;
    int32_t writeIndex;
    int32_t written;
    __m256d perMs;
    __m256d longest;
};

GatherLine gatherLine(const DelayLine& low, const DelayLine& high) noexcept
{
    const int32_t n = low.size();
    return {low.buffer.data(), high.buffer.data(), n, low.writeIndex, low.written,
            _mm256_set1_pd(low.sampleRate * 0.001), _mm256_set1_pd(static_cast<double>(n - 4))};
}

// Eight reads of readCubicMany: the delays lowMs (lanes 0..3) and highMs (4..7). Returns
// the lanes left to the scalar read in `special`: reads across the ring's seam, non-finite
// delays, and reads within a sample of the newest, whose fourth point is extrapolated
// (the last two only when Checked: the caller's delays may be such).
template <bool Checked = true>
[[gnu::always_inline]] inline __m256 readEight(const GatherLine& g, __m128 lowMs, __m128 highMs, int& special) noexcept
{
    auto samples = [&](__m128 ms) {
        return _mm256_min_pd(_mm256_max_pd(_mm256_mul_pd(_mm256_cvtps_pd(ms), g.perMs), _mm256_setzero_pd()),
                             g.longest);
    };
    const cubicgather::Positions at = cubicgather::locate(samples(lowMs), samples(highMs), g.writeIndex, g.size);
    int seam = 0;
    const __m256 y =
        cubicgather::read(g.low, g.high, _mm256_setzero_si256(), at, g.writeIndex, g.written, g.size, seam);
    if constexpr (!Checked) {
        special = seam;
        return y;
    }
    const __m256 ms = _mm256_set_m128(highMs, lowMs);
    const __m256 nonFinite = _mm256_cmp_ps(_mm256_sub_ps(ms, ms), _mm256_setzero_ps(), _CMP_NEQ_UQ);
    const __m256 extrapolated = _mm256_castsi256_ps(
        _mm256_cmpeq_epi32(_mm256_add_epi32(at.slot, _mm256_set1_epi32(2)), _mm256_set1_epi32(g.writeIndex)));
    special = seam | _mm256_movemask_ps(_mm256_or_ps(nonFinite, extrapolated));
    return y;
}

// Eight reads of readCubicMany into out, the lanes readEight leaves to it read one by one.
template <bool Checked = true>
[[gnu::always_inline]] inline void readGroup(const DelayLine& line, const GatherLine& g, const float* delayMs,
                                             float* out) noexcept
{
    const __m256 ms = _mm256_loadu_ps(delayMs);
    int special = 0;
    _mm256_storeu_ps(out, readEight<Checked>(g, _mm256_castps256_ps128(ms), _mm256_extractf128_ps(ms, 1), special));
    for (; special != 0; special &= special - 1) {
        const int j = __builtin_ctz(static_cast<unsigned>(special));
        out[j] = line.readCubic(delayMs[j]);
    }
}

}   // namespace

void DelayLine::readCubicMany(const float* delayMs, float* out, int32_t count) const
{
    int32_t k = 0;
    if (size() > 0) {
        const GatherLine g = gatherLine(*this, *this);
        for (; k + 8 <= count; k += 8)
            readGroup(*this, g, delayMs + k, out + k);
    }
    for (; k < count; ++k)
        out[k] = readCubic(delayMs[k]);
}

void DelayLine::readCubicFourEach(const DelayLine& a, const DelayLine& b, const float* delayMs, float* out)
{
    using namespace lanes;
    const int32_t n = a.size();
    if (n == 0 || b.size() != n || b.writeIndex != a.writeIndex || b.written != a.written ||
        b.sampleRate != a.sampleRate) {
        for (int k = 0; k < 4; ++k) {
            out[k] = a.readCubic(delayMs[k]);
            out[k + 4] = b.readCubic(delayMs[k + 4]);
        }
        return;
    }
    // The positions as locate finds them.
    const double maxD = static_cast<double>(n - 4);
    const F8 ms = load(delayMs);
    D4 dLow = lowHalf(ms) * a.sampleRate * 0.001, dHigh = highHalf(ms) * a.sampleRate * 0.001;
    dLow = dLow < 0.0 ? D4{} : (dLow > maxD ? maxD + D4{} : dLow);
    dHigh = dHigh < 0.0 ? D4{} : (dHigh > maxD ? maxD + D4{} : dHigh);
    const D4 newest = lowDoubles(splatInt(a.writeIndex));
    D4 posLow = newest - 1.0 - dLow, posHigh = newest - 1.0 - dHigh;
    posLow = posLow < 0.0 ? posLow + static_cast<double>(n) : posLow;
    posHigh = posHigh < 0.0 ? posHigh + static_cast<double>(n) : posHigh;
    const I8 slot = truncate(posLow, posHigh);
    const F8 t = joinFloats(posLow - lowDoubles(slot), posHigh - highDoubles(slot));
    // Reads whose four points lie inside the ring and at least two samples back (so that
    // none is extrapolated) go side by side; points not written since the last clear
    // count as 0, as in the single reads.
    const auto twoBack = [](D4 d) { return d >= 2.0; };
    const auto backLow = twoBack(dLow), backHigh = twoBack(dHigh);
    const I8 back = __builtin_convertvector(__builtin_shufflevector(backLow, backHigh, 0, 1, 2, 3, 4, 5, 6, 7), I8);
    const I8 fast = back & finite(ms) & (slot >= 1) & (slot <= n - 3);
    alignas(32) int32_t first[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(first), reinterpret_cast<__m256i>((slot - 1) & fast));
    Points p = loadPoints(a.buffer.data(), b.buffer.data(), first);
    if (a.written < n) {
        const __m256i at = reinterpret_cast<__m256i>(slot);
        const auto written = [&](F8 y, int offset) {
            return reinterpret_cast<F8>(cubicgather::keepWritten(reinterpret_cast<__m256>(y), at, offset, a.writeIndex,
                                                                 a.written, n));
        };
        p = {written(p.ym1, -1), written(p.y0, 0), written(p.y1, 1), written(p.y2, 2)};
    }
    store(out, lanes::cubic(p, t));
    for (int special = ~bits(fast) & 0xFF; special != 0; special &= special - 1) {
        const int k = __builtin_ctz(static_cast<unsigned>(special));
        out[k] = k < 4 ? a.readCubic(delayMs[k]) : b.readCubic(delayMs[k]);
    }
}

void DelayLine::writeAndReadRun(const float* x, const float* delayMs, float blend, int32_t count, float* y)
{
    using namespace lanes;
    const int32_t n = size();
    const bool linear = blend > 0.9999f;
    const bool cubicOnly = !(blend >= 0.0001f);
    int32_t i = 0;
    if (n > 0 && (linear || cubicOnly)) {
        const I8 ahead = I8{1, 2, 3, 4, 5, 6, 7, 8};
        for (; i + 8 <= count; i += 8) {
            // Where each read stands once its own sample is written: the write position
            // and the written count then.
            I8 position = splatInt(writeIndex) + ahead;
            position = position >= n ? position - n : position;
            const I8 writtenThen = splatInt(written) + ahead;
            const F8 ms = load(delayMs + i);
            // Each read's points: inside the ring, no nearer than the newest sample and no
            // farther than the slots this run writes after it (points not written since
            // the last clear are taken as 0 below).
            const CheckedPlaces at = placeChecked(ms, position, n, sampleRate);
            const I8 slot = at.slot;
            const F8 t = at.t;
            const I8 fast = at.fast;
            if (bits(fast) != 0xFF) {
                for (int32_t k = i; k < i + 8; ++k) {
                    write(x[k]);
                    y[k] = read(delayMs[k], blend);
                }
                continue;
            }
            writeEight(x + i);
            alignas(32) int32_t first[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(first), reinterpret_cast<__m256i>(slot - 1));
            Points p = loadPoints(buffer.data(), first);
            if (written < n) {
                // As fetch reads them: a point `writtenThen` or more slots behind its
                // read's newest sample was not written since the last clear. The oldest
                // point (ym1) tells whether any is.
                const I8 writtenNow = writtenThen > n ? splatInt(n) : writtenThen;
                const auto age = [&](int offset) {
                    const I8 a = position - (1 + offset) - slot;
                    return a < 0 ? a + n : a;
                };
                if (bits(writtenNow > age(-1)) != 0xFF) {
                    const auto kept = [&](F8 v, int offset) { return writtenNow > age(offset) ? v : F8{}; };
                    p = {kept(p.ym1, -1), kept(p.y0, 0), kept(p.y1, 1), kept(p.y2, 2)};
                }
            }
            store(y + i, linear ? p.y0 + t * (p.y1 - p.y0) : lanes::cubic(p, t));
        }
    }
    for (; i < count; ++i) {
        write(x[i]);
        y[i] = read(delayMs[i], blend);
    }
}

void DelayLine::readCubicManyPair(const DelayLine& a, const DelayLine& b, const float* delayMsA, const float* delayMsB,
                                  float* outA, float* outB, int32_t count, bool farFromNewest)
{
    const int32_t whole = count & ~7;
    const bool together = a.size() > 0 && b.size() == a.size() && b.writeIndex == a.writeIndex &&
                          b.written == a.written && b.sampleRate == a.sampleRate;
    if (together) {   // the groups of both lines in one loop
        const GatherLine ga = gatherLine(a, a), gb = gatherLine(b, b);
        if (farFromNewest) {
            for (int32_t k = 0; k < whole; k += 8) {
                readGroup<false>(a, ga, delayMsA + k, outA + k);
                readGroup<false>(b, gb, delayMsB + k, outB + k);
            }
        } else {
            for (int32_t k = 0; k < whole; k += 8) {
                readGroup(a, ga, delayMsA + k, outA + k);
                readGroup(b, gb, delayMsB + k, outB + k);
            }
        }
    } else {
        a.readCubicMany(delayMsA, outA, whole);
        b.readCubicMany(delayMsB, outB, whole);
    }
    int32_t k = whole;
    if (count - k == 4 && together) {
        int special = 0;
        alignas(32) float out[8];
        const GatherLine g = gatherLine(a, b);
        const __m128 lowMs = _mm_loadu_ps(delayMsA + k), highMs = _mm_loadu_ps(delayMsB + k);
        _mm256_store_ps(out, farFromNewest ? readEight<false>(g, lowMs, highMs, special)
                                           : readEight(g, lowMs, highMs, special));
        for (; special != 0; special &= special - 1) {
            const int j = __builtin_ctz(static_cast<unsigned>(special));
            out[j] = j < 4 ? a.readCubic(delayMsA[k + j]) : b.readCubic(delayMsB[k + j - 4]);
        }
        for (int j = 0; j < 4; ++j) {
            outA[k + j] = out[j];
            outB[k + j] = out[j + 4];
        }
        return;
    }
    for (; k < count; ++k) {
        outA[k] = a.readCubic(delayMsA[k]);
        outB[k] = b.readCubic(delayMsB[k]);
    }
}

} // namespace radiruzadir::vadorudeda::vst3
