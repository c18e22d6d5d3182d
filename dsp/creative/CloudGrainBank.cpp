#include "CloudGrainBank.h"

#include "dsp/FastMath.h"

#include <immintrin.h>

#include <cmath>

namespace radiruzadir::vadorudeda::vst3 {

// Eight slots at a time: kSlots is a multiple of 8 and every array is 32-byte aligned.
static_assert(CloudGrainBank::kSlots % 8 == 0);

void CloudGrainBank::clear() noexcept
{
    for (int k = 0; k < kSlots; ++k) {
        active[k] = 0;
        age[k] = 0.0f;
        phaseStep[k] = 0.0f;
        amplitude[k] = 1.0f;
        shape[k] = 0;
        windowPower[k] = 2.0f;
        attack[k] = 0.15f;
        attackScale[k] = 0.5f / 0.15f;
        releaseStart[k] = 0.65f;
        releaseScale[k] = 1.0f / 0.35f;
        releasePower[k] = 2.0f;
        indexL[k] = indexR[k] = 0;
        fractionL[k] = fractionR[k] = 0.0f;
        speed[k] = 0.0f;
        gainL[k] = gainR[k] = 0.0f;
        row[k] = 0;
        unity[k] = 0;
    }
}

bool CloudGrainBank::idle(int k) const noexcept
{
    const __m256i slots = _mm256_load_si256(reinterpret_cast<const __m256i*>(active + k));
    return _mm256_testz_si256(slots, slots) != 0;
}

int CloudGrainBank::firstFree() const noexcept
{
    for (int k = 0; k < kSlots; ++k)
        if (!active[k])
            return k;
    return -1;
}

void CloudGrainBank::store(int k, const CloudGrain& g, std::int32_t writeIndex, std::int32_t size) noexcept
{
    if (k < 0 || k >= kSlots || size <= 0)
        return;
    const auto place = [&](double delay, std::int32_t& index, float& fraction) {
        double p = static_cast<double>(writeIndex) - delay;
        p -= std::floor(p / size) * size;   // into 0..size
        const double whole = std::floor(p);
        index = static_cast<std::int32_t>(whole);
        fraction = static_cast<float>(p - whole);
        if (index >= size)
            index -= size;
    };
    active[k] = 1;
    age[k] = 0.0f;
    phaseStep[k] = static_cast<float>(1.0 / g.lengthSamples);
    amplitude[k] = g.amplitude;
    shape[k] = g.shape;
    windowPower[k] = g.windowPower;
    attack[k] = g.attack;
    attackScale[k] = 0.5f / g.attack;
    releaseStart[k] = g.releaseStart;
    releaseScale[k] = 1.0f / (1.0f - g.releaseStart);
    releasePower[k] = 1.0f + g.releaseCurve;
    place(g.delayL, indexL[k], fractionL[k]);
    place(g.delayR, indexR[k], fractionR[k]);
    speed[k] = -g.readStep;
    gainL[k] = g.gainL;
    gainR[k] = g.gainR;
    row[k] = g.row;
    unity[k] = g.readStep == 1.0f || g.readStep == -1.0f;
}

// Eight slots at a time. kSlots is a multiple of 8 and every array is 32-byte aligned.
static_assert(CloudGrainBank::kSlots % 8 == 0);

namespace {

// The envelopes of slots k..k+7 at their progress, times their amplitudes; 0 for idle
// slots. Both shapes are one power of one half sine: the sine window
// sin(pi phase)^power; the attack sin(pi phase / (2 attack))^2, the hold 1, and the
// release cos(pi z / 2)^(1 + curve) = sin(pi (1 - z) / 2)^(1 + curve) with z running
// 0..1 across it.
inline __m256 envelopes(const CloudGrainBank& b, int k) noexcept
{
    const __m256 one = _mm256_set1_ps(1.0f), half = _mm256_set1_ps(0.5f), two = _mm256_set1_ps(2.0f);
    const __m256i zero = _mm256_setzero_si256();
    const __m256 phase = _mm256_mul_ps(_mm256_load_ps(b.age + k), _mm256_load_ps(b.phaseStep + k));
    __m256 x = _mm256_min_ps(phase, one);
    __m256 power = _mm256_load_ps(b.windowPower + k);
    const __m256i shapes = _mm256_load_si256(reinterpret_cast<const __m256i*>(b.shape + k));
    if (!_mm256_testz_si256(shapes, shapes)) {   // some attack/hold/release grains
        const __m256 start = _mm256_load_ps(b.releaseStart + k);
        const __m256 z = _mm256_min_ps(_mm256_mul_ps(_mm256_sub_ps(phase, start), _mm256_load_ps(b.releaseScale + k)), one);
        const __m256 inAttack = _mm256_cmp_ps(phase, _mm256_load_ps(b.attack + k), _CMP_LT_OQ);
        const __m256 inHold = _mm256_cmp_ps(phase, start, _CMP_LE_OQ);
        __m256 y = _mm256_fnmadd_ps(half, z, half);
        __m256 p = _mm256_load_ps(b.releasePower + k);
        y = _mm256_blendv_ps(y, half, inHold);
        p = _mm256_blendv_ps(p, one, inHold);
        y = _mm256_blendv_ps(y, _mm256_mul_ps(phase, _mm256_load_ps(b.attackScale + k)), inAttack);
        p = _mm256_blendv_ps(p, two, inAttack);
        const __m256 window = _mm256_castsi256_ps(_mm256_cmpeq_epi32(shapes, zero));
        x = _mm256_blendv_ps(y, x, window);
        power = _mm256_blendv_ps(p, power, window);
    }
    const __m256 envelope = _mm256_mul_ps(powUnit(sinPi(x), power), _mm256_load_ps(b.amplitude + k));
    const __m256 playing = _mm256_castsi256_ps(
        _mm256_cmpgt_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(b.active + k)), zero));
    return _mm256_and_ps(envelope, playing);
}

