// The moving state of the orbit scope and the laws that advance it, once per refresh
// tick: the activity gate and its ballistics, the globe's spin and the animation phase,
// the smoothed stereo and level values, and the 26 satellites that stand for the voice
// and effect modules, each placed from its module's parameters relative to their
// defaults. What the satellites take from the parameters is read again only after the
// settings changed (settingsChanged); a tick reads only the live values. Plain C++: the
// view reads the controller through a ParamReader and draws.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace radiruzadir::vadorudeda::vst3 {

// A parameter's normalized value (0..1) as the views read it: the fallback when there is
// none or it is not finite.
using ParamReader = std::function<float(std::uint32_t id, float fallback)>;

class OrbitScopeModel
{
public:
    static constexpr int kSatellites = 26;
    static constexpr int kBands = 6;
    // Fixed geometry (pixels of the design, around the view's centre).
    static constexpr float kGlobeRadius = 224.0f;
    static constexpr float kDiscRadius = 120.0f;
    static constexpr float kSatelliteBaseRadius = 156.0f;
    static constexpr float kSatelliteLeastRadius = 152.0f;
    static constexpr float kBandTickRadius = 232.0f;
    static constexpr float kSatelliteVisibleRadius = 148.0f;
    static constexpr float kTetherReach = 150.0f;
    static constexpr float kRibbonStart = 134.0f;

    // The outer limit of markers and satellites for a view of this size:
    // min(halfHeight - 24, halfWidth - 30), never below 0.
    static float maxRadius(float width, float height);
    // value limited to lower..upper where upper may fall below lower in a small view: the
    // upper bound wins then, so that nothing leaves the view.
    static float clampRadius(float value, float lower, float upper);

    // The tick's ballistics (activity gate, activity, phase and spin); true when the globe
    // disc is due to be rendered again (every third tick unless Lo-CPU is on).
    bool advance(const ParamReader& read);
    // One step of the smoothed display values and the satellites towards their targets,
    // for a view whose outer limit is maxR.
    void follow(const ParamReader& read, float maxR);
    // The parameters may have changed: the next follow reads what the satellites take
    // from them again.
    void settingsChanged() { placementsCurrent = false; }

    struct Satellite
    {
        float angle = 0.0f;    // smoothed, radians (0 right, pi / 2 down)
        float radius = 0.0f;   // smoothed, pixels
        float tilt = 0.0f;     // smoothed, -1..1
        float strength = 0.0f;
        float x = 0.0f, y = 0.0f;   // offset from the centre as last placed
    };
    struct Target
    {
        float angle = 0.0f, radius = 0.0f, tilt = 0.0f, strength = 0.0f;
    };
    // Where satellite n wants to be now (placement law; used by follow and the tests).
    Target satelliteTarget(const ParamReader& read, int n, float maxR) const;

    // What satellite n takes from the parameters: its module's deviations from their
    // defaults (the 3D trigger's live level comes on top of them at each tick).
    struct Placement
    {
        float base = 0.0f;
        float pitch = 0.0f, spread = 0.0f, time = 0.0f, level = 0.0f, depth = 0.0f, phase = 0.0f, drift = 0.0f;
        float strength = 0.0f;
        float position = 0.0f;   // the deviation of its side's position
    };
    Placement placementOf(const ParamReader& read, int n) const;
    Target targetOf(const Placement& placement, int n, float maxR) const;

    // State (read by the drawing).
    float spin = 0.0f;       // globe rotation in turns, 0..1
    double phase = 0.0;      // animation phase, grows with activity
    float activity = 0.0f;   // smoothed signal activity, 0..1
    bool gate = false;
    float motionPan = 0.0f, panorama = 0.0f;   // -1..1
    float width = 0.0f, depth = 0.5f;          // 0..1
    float correlation = 1.0f;                  // -1..1
    float wet = 0.0f;                          // 0..1
    std::array<float, kBands> bands{};
    float spatialOn = 1.0f, motionAmount = 0.0f, triggerAmount = 0.0f;
    std::array<Satellite, kSatellites> satellites{};
    bool satellitesPlaced = false;
    std::uint32_t discTick = 0;

private:
    std::array<Placement, kSatellites> placements{};
    bool placementsCurrent = false;
    float triggerOn = 0.0f, sidechainTriggerOn = 0.0f;   // the two trigger switches
};

}   // namespace radiruzadir::vadorudeda::vst3
