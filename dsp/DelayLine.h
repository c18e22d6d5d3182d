#pragma once
// Float ring buffer with fractional reads in milliseconds (linear, 4-point cubic or a
// blend of the two). It tracks how many of its most recent slots were written since the
// last clear, so clearing costs nothing and old contents are never heard: a slot not
// written since then reads as 0.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include "dsp/SampleBuffer.h"

namespace radiruzadir::vadorudeda::vst3 {

// The largest magnitude of count samples; a non-finite sample counts as larger than any.
float peakMagnitude(const float* x, int64_t count);
// The larger magnitude of two such peaks, in the same order.
inline float largerPeak(float a, float b)
{
    const auto magnitude = [](float x) { return __builtin_bit_cast(uint32_t, x) & 0x7fffffffu; };
    return magnitude(a) >= magnitude(b) ? a : b;
}

struct DelayLine
{
    double sampleRate = 48000.0;
    SampleBuffer buffer;       // sized once in prepare
    int32_t writeIndex = 0;    // slot of the next sample
    int32_t written = 0;       // how many of the most recent slots hold samples written since the last clear
    // The slots not written since zeroLazily read as zeros through the arithmetic of the
    // written ones (see zeroLazily); after clear or invalidate the taps of DelayTap read
    // them through read() instead.
    bool zeroedLazily = false;

    // Allocates max(16, ceil(maxDelayMs x sampleRate / 1000) + 8) zeros, all counted as written.
    void prepare(double sampleRate, float maxDelayMs);
    // Nothing counts as written any more; the write position restarts at 0.
    void clear()
    {
        writeIndex = 0;
        written = 0;
        zeroedLazily = false;
    }
    // Nothing counts as written any more; the write position stays.
    void invalidate()
    {
        written = 0;
        zeroedLazily = false;
    }
    // Every read gives from now on, to the bit, what it would give had every slot been
    // written with 0, without a slot being written (which would cost a pass over the
    // whole line and make all of its memory resident): nothing counts as written any
    // more, the write position stays, and every read, DelayTap's included, takes the
    // slots not written since as zeros in the arithmetic it uses for written ones.
    void zeroLazily()
    {
        written = 0;
        zeroedLazily = true;
    }

    int32_t size() const { return static_cast<int32_t>(buffer.size()); }

    // Stores x unchanged (callers pass finite values); ignored before prepare.
    void write(float x)
    {
        const int32_t n = size();
        if (n == 0)
            return;
        buffer[static_cast<size_t>(writeIndex)] = x;
        if (written < n)
            ++written;
        if (++writeIndex >= n)
            writeIndex = 0;
    }

