#include "SliceVoiceLanes.h"

#include <immintrin.h>

namespace radiruzadir::vadorudeda::vst3 {

namespace {

constexpr double kEdgeFadeSamples = 64.0;   // reads this close to either end of the history fade out
constexpr float kSoundingFloor = 0.00001f;  // a voice counts as sounding above this gain

// The four weights of the cubic reads at `fractions` (four voices' left reads in the low
// half, their right reads in the high half), each in the steps of
// ModuleHistory::cubicWeights, times `gains`: for each voice its left four weights, then
// its right four, one row of `weights` each.
inline void cubicWeights(__m256 fractions, __m256 gains, float (*weights)[8]) noexcept
{
    const __m256 v0 = _mm256_sub_ps(fractions, _mm256_set1_ps(-1.0f));   // t + 1
    const __m256 v1 = fractions;                                         // t
    const __m256 v2 = _mm256_sub_ps(fractions, _mm256_set1_ps(1.0f));    // t - 1
    const __m256 v3 = _mm256_sub_ps(fractions, _mm256_set1_ps(2.0f));    // t - 2
    const __m256 p01 = _mm256_mul_ps(v0, v1);
    const __m256 p23 = _mm256_mul_ps(v2, v3);
    const __m256 w0 = _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(v1, p23), _mm256_set1_ps(-1.0f / 6.0f)), gains);
    const __m256 w1 = _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(v0, p23), _mm256_set1_ps(0.5f)), gains);
    const __m256 w2 = _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(v3, p01), _mm256_set1_ps(-0.5f)), gains);
    const __m256 w3 = _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(v2, p01), _mm256_set1_ps(1.0f / 6.0f)), gains);
    // Within each half, weight by voice into voice by weight.
    const __m256 t0 = _mm256_unpacklo_ps(w0, w1), t1 = _mm256_unpackhi_ps(w0, w1);
    const __m256 t2 = _mm256_unpacklo_ps(w2, w3), t3 = _mm256_unpackhi_ps(w2, w3);
    _mm256_store_ps(weights[0], _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0)));
    _mm256_store_ps(weights[1], _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2)));
    _mm256_store_ps(weights[2], _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0)));
    _mm256_store_ps(weights[3], _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2)));
}

// The slot and the fraction of the read places `d` (delays behind writeAt), wrapped.
inline __m128i placesOf(__m256d d, __m256d writeAt, __m256d size, __m128& fractions) noexcept
{
    const __m256d place = _mm256_sub_pd(writeAt, d);
    const __m256d pos =
        _mm256_add_pd(place, _mm256_and_pd(_mm256_cmp_pd(place, _mm256_setzero_pd(), _CMP_LT_OS), size));
    const __m128i whole = _mm256_cvttpd_epi32(pos);
    fractions = _mm256_cvtpd_ps(_mm256_sub_pd(pos, _mm256_cvtepi32_pd(whole)));
    return whole;
}

// For the slots `whole` (left reads low, right reads high): the slots to prefetch, `ahead`
// on (wrapped), and which reads find their four samples side by side and written
// (ModuleHistory::tapsAt's fast path), a bit per read.
inline std::uint32_t fetchesOf(__m256i whole, __m256i ahead, const SliceVoiceLanes::Shared& shared,
                               std::int32_t* fetchL, std::int32_t* fetchR) noexcept
{
    const __m256i count = _mm256_set1_epi32(shared.slots);
    const __m256i on = _mm256_add_epi32(whole, ahead);
    const __m256i under = _mm256_cmpgt_epi32(_mm256_setzero_si256(), on);
    const __m256i over = _mm256_cmpgt_epi32(on, _mm256_set1_epi32(shared.slots - 1));
    const __m256i wrapped =
        _mm256_sub_epi32(_mm256_add_epi32(on, _mm256_and_si256(under, count)), _mm256_and_si256(over, count));
    _mm_store_si128(reinterpret_cast<__m128i*>(fetchL), _mm256_castsi256_si128(wrapped));
    _mm_store_si128(reinterpret_cast<__m128i*>(fetchR), _mm256_extracti128_si256(wrapped, 1));

    // The first of the four samples, whole - 1, lies within 0 .. size - 4, and all four
    // were written since the last clear (the oldest of them at least three slots back).
    const __m256i first = _mm256_sub_epi32(whole, _mm256_set1_epi32(1));
    const __m256i inside = _mm256_andnot_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), first),
                                               _mm256_cmpgt_epi32(_mm256_set1_epi32(shared.slots - 3), first));
    __m256i filled = _mm256_set1_epi32(-1);
    if (shared.written != shared.slots) {
        const __m256i back = _mm256_sub_epi32(_mm256_set1_epi32(shared.newest), whole);
        const __m256i age =
            _mm256_add_epi32(back, _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), back), count));
        filled = _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(shared.written), age),
                                  _mm256_cmpgt_epi32(age, _mm256_set1_epi32(2)));
    }
    return static_cast<std::uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_and_si256(inside, filled))));
}

