#include "dsp/DelayLine.h"

#include "dsp/CubicGather.h"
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

void DelayLine::readCubicMany(const float* delayMs, float* out, int32_t count) const
{
    const int32_t n = size();
    int32_t k = 0;
    if (n > 0) {
        const __m256d perMs = _mm256_set1_pd(sampleRate * 0.001);
        const __m256d longest = _mm256_set1_pd(static_cast<double>(n - 4));
        const __m256d zero = _mm256_setzero_pd();
        const __m256i newest = _mm256_set1_epi32(writeIndex);
        const __m256i two = _mm256_set1_epi32(2);
        auto samples = [&](__m128 ms) {
            return _mm256_min_pd(_mm256_max_pd(_mm256_mul_pd(_mm256_cvtps_pd(ms), perMs), zero), longest);
        };
        for (; k + 8 <= count; k += 8) {
            const __m256 ms = _mm256_loadu_ps(delayMs + k);
            const cubicgather::Positions at = cubicgather::locate(
                samples(_mm256_castps256_ps128(ms)), samples(_mm256_extractf128_ps(ms, 1)), writeIndex, n);
            int seam = 0;
            _mm256_storeu_ps(out + k, cubicgather::read(buffer.data(), _mm256_setzero_si256(), at, writeIndex,
                                                        written, n, seam));
            // What is left to the scalar read: reads across the ring's seam, non-finite
            // delays, and reads within a sample of the newest, whose fourth point is
            // extrapolated.
            const __m256 nonFinite = _mm256_cmp_ps(_mm256_sub_ps(ms, ms), _mm256_setzero_ps(), _CMP_NEQ_UQ);
            const __m256 extrapolated =
                _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_add_epi32(at.slot, two), newest));
            for (int special = seam | _mm256_movemask_ps(_mm256_or_ps(nonFinite, extrapolated)); special != 0;
                 special &= special - 1) {
                const int j = __builtin_ctz(static_cast<unsigned>(special));
                out[k + j] = readCubic(delayMs[k + j]);
            }
        }
    }
    for (; k < count; ++k)
        out[k] = readCubic(delayMs[k]);
}

void DelayLine::writeAndReadRun(const float* x, const float* delayMs, float blend, int32_t count, float* y)
{
    using namespace lanes;
    const int32_t n = size();
    const bool linear = blend > 0.9999f;
    const bool cubicOnly = !(blend >= 0.0001f);
    int32_t i = 0;
    if (n > 0 && (linear || cubicOnly)) {
        const double maxD = static_cast<double>(n - 4);
        const double farthest = static_cast<double>(n - 12);
        const I8 ahead = I8{1, 2, 3, 4, 5, 6, 7, 8};
        for (; i + 8 <= count; i += 8) {
            // Where each read stands once its own sample is written: the write position
            // and the written count then.
            I8 position = splatInt(writeIndex) + ahead;
            position = position >= n ? position - n : position;
            const I8 writtenThen = splatInt(written) + ahead;
            const F8 ms = load(delayMs + i);
            D4 dLow = lowHalf(ms) * sampleRate * 0.001, dHigh = highHalf(ms) * sampleRate * 0.001;
            dLow = dLow < 0.0 ? D4{} : (dLow > maxD ? maxD + D4{} : dLow);
            dHigh = dHigh < 0.0 ? D4{} : (dHigh > maxD ? maxD + D4{} : dHigh);
            D4 posLow = lowDoubles(position) - 1.0 - dLow, posHigh = highDoubles(position) - 1.0 - dHigh;
            posLow = posLow < 0.0 ? posLow + static_cast<double>(n) : posLow;
            posHigh = posHigh < 0.0 ? posHigh + static_cast<double>(n) : posHigh;
            const I8 slot = truncate(posLow, posHigh);
            const F8 t = joinFloats(posLow - lowDoubles(slot), posHigh - highDoubles(slot));
            // Each read's points: written, inside the ring, no nearer than the newest
            // sample and no farther than the slots this run writes after it.
            const auto inReach = [&](D4 d, D4 writtenWide) {
                return (d >= 2.0) & (d <= farthest) & ((writtenWide == static_cast<double>(n)) | (writtenWide > d + 3.0));
            };
            const D4 writtenLow = lowDoubles(writtenThen > n ? splatInt(n) : writtenThen);
            const D4 writtenHigh = highDoubles(writtenThen > n ? splatInt(n) : writtenThen);
            const auto reachLow = inReach(dLow, writtenLow), reachHigh = inReach(dHigh, writtenHigh);
            const I8 reach = __builtin_convertvector(
                __builtin_shufflevector(reachLow, reachHigh, 0, 1, 2, 3, 4, 5, 6, 7), I8);
            const I8 fast = reach & finite(ms) & (slot >= 1) & (slot <= n - 3);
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
            const Points p = loadPoints(buffer.data(), first);
            store(y + i, linear ? p.y0 + t * (p.y1 - p.y0) : lanes::cubic(p, t));
        }
    }
    for (; i < count; ++i) {
        write(x[i]);
        y[i] = read(delayMs[i], blend);
    }
}

} // namespace radiruzadir::vadorudeda::vst3