    // count writes of 0 at once: the slots they would fill are zeroed, the write position
    // and the count of written slots move on as those writes move them.
    void writeSilence(int32_t count)
    {
        const int32_t n = size();
        if (n == 0 || count <= 0)
            return;
        float* b = buffer.data();
        if (count >= n) {
            std::fill(b, b + n, 0.0f);
            written = n;
            writeIndex = static_cast<int32_t>((static_cast<int64_t>(writeIndex) + count) % n);
            return;
        }
        const int32_t first = std::min(count, n - writeIndex);
        std::fill(b + writeIndex, b + writeIndex + first, 0.0f);
        std::fill(b, b + (count - first), 0.0f);
        written = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(written) + count, n));
        writeIndex = writeIndex + count >= n ? writeIndex + count - n : writeIndex + count;
    }

    // write of x[0], ..., x[count - 1] in turn, copied a stretch at a time.
    void writeBlock(const float* x, int32_t count);
    // writeBlock of eight samples; inline where they fit before the end of the ring.
    void writeEight(const float* x)
    {
        const int32_t n = size();
        if (writeIndex + 8 >= n) {
            writeBlock(x, 8);
            return;
        }
        __builtin_memcpy(buffer.data() + writeIndex, x, 8 * sizeof(float));
        writeIndex += 8;
        written = written >= n - 8 ? n : written + 8;
    }

    // x into a and y into b: two lines that are prepared, cleared and written together,
    // so that they share one write position and count.
    static void writePair(DelayLine& a, DelayLine& b, float x, float y)
    {
        const int32_t n = a.size();
        if (n == 0)
            return;
        const int32_t w = a.writeIndex;
        a.buffer[static_cast<size_t>(w)] = x;
        b.buffer[static_cast<size_t>(w)] = y;
        const int32_t count = a.written < n ? a.written + 1 : n;
        const int32_t next = w + 1 < n ? w + 1 : 0;
        a.written = b.written = count;
        a.writeIndex = b.writeIndex = next;
    }

    // Each read returns 0 before prepare or for a non-finite delay; delays are clamped
    // to 0 .. size - 4 samples.
    float readLinear(float delayMs) const
    {
        Taps taps;
        if (!locate(delayMs, taps))
            return 0.0f;
        return linearAt(taps);
    }

    float readCubic(float delayMs) const
    {
        Taps taps;
        if (!locate(delayMs, taps))
            return 0.0f;
        const Four y = fetchFour(taps);
        return cubic(y, taps.t);
    }

    // cubic + (linear - cubic) x blend, both from the same four samples.
    float readBlend(float delayMs, float blend) const
    {
        Taps taps;
        if (!locate(delayMs, taps))
            return 0.0f;
        const Four y = fetchFour(taps);
        const float c = cubic(y, taps.t);
        const float l = y.y0 + taps.t * (y.y1 - y.y0);
        return c + (l - c) * blend;
    }

    // readCubic of `count` delays into out: the same reads, eight at a time (for stages
    // that read one line at many places per sample).
    void readCubicMany(const float* delayMs, float* out, int32_t count) const;
    // readCubicMany of two lines prepared, cleared and written together (a stereo pair),
    // `count` reads of each; four reads of each left over after the groups of eight are
    // taken together as one group of eight. farFromNewest: the caller's delays are all
    // finite and at least two samples long, so that no read's lanes need testing for them.
    static void readCubicManyPair(const DelayLine& a, const DelayLine& b, const float* delayMsA,
                                  const float* delayMsB, float* outA, float* outB, int32_t count,
                                  bool farFromNewest = false);

    // readCubic of four delays on each of two lines, a (delayMs[0..3] into out[0..3]) and
    // b (delayMs[4..7] into out[4..7]), the eight side by side: the same reads to the bit.
    // Lines that are not prepared, cleared and written together, and reads that cross the
    // ring's seam, lie within two samples of the newest or are not finite, are read one
    // by one.
    static void readCubicFourEach(const DelayLine& a, const DelayLine& b, const float* delayMs, float* out);

    // write(x[i]) followed by y[i] = read(delayMs[i], blend), for i from 0 to count - 1:
    // the same samples and reads. Eight samples whose reads all take written slots away
    // from the ring's seam, at least two samples and at most the length less twelve
    // back, are written together and read side by side (for a delay that moves every
    // sample, read every sample).
    void writeAndReadRun(const float* x, const float* delayMs, float blend, int32_t count, float* y);

    // blend > 0.9999: linear; blend < 0.0001 (or NaN): cubic; else the blended read.
    float read(float delayMs, float blend) const
    {
        if (blend > 0.9999f)
            return readLinear(delayMs);
        if (!(blend >= 0.0001f))
            return readCubic(delayMs);
        return readBlend(delayMs, blend);
    }

    // read(delay, blend) with the delay given in samples (single precision, for short
    // lines whose delays change every sample).
    float readSamples(float delaySamples, float blend) const
    {
        Taps taps;
        if (!locateSamples(delaySamples, taps))
            return 0.0f;
        return readAt(taps, blend);
    }

    // readSamples of two lines at once (a stereo pair). Lines that were prepared,
    // cleared and written together share one position computation; others are read one
    // by one. Either way each result is that line's own read.
    static void readPairSamples(const DelayLine& a, const DelayLine& b, float delaySamples, float blend, float& ya,
                                float& yb)
    {
        if (a.size() != b.size() || a.writeIndex != b.writeIndex || a.written != b.written) {
            ya = a.readSamples(delaySamples, blend);
            yb = b.readSamples(delaySamples, blend);
            return;
        }
        Taps taps;
        if (!a.locateSamples(delaySamples, taps)) {
            ya = yb = 0.0f;
            return;
        }
        ya = a.readAt(taps, blend);
        yb = b.readAt(taps, blend);
    }