// A mask of four 32-bit lanes as four 64-bit lanes, and back.
inline __m256d wide(__m128 mask) noexcept
{
    return _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_castps_si128(mask)));
}
inline __m128 narrow(__m256d mask) noexcept
{
    return _mm256_castps256_ps128(
        _mm256_permutevar8x32_ps(_mm256_castpd_ps(mask), _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
}

}   // namespace

void SliceVoiceLanes::clear(int i) noexcept
{
    phase[i] = 0.0;
    lengthSamples[i] = 64.0;
    baseDelay[i] = 128.0;
    phaseStep[i] = 0.0;
    offsetL[i] = offsetR[i] = 0.0f;
    fadeInScale[i] = fadeOutScale[i] = 1.0f;
    gain[i] = 1.0f;
    gainL[i] = gainR[i] = 1.0f;
    active[i] = 0;
    elapsed[i] = 0;
    startDelay[i] = 0;
    direction[i] = 1;
    row[i] = 0;
}

std::uint32_t SliceVoiceLanes::countElapsed() noexcept
{
    std::uint32_t live = 0;
    for (int h = 0; h < kVoices; h += 8) {
        const __m256i playing = _mm256_load_si256(reinterpret_cast<const __m256i*>(active + h));
        const __m256i count =
            _mm256_add_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(elapsed + h)), playing);
        _mm256_store_si256(reinterpret_cast<__m256i*>(elapsed + h), count);
        const __m256i past = _mm256_and_si256(
            _mm256_cmpgt_epi32(count, _mm256_load_si256(reinterpret_cast<const __m256i*>(startDelay + h))),
            _mm256_cmpgt_epi32(playing, _mm256_setzero_si256()));
        live |= static_cast<std::uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(past))) << h;
    }
    return live;
}

