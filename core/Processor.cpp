#include "Processor.h"

#include "ClassIds.h"

#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/vstspeaker.h"

using namespace Steinberg;

namespace radiruzadir::vadorudeda::vst3 {

Processor::Processor()
{
    setControllerClass(ControllerClassId);
}

void* Processor::operator new(std::size_t size)
{
    return ::operator new(size, std::align_val_t{kAlignment});
}

void* Processor::operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return ::operator new(size, std::align_val_t{kAlignment}, std::nothrow);
}

void Processor::operator delete(void* memory) noexcept
{
    ::operator delete(memory, std::align_val_t{kAlignment});
}

void Processor::operator delete(void* memory, const std::nothrow_t&) noexcept
{
    ::operator delete(memory, std::align_val_t{kAlignment});
}

tresult PLUGIN_API Processor::initialize(FUnknown* context)
{
    const tresult result = AudioEffect::initialize(context);
    if (result != kResultOk)
        return result;

    processContextRequirements.needTempo();

    addAudioInput(STR16("Input"), Vst::SpeakerArr::kStereo, Vst::kMain);
    addAudioInput(STR16("Comp1 Sidechain"), Vst::SpeakerArr::kStereo, Vst::kAux);
    addAudioInput(STR16("Comp2 Vocal Input SC"), Vst::SpeakerArr::kStereo, Vst::kAux);
    addAudioInput(STR16("Comp3 Reverb SC"), Vst::SpeakerArr::kStereo, Vst::kAux);
    addAudioOutput(STR16("Output"), Vst::SpeakerArr::kStereo, Vst::kMain);
    addEventInput(STR16("MIDI Input"), 16, Vst::kMain);
    return kResultOk;
}

tresult PLUGIN_API Processor::setBusArrangements(Vst::SpeakerArrangement* inputs, int32 numIns,
                                                 Vst::SpeakerArrangement* outputs, int32 numOuts)
{
    if (numOuts != 1 || !outputs || outputs[0] != Vst::SpeakerArr::kStereo)
        return kResultFalse;
    if (numIns < 0 || numIns > 4 || (numIns > 0 && !inputs))
        return kResultFalse;
    for (int32 i = 0; i < numIns; ++i)
        if (inputs[i] != Vst::SpeakerArr::kStereo && inputs[i] != Vst::SpeakerArr::kMono)
            return kResultFalse;

    for (int32 i = 0; i < numIns; ++i)
        if (auto* bus = FCast<Vst::AudioBus>(audioInputs.at(i)))
            bus->setArrangement(inputs[i]);
    if (auto* bus = FCast<Vst::AudioBus>(audioOutputs.at(0)))
        bus->setArrangement(outputs[0]);
    return kResultOk;
}

tresult PLUGIN_API Processor::canProcessSampleSize(int32 symbolicSampleSize)
{
    return symbolicSampleSize == Vst::kSample32 ? kResultTrue : kResultFalse;
}

}   // namespace radiruzadir::vadorudeda::vst3