private:
    struct Taps
    {
        int32_t im1, i0, i1, i2;
        float t;
        bool direct; // the whole neighbourhood is known to be written
    };
    struct Four
    {
        float ym1, y0, y1, y2;
    };

    bool locate(float delayMs, Taps& taps) const
    {
        const int32_t n = size();
        if (n == 0 || !std::isfinite(delayMs))
            return false;
        double d = static_cast<double>(delayMs) * sampleRate * 0.001;
        const double maxD = static_cast<double>(n - 4);
        d = d < 0.0 ? 0.0 : (d > maxD ? maxD : d);
        double pos = static_cast<double>(writeIndex) - 1.0 - d;
        if (pos < 0.0)
            pos += n;
        else if (pos >= n)
            pos -= n;
        setTaps(pos, d, taps);
        return true;
    }

    // locate for a delay in samples, in single precision.
    bool locateSamples(float d, Taps& taps) const
    {
        const int32_t n = size();
        if (n == 0 || !std::isfinite(d))
            return false;
        const float maxD = static_cast<float>(n - 4);
        d = d < 0.0f ? 0.0f : (d > maxD ? maxD : d);
        float pos = static_cast<float>(writeIndex - 1) - d;
        if (pos < 0.0f)
            pos += static_cast<float>(n);
        setTaps(pos, d, taps);
        return true;
    }

    // The four neighbours of a position 0 <= pos <= size, d samples back.
    template <typename Real>
    void setTaps(Real pos, Real d, Taps& taps) const
    {
        const int32_t n = size();
        int32_t i = static_cast<int32_t>(pos);
        taps.t = static_cast<float>(pos - static_cast<Real>(i));
        if (i >= n) // pos rounded up onto n
            i -= n;
        taps.i0 = i;
        taps.im1 = i == 0 ? n - 1 : i - 1;
        taps.i1 = i + 1 >= n ? i + 1 - n : i + 1;
        taps.i2 = i + 2 >= n ? i + 2 - n : i + 2;
        taps.direct = written == n || (d >= Real(2) && static_cast<Real>(written) > d + Real(3));
    }

    // The read of the given mode at located taps (see read).
    float readAt(const Taps& taps, float blend) const
    {
        if (blend > 0.9999f)
            return linearAt(taps);
        const Four y = fetchFour(taps);
        const float c = cubic(y, taps.t);
        if (!(blend >= 0.0001f))
            return c;
        const float l = y.y0 + taps.t * (y.y1 - y.y0);
        return c + (l - c) * blend;
    }

    float linearAt(const Taps& taps) const
    {
        const float y0 = fetch(taps.i0, taps.direct);
        const float y1 = fetch(taps.i1, taps.direct);
        return y0 + taps.t * (y1 - y0);
    }

    float fetch(int32_t j, bool direct) const
    {
        if (!direct) {
            const int32_t age = j < writeIndex ? writeIndex - 1 - j : writeIndex + size() - 1 - j;
            if (age >= written)
                return 0.0f;
        }
        return buffer[static_cast<size_t>(j)];
    }

    Four fetchFour(const Taps& taps) const
    {
        const float ym1 = fetch(taps.im1, taps.direct);
        const float y0 = fetch(taps.i0, taps.direct);
        const float y1 = fetch(taps.i1, taps.direct);
        // Below one sample of delay the fourth point would be the slot about to be
        // written, i.e. the oldest sample in the line. The quadratic continuation of the
        // three newest samples stands in for it.
        const float y2 = taps.i2 == writeIndex ? 3.0f * (y1 - y0) + ym1 : fetch(taps.i2, taps.direct);
        return {ym1, y0, y1, y2};
    }

    // 4-point Catmull-Rom.
    static float cubic(const Four& y, float t)
    {
        const float c3 = 1.5f * y.y0 - 0.5f * y.ym1 - 1.5f * y.y1 + 0.5f * y.y2;
        const float c2 = y.ym1 - 2.5f * y.y0 + 2.0f * y.y1 - 0.5f * y.y2;
        const float c1 = 0.5f * y.y1 - 0.5f * y.ym1;
        return ((c3 * t + c2) * t + c1) * t + y.y0;
    }
};

} // namespace radiruzadir::vadorudeda::vst3