void SliceVoiceLanes::shape(std::uint32_t live, const Shared& shared, Work& work) noexcept
{
    work.reads = work.outside = work.wrapped = work.directL = work.directR = 0;
    work.sounding = 0;
    const __m128 gate = _mm_set1_ps(shared.gate), one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
    const __m128 points = _mm_set1_ps(shared.curvePoints);
    const __m256d lowest = _mm256_set1_pd(2.0), highest = _mm256_set1_pd(shared.last);
    const __m256d writeAt = _mm256_set1_pd(shared.writeIndex), size = _mm256_set1_pd(shared.size);
    for (int i = 0; i < kVoices; i += 4) {
        const auto group = static_cast<int>((live >> i) & 0xFu);
        if (group == 0)
            continue;

        // Gate: the sounding share of the repeat, with soft fades at both ends, read from
        // the curve with linear interpolation.
        const __m256d ph = _mm256_load_pd(phase + i);
        const __m128 phf = _mm256_cvtpd_ps(ph);
        const __m128 inGate = _mm_cmp_ps(phf, gate, _CMP_LT_OS);
        const __m128 e = _mm_min_ps(_mm_mul_ps(_mm_sub_ps(gate, phf), _mm_load_ps(fadeOutScale + i)),
                                    _mm_mul_ps(phf, _mm_load_ps(fadeInScale + i)));
        const __m128 full = _mm_cmp_ps(e, one, _CMP_GE_OS);
        const __m128 fading = _mm_andnot_ps(full, _mm_cmp_ps(e, zero, _CMP_GT_OS));
        const __m128 x = _mm_mul_ps(e, points);
        const __m128i k = _mm_and_si128(_mm_cvttps_epi32(x), _mm_castps_si128(fading));
        const __m128 below = _mm_i32gather_ps(shared.gateCurve, k, 4);
        const __m128 above = _mm_i32gather_ps(shared.gateCurve + 1, k, 4);
        const __m128 curve = _mm_fmadd_ps(_mm_sub_ps(above, below), _mm_sub_ps(x, _mm_cvtepi32_ps(k)), below);
        const __m128 env = _mm_and_ps(inGate, _mm_or_ps(_mm_and_ps(full, one), _mm_and_ps(fading, curve)));

        // Read places, left and right: the slice stays where it was in the recording while
        // time moves.
        const __m256d length = _mm256_load_pd(lengthSamples + i);
        const __m256d forward = _mm256_mul_pd(ph, length);
        const __m128i reverse =
            _mm_cmplt_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(direction + i)), _mm_setzero_si128());
        const __m256d travel =
            _mm256_blendv_pd(forward, _mm256_sub_pd(length, forward), wide(_mm_castsi128_ps(reverse)));
        const __m256d counted = _mm256_cvtepi32_pd(_mm_load_si128(reinterpret_cast<const __m128i*>(elapsed + i)));
        const __m256d base = _mm256_sub_pd(_mm256_add_pd(counted, _mm256_load_pd(baseDelay + i)), travel);
        const __m256d dL = _mm256_add_pd(base, _mm256_cvtps_pd(_mm_load_ps(offsetL + i)));
        const __m256d dR = _mm256_add_pd(base, _mm256_cvtps_pd(_mm_load_ps(offsetR + i)));
        const __m256d out =
            _mm256_or_pd(_mm256_or_pd(_mm256_cmp_pd(dL, lowest, _CMP_LT_OS), _mm256_cmp_pd(dL, highest, _CMP_GT_OS)),
                         _mm256_or_pd(_mm256_cmp_pd(dR, lowest, _CMP_LT_OS), _mm256_cmp_pd(dR, highest, _CMP_GT_OS)));
        const auto outside = static_cast<std::uint32_t>(_mm256_movemask_pd(out)) & static_cast<std::uint32_t>(group);
        const std::uint32_t playing = static_cast<std::uint32_t>(group) & ~outside;

        // Reads within 64 samples of either end of the history fade out smoothly.
        const __m256d edge = _mm256_min_pd(_mm256_sub_pd(highest, _mm256_max_pd(dR, dL)),
                                           _mm256_sub_pd(_mm256_min_pd(dR, dL), lowest));
        const __m128 near = narrow(_mm256_cmp_pd(edge, _mm256_set1_pd(kEdgeFadeSamples), _CMP_LT_OS));
        const __m128 s = _mm256_cvtpd_ps(_mm256_mul_pd(edge, _mm256_set1_pd(1.0 / kEdgeFadeSamples)));
        const __m128 smooth = _mm_mul_ps(_mm_mul_ps(s, s), _mm_fnmadd_ps(s, _mm_set1_ps(2.0f), _mm_set1_ps(3.0f)));
        const __m128 g1 = _mm_blendv_ps(env, _mm_mul_ps(env, smooth), near);
        const auto loud = static_cast<std::uint32_t>(_mm_movemask_ps(_mm_cmp_ps(g1, _mm_set1_ps(kSoundingFloor), _CMP_GT_OS)));
        work.sounding += __builtin_popcount(loud & playing);

        const __m128 g = _mm_mul_ps(g1, _mm_load_ps(gain + i));
        const auto reads = static_cast<std::uint32_t>(_mm_movemask_ps(_mm_cmp_ps(g, zero, _CMP_NEQ_UQ))) & playing;
        if (reads != 0) {
            __m128 fractionsL, fractionsR;
            const __m128i wholeL = placesOf(dL, writeAt, size, fractionsL);
            const __m128i wholeR = placesOf(dR, writeAt, size, fractionsR);
            _mm_store_si128(reinterpret_cast<__m128i*>(work.slotL + i), wholeL);
            _mm_store_si128(reinterpret_cast<__m128i*>(work.slotR + i), wholeR);
            const __m128i ahead = _mm_sign_epi32(_mm_set1_epi32(shared.fetchAhead),
                                                 _mm_load_si128(reinterpret_cast<const __m128i*>(direction + i)));
            const std::uint32_t direct =
                fetchesOf(_mm256_set_m128i(wholeR, wholeL), _mm256_set_m128i(ahead, ahead), shared, work.fetchL + i,
                          work.fetchR + i);
            work.directL |= (direct & 0xFu) << i;
            work.directR |= (direct >> 4) << i;
            cubicWeights(_mm256_set_m128(fractionsR, fractionsL),
                         _mm256_set_m128(_mm_mul_ps(_mm_load_ps(gainR + i), g), _mm_mul_ps(_mm_load_ps(gainL + i), g)),
                         work.weights + i);
        }

        // Progress, for the voices that go on.
        const __m256d on = wide(_mm_castsi128_ps(_mm_cmpgt_epi32(
            _mm_and_si128(_mm_set1_epi32(static_cast<int>(playing)), _mm_setr_epi32(1, 2, 4, 8)), _mm_setzero_si128())));
        const __m256d moved = _mm256_blendv_pd(ph, _mm256_add_pd(ph, _mm256_load_pd(phaseStep + i)), on);
        _mm256_store_pd(phase + i, moved);
        const auto wrapped =
            static_cast<std::uint32_t>(_mm256_movemask_pd(_mm256_cmp_pd(moved, _mm256_set1_pd(1.0), _CMP_GE_OS))) &
            playing;

        work.reads |= reads << i;
        work.outside |= outside << i;
        work.wrapped |= wrapped << i;
    }
}

}   // namespace radiruzadir::vadorudeda::vst3
