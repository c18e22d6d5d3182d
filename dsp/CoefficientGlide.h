#pragma once
// A section's coefficients moving to a new design over a glide instead of at once. A
// design replaced at once while a signal passes leaves the section's state weighted by
// the old coefficients: a click that grows with how far the design moved.
//
// A point moves on a straight line from where the coefficients are to the new design, at
// an even pace over the glide's length, and the coefficients follow it through a one-pole
// smoother (a quarter of the length), so that they never start, turn or stop with a jerk:
// on the line alone, the start and the end, and every new design of a sweep (one per host
// block), changed their pace at once, which is heard. A new design meanwhile sets the
// point off from where it is. The coefficients always lie between designs the section
// had or aims at, so the section stays stable (the stable denominators a1, a2 form a
// triangle, which holds every point between two of its points). The glide ends once the
// coefficients are within a few parts in ten million of the design, and takes it exactly.

#include "dsp/Biquad.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace radiruzadir::vadorudeda::vst3 {

struct CoefficientGlide
{
    // The line's start and end, the point on it and how far it has gone.
    float from[5] = {};
    float to[5] = {};
    float point[5] = {};
    double current[5] = {};    // the smoothed coefficients, kept finer than the section's
    std::int32_t done = 0;
    std::int32_t length = 0;   // 0: at rest
    float perSample = 0.0f;    // 1 / length
    double follow = 0.0;       // the smoother's step
    double tolerance = 0.0;    // how far from the design the coefficients take it

    // The smoother's time constant as a share of the glide's length, and how close the
    // coefficients come to the design (relative to its largest) before they take it.
    static constexpr float kFollowShare = 0.25f;
    static constexpr float kSettled = 3e-7f;

    bool running() const noexcept { return length != 0; }

    // Moves `section`'s coefficients from where they are to `design`'s over about
    // `samples` samples (at once for fewer than one); its state stays.
    void start(Biquad& section, const Biquad& design, int samples) noexcept
    {
        const float target[5] = {design.b0, design.b1, design.b2, design.a1, design.a2};
        if (samples < 1) {
            finish(section, target);
            return;
        }
        for (int i = 0; i < 5; ++i) {
            if (!running())
                current[i] = coefficient(section, i);
            from[i] = running() ? point[i] : coefficient(section, i);
            point[i] = from[i];
            to[i] = target[i];
        }
        done = 0;
        length = samples;
        perSample = 1.0f / static_cast<float>(samples);
        follow = 1.0 - std::exp(-1.0 / (kFollowShare * samples));
        float largest = 1.0f;
        for (const float c : to)
            largest = std::max(largest, std::fabs(c));
        tolerance = kSettled * largest;
    }

    // Moves `section` to `design` over `samples` (see start), unless it is at that
    // design or on its way there already.
    void moveTo(Biquad& section, const Biquad& design, int samples) noexcept
    {
        const bool there = running() ? (to[0] == design.b0 && to[1] == design.b1 && to[2] == design.b2 &&
                                        to[3] == design.a1 && to[4] == design.a2)
                                     : (section.b0 == design.b0 && section.b1 == design.b1 &&
                                        section.b2 == design.b2 && section.a1 == design.a1 &&
                                        section.a2 == design.a2);
        if (!there)
            start(section, design, samples);
    }

    // One sample on: `section` takes the next sample's coefficients.
    void step(Biquad& section) noexcept
    {
        if (done < length) {
            ++done;
            const float t = static_cast<float>(done) * perSample;
            for (int i = 0; i < 5; ++i)
                point[i] = done == length ? to[i] : from[i] + (to[i] - from[i]) * t;
        }
        double off = 0.0;
        for (int i = 0; i < 5; ++i) {
            current[i] += (point[i] - current[i]) * follow;
            off = std::max(off, std::fabs(to[i] - current[i]));
        }
        if (done == length && off <= tolerance) {
            finish(section, to);
            return;
        }
        section.b0 = static_cast<float>(current[0]);
        section.b1 = static_cast<float>(current[1]);
        section.b2 = static_cast<float>(current[2]);
        section.a1 = static_cast<float>(current[3]);
        section.a2 = static_cast<float>(current[4]);
    }

    // At once at the design aimed at.
    void stop(Biquad& section) noexcept
    {
        if (running())
            finish(section, to);
    }

private:
    static float coefficient(const Biquad& s, int i) noexcept
    {
        const float c[5] = {s.b0, s.b1, s.b2, s.a1, s.a2};
        return c[i];
    }

    void finish(Biquad& section, const float (&c)[5]) noexcept
    {
        section.b0 = c[0];
        section.b1 = c[1];
        section.b2 = c[2];
        section.a1 = c[3];
        section.a2 = c[4];
        done = 0;
        length = 0;
    }
};

} // namespace radiruzadir::vadorudeda::vst3