// The four tap weights of slots k..k+7 at fractions t, each slot's four in a row in
// `out` (32 values from out + 4 k): the cubic through four samples (the read of
// ModuleHistory::cubicAt), moved toward the linear read by `linear` (per slot) when
// `blending`, times `scale`.
inline void tapWeights(__m256 t, bool blending, __m256 linear, __m256 scale, float* out) noexcept
{
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 tp1 = _mm256_add_ps(t, one), tm1 = _mm256_sub_ps(t, one), tm2 = _mm256_sub_ps(tm1, one);
    const __m256 ttm1 = _mm256_mul_ps(t, tm1);
    const __m256 tp1tm2 = _mm256_mul_ps(tp1, tm2);
    __m256 w0 = _mm256_mul_ps(_mm256_mul_ps(ttm1, tm2), _mm256_set1_ps(-1.0f / 6.0f));
    __m256 w1 = _mm256_mul_ps(_mm256_mul_ps(tp1tm2, tm1), _mm256_set1_ps(0.5f));
    __m256 w2 = _mm256_mul_ps(_mm256_mul_ps(tp1tm2, t), _mm256_set1_ps(-0.5f));
    __m256 w3 = _mm256_mul_ps(_mm256_mul_ps(tp1, ttm1), _mm256_set1_ps(1.0f / 6.0f));
    if (blending) {   // toward the linear weights 0, 1 - t, t, 0
        const __m256 keep = _mm256_sub_ps(one, linear);
        w0 = _mm256_mul_ps(w0, keep);
        w1 = _mm256_fmadd_ps(w1, keep, _mm256_mul_ps(_mm256_sub_ps(one, t), linear));
        w2 = _mm256_fmadd_ps(w2, keep, _mm256_mul_ps(t, linear));
        w3 = _mm256_mul_ps(w3, keep);
    }
    w0 = _mm256_mul_ps(w0, scale);
    w1 = _mm256_mul_ps(w1, scale);
    w2 = _mm256_mul_ps(w2, scale);
    w3 = _mm256_mul_ps(w3, scale);
    // Transposed: four weights per slot.
    const __m256 a = _mm256_unpacklo_ps(w0, w1), b = _mm256_unpackhi_ps(w0, w1);
    const __m256 c = _mm256_unpacklo_ps(w2, w3), d = _mm256_unpackhi_ps(w2, w3);
    const __m256 s0 = _mm256_shuffle_ps(a, c, 0x44), s1 = _mm256_shuffle_ps(a, c, 0xEE);   // slots 0|4, 1|5
    const __m256 s2 = _mm256_shuffle_ps(b, d, 0x44), s3 = _mm256_shuffle_ps(b, d, 0xEE);   // slots 2|6, 3|7
    _mm256_store_ps(out, _mm256_permute2f128_ps(s0, s1, 0x20));
    _mm256_store_ps(out + 8, _mm256_permute2f128_ps(s2, s3, 0x20));
    _mm256_store_ps(out + 16, _mm256_permute2f128_ps(s0, s1, 0x31));
    _mm256_store_ps(out + 24, _mm256_permute2f128_ps(s2, s3, 0x31));
}

}   // namespace

