// The Easy layer of the edit controller: what follows a user's edit (interlocks,
// momentary buttons, macro moves), the five Easy macros, the randomisers, Auto Generate,
// and the one guarded write through which every value they produce reaches the host.
// Plain C++: the controller lends it parameter values, the host's edit gesture and its
// random draw through EasyLayerHost.
#pragma once

#include "core/ParamGroups.h"
#include "core/ParamIds.h"
#include "core/ParamTable.h"
#include "core/ScopedFlag.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace radiruzadir::vadorudeda::vst3 {

// What the Easy layer needs of its controller.
class EasyLayerHost
{
public:
    // Normalized value of a host parameter.
    virtual double paramValue(std::uint32_t id) = 0;
    // One generated value as a complete edit gesture with the host (begin, set, perform,
    // end) that does not pass through the controller's own edit hooks.
    virtual void writeWithGesture(std::uint32_t id, double normalized) = 0;
    // Sets a value and tells the host inside the user's gesture that is already open on
    // this parameter, without a gesture of its own: a momentary button back to 0, a
    // refused edit undone.
    virtual void writeInOpenGesture(std::uint32_t id, double normalized) = 0;
    // The controller's random draw in 0..1 (1 excluded).
    virtual double nextRandom() noexcept = 0;

protected:
    ~EasyLayerHost() = default;
};

// Parameter sets the guarded write and the randomisers single out.
bool isFilterCutParam(std::uint32_t id) noexcept;
bool isVoicesParam(std::uint32_t id) noexcept;
// Toggles that act when edited to on and are written back to 0.
bool isMomentaryButton(std::uint32_t id) noexcept;
// Pitch-like values ("Pitch", "Detune", "Fine" in the title) that the randomisers' amount
// and Auto Generate's blend leave where they were drawn.
bool hasPitchTitle(std::uint32_t id) noexcept;

class EasyLayer
{
public:
    explicit EasyLayer(EasyLayerHost& host) noexcept : host_(host) {}

    // Runs after a user's edit has been passed on to the host (the controller's
    // performEdit): macro moves, interlocks and momentary buttons.
    void afterUserEdit(std::uint32_t id, double value);

    // The guarded write of one generated normalized value: module switches, locks,
    // protected sets and safe ranges, then a complete gesture with the host.
    void applyGeneratedValue(std::uint32_t id, double normalized);

    // Rereads the five macro values (after registration or a loaded state).
    void refreshMacroCache();
    // After a loaded state, on whichever thread loaded it: notes the macro values and
    // whether the spatial switches are remembered, as loaded. The editing thread takes
    // them over before its next edit or generated write, so that a state loaded on a
    // worker thread never writes into an edit in progress on the UI thread.
    void stateLoaded();

private:
    enum class Mode { Normal, MicroBlast, DeadSpace };

    // How one drawn value of a randomiser table is formed from a draw u.
    enum class Draw {
        Scaled,      // normalized b + a u
        Plain,       // plain a + u (b - a)
        Time,        // a syncable time at normalized b + a u, kept a time (or a new step when synced)
        PlainTime,   // the same for a plain time a + u (b - a) in ms
        Flag,        // 1 when u > a, else 0
        Steps,       // plain floor(a u) + b
    };
    struct DrawSpec
    {
        std::uint32_t id;
        Draw kind;
        double a;
        double b;
    };

    // Takes over what the last loaded state noted, if it has not been yet (EasyLayer.cpp).
    void adoptLoadedState();

    // Module state (EasyLayer.cpp).
    double value(std::uint32_t id) { return host_.paramValue(id); }
    double plain(std::uint32_t id);
    bool on(std::uint32_t id) { return value(id) >= 0.5; }
    bool active(std::uint32_t onId, std::uint32_t lockId) { return on(onId) && !on(lockId); }
    Mode mode();
    double modeFactor();
    int easyAlgorithm();
    // The normalized values of all host parameters, in state order.
    std::array<double, kParamCount> snapshot();

    // Generated writes (GeneratedWrites.cpp).
    double draw() noexcept { return host_.nextRandom(); }
    void write(std::uint32_t id, double normalized) { applyGeneratedValue(id, normalized); }
    void writePlain(std::uint32_t id, double plainValue);
    void drawPlain(std::uint32_t id, double lo, double hi);
    void drawScaled(std::uint32_t id, double a, double b);
    // A syncable time: a new tempo step 3..7 from u while it holds a step, else the given
    // normalized time kept below the step range.
    void writeTime(std::uint32_t id, double u, double freeNormalized);
    void writeSyncStep(std::uint32_t id, double u);
    // A normalized free time limited to just below the step range.
    static double keepFreeTime(double normalized) noexcept;
    void run(std::span<const DrawSpec> draws);
    bool passesGuards(std::uint32_t id, double& x);

