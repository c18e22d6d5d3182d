// The audio component of the plug-in.
#pragma once

#include "public.sdk/source/vst/vstaudioeffect.h"

#include <cstddef>
#include <new>

namespace radiruzadir::vadorudeda::vst3 {

class alignas(64) Processor : public Steinberg::Vst::AudioEffect
{
public:
    static constexpr std::size_t kAlignment = 64;

    Processor();

    // The processor holds the whole engine by value and is allocated 64-byte aligned;
    // the last release() deletes it through the same aligned path.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* memory) noexcept;
    static void operator delete(void* memory, const std::nothrow_t&) noexcept;

    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                     Steinberg::int32 numIns,
                                                     Steinberg::Vst::SpeakerArrangement* outputs,
                                                     Steinberg::int32 numOuts) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) SMTG_OVERRIDE;
};

}   // namespace radiruzadir::vadorudeda::vst3