namespace {

// Index plus fraction moved by `speed` slots, carried and wrapped around a ring of
// `size` slots.
inline void moveAlong(std::int32_t* index, float* fraction, __m256 speed, __m256i size) noexcept
{
    const __m256 f = _mm256_add_ps(_mm256_load_ps(fraction), speed);
    const __m256 carry = _mm256_floor_ps(f);
    _mm256_store_ps(fraction, _mm256_sub_ps(f, carry));
    __m256i i = _mm256_add_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(index)), _mm256_cvttps_epi32(carry));
    const __m256i zero = _mm256_setzero_si256();
    i = _mm256_add_epi32(i, _mm256_and_si256(_mm256_cmpgt_epi32(zero, i), size));
    i = _mm256_sub_epi32(i, _mm256_andnot_si256(_mm256_cmpgt_epi32(size, i), size));
    _mm256_store_si256(reinterpret_cast<__m256i*>(index), i);
}

// Whether a read at index plus fraction lies outside 2 .. size - 3 slots behind the next
// write, tested exactly on the whole slots: the delay is (whole slots behind) - fraction.
inline __m256i outsideHistory(const std::int32_t* index, const float* fraction, __m256i nextWrite, __m256i size) noexcept
{
    const __m256i zero = _mm256_setzero_si256();
    __m256i behind = _mm256_sub_epi32(nextWrite, _mm256_load_si256(reinterpret_cast<const __m256i*>(index)));
    behind = _mm256_add_epi32(behind, _mm256_and_si256(_mm256_cmpgt_epi32(zero, behind), size));
    const __m256i two = _mm256_set1_epi32(2);
    const __m256i tooNew = _mm256_or_si256(
        _mm256_cmpgt_epi32(two, behind),
        _mm256_and_si256(_mm256_cmpeq_epi32(behind, two),
                         _mm256_castps_si256(_mm256_cmp_ps(_mm256_load_ps(fraction), _mm256_setzero_ps(), _CMP_GT_OQ))));
    const __m256i tooOld = _mm256_cmpgt_epi32(behind, _mm256_sub_epi32(size, _mm256_set1_epi32(3)));
    return _mm256_or_si256(tooNew, tooOld);
}

// Whether all four samples around index (index - 1 .. index + 2) were written since the
// history was last cleared: the oldest, index - 1, is younger than `written`, the newest,
// three younger, not in the future.
inline __m256i allWritten(__m256i index, __m256i writeIndex, __m256i written, __m256i size) noexcept
{
    __m256i oldest = _mm256_sub_epi32(writeIndex, index);   // the age of index - 1
    oldest = _mm256_add_epi32(oldest, _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), oldest), size));
    return _mm256_and_si256(_mm256_cmpgt_epi32(written, oldest), _mm256_cmpgt_epi32(oldest, _mm256_set1_epi32(2)));
}

}   // namespace