    // Easy macros (EasyMacros.cpp).
    // One macro move: its change, scaled, and the modules it may touch, read once.
    struct MacroMove
    {
        double delta;
        bool spatial;
        bool forge;
        bool cloud;
        bool voices;
        bool layers;
        bool slice;
        bool sketch;
        bool reverbA;
        bool reverbB;
        bool motion;
        bool ambience;
    };
    void applyEasyMacro(std::uint32_t id, double value);
    MacroMove macroMove(double delta);
    // Moves a parameter by weight x the move's change, through the guarded write.
    void addMacroChange(const MacroMove& move, std::uint32_t target, double weight);
    void addMacroChange(const MacroMove& move, std::initializer_list<std::uint32_t> targets, double weight);
    // A tempo-syncable time moves only while it holds a time, and never into the step range.
    void addMacroTime(const MacroMove& move, std::uint32_t target, double weight);
    void moveMass(const MacroMove& move);
    void moveSpace(const MacroMove& move, double scale);
    void moveMotion(const MacroMove& move, double scale);
    void moveColour(const MacroMove& move);
    // What every macro moves of the slice and sketch engines, the variation, the trigger,
    // the transient shaper, the self duck and the post compressor.
    void moveSharedTargets(std::uint32_t id, const MacroMove& move);

    // Randomisers (Randomisers.cpp).
    // Whether the global "Randomize" may move a value: its module on and unlocked.
    bool isRandomizable(std::uint32_t id);
    void randomizeAll();
    void randomizeEq(int type, bool scaled);
    void randomizeForgeLayers();
    void randomizeSpatial();
    void randomizeSpatialDeadSpace();
    void randomizeCloud(bool scaled);
    void randomizeMotion();
    void randomizeForgeVoices(bool fromOwnButton);
    void randomizeVariation();
    void randomizeTimeSketcher();
    void randomizeAmbience();
    void randomizeReverb(bool scaled);
    void randomizeTrigger();
    void randomizeDozizOvada();
    void randomizeTransient();
    void randomizeSoftDuck();
    void randomizeCompressor();
    void randomizePanAlign();
    void randomizeVoicesFx();
    void reverbFast();

    // Auto Generate (AutoGenerate.cpp).
    struct AutoGenerateStyle
    {
        bool micro;      // "Micro Blast Mode"
        bool dead;       // "Dead Space Mode" without Micro Blast
        double spread;   // how far the macros and voice pitches spread, by algorithm and mode
    };
    void autoGenerate();
    void switchOnUnlocked(std::uint32_t id, std::uint32_t lock);
    void generateMacros(const AutoGenerateStyle& style);
    void generateSpatial(const AutoGenerateStyle& style);
    void switchModulesOn();
    void generateCreative();
    void generateModulationAndDynamics();
    void generateEqGains();
    void generateReverbs(const AutoGenerateStyle& style);
    void blendWithPrevious(const std::array<double, kParamCount>& before, double amount);

    // Interlocks and buttons (EditInterlocks.cpp).
    bool applyInterlocks(std::uint32_t id, bool pressed, double value);
    void pressButton(std::uint32_t id);

    EasyLayerHost& host_;
    // Last known normalized values of the five Easy macros, in kEasyMacros order.
    std::array<double, kEasyMacros.size()> macroCache_{0.5, 0.5, 0.5, 0.5, 0.35};
    // Set while "Spatial On" is off and the four spatial switches are kept in "Spatial remembered modules".
    bool spatialRemembered_ = false;
    // Set while a global Randomize, Auto Generate or "Reverb Fast" runs.
    bool bulkGenerate_ = false;
    // Set while a Voices handler writes Voices parameters.
    bool voicesWritesAllowed_ = false;
    // Selects the higher reverb gain ranges; set while an unscaled reverb randomiser runs.
    bool reverbGainMode_ = false;

    // What a loaded state noted for the editing thread (see stateLoaded).
    std::array<std::atomic<double>, kEasyMacros.size()> loadedMacros_{};
    std::atomic<bool> loadedSpatialRemembered_{false};
    std::atomic<bool> loadedPending_{false};
};

}   // namespace radiruzadir::vadorudeda::vst3