void CloudGrainBank::prepareReads(float linearBlend, const ModuleHistory& history, Reads& reads) const noexcept
{
    const std::int32_t size = history.size;
    const bool full = history.written == size;
    const __m256i writeIndex = _mm256_set1_epi32(history.writeIndex), written = _mm256_set1_epi32(history.written);
    const __m256i zero = _mm256_setzero_si256(), ringSize = _mm256_set1_epi32(size);
    const __m256i beforeEnd = _mm256_set1_epi32(size - 2);
    const __m256 blend = _mm256_set1_ps(linearBlend);
    const bool blending = linearBlend > 0.0f;
    __m256 sum = _mm256_setzero_ps();
    std::uint64_t playing = 0, careful = 0;
    // The envelopes first, in a loop of their own: their long chains of dependent steps
    // then overlap from group to group.
    __m256 envelope[kSlots / 8];
    for (int k = 0; k < kSlots; k += 8)
        envelope[k / 8] = idle(k) ? _mm256_setzero_ps() : envelopes(*this, k);
    for (int k = 0; k < kSlots; k += 8) {
        if (idle(k))
            continue;
        const __m256i slots = _mm256_load_si256(reinterpret_cast<const __m256i*>(active + k));
        playing |= static_cast<std::uint64_t>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(slots, zero)))) << k;
        const __m256 w = envelope[k / 8];
        sum = _mm256_add_ps(sum, w);
        const __m256 atUnity =
            _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(unity + k)), zero));
        const __m256 linear = _mm256_and_ps(blend, atUnity);
        tapWeights(_mm256_load_ps(fractionL + k), blending, linear, _mm256_mul_ps(w, _mm256_load_ps(gainL + k)),
                   reads.weightsL + 4 * k);
        tapWeights(_mm256_load_ps(fractionR + k), blending, linear, _mm256_mul_ps(w, _mm256_load_ps(gainR + k)),
                   reads.weightsR + 4 * k);
        // Reads whose four samples (index - 1 .. index + 2) cross the ring's end or, after a
        // clear, reach beyond what was written.
        const __m256i iL = _mm256_load_si256(reinterpret_cast<const __m256i*>(indexL + k));
        const __m256i iR = _mm256_load_si256(reinterpret_cast<const __m256i*>(indexR + k));
        __m256i plain = _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(iL, zero), _mm256_cmpgt_epi32(beforeEnd, iL)),
                                         _mm256_and_si256(_mm256_cmpgt_epi32(iR, zero), _mm256_cmpgt_epi32(beforeEnd, iR)));
        if (!full)
            plain = _mm256_and_si256(plain, _mm256_and_si256(allWritten(iL, writeIndex, written, ringSize),
                                                             allWritten(iR, writeIndex, written, ringSize)));
        careful |= static_cast<std::uint64_t>(~_mm256_movemask_ps(_mm256_castsi256_ps(plain)) & 0xFF) << k;
    }
    const __m128 half = _mm_add_ps(_mm256_castps256_ps128(sum), _mm256_extractf128_ps(sum, 1));
    const __m128 pair = _mm_add_ps(half, _mm_movehl_ps(half, half));
    reads.envelopeSum = _mm_cvtss_f32(_mm_add_ss(pair, _mm_shuffle_ps(pair, pair, 1)));
    reads.playing = playing;
    reads.careful = careful;
}

std::int32_t CloudGrainBank::advance(const ModuleHistory& history, bool frozen) noexcept
{
    const std::int32_t size = history.size;
    std::int32_t nextWriteIndex = history.writeIndex;   // where the history writes next sample
    if (!frozen && ++nextWriteIndex >= size)
        nextWriteIndex = 0;
    const __m256i zero = _mm256_setzero_si256(), ringSize = _mm256_set1_epi32(size);
    const __m256i next = _mm256_set1_epi32(nextWriteIndex);
    const __m256 one = _mm256_set1_ps(1.0f);
    std::int32_t still = 0;
    for (int k = 0; k < kSlots; k += 8) {
        if (idle(k))
            continue;
        const __m256 played = _mm256_add_ps(_mm256_load_ps(age + k), one);
        _mm256_store_ps(age + k, played);
        const __m256 v = _mm256_load_ps(speed + k);
        moveAlong(indexL + k, fractionL + k, v, ringSize);
        moveAlong(indexR + k, fractionR + k, v, ringSize);
        const __m256i done = _mm256_castps_si256(
            _mm256_cmp_ps(_mm256_mul_ps(played, _mm256_load_ps(phaseStep + k)), one, _CMP_GE_OQ));
        const __m256i ended = _mm256_or_si256(done, _mm256_or_si256(outsideHistory(indexL + k, fractionL + k, next, ringSize),
                                                                    outsideHistory(indexR + k, fractionR + k, next, ringSize)));
        __m256i* slots = reinterpret_cast<__m256i*>(active + k);
        const __m256i remaining = _mm256_andnot_si256(ended, _mm256_load_si256(slots));
        _mm256_store_si256(slots, remaining);
        still += __builtin_popcount(
            static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(remaining, zero)))));
    }
    return still;
}

}   // namespace radiruzadir::vadorudeda::vst3
