// Parameter change notices on the editor's thread.
//
// The editor's controls listen to the host parameters and redraw when a parameter tells
// them of a change, which VSTGUI allows only on the thread that runs the editor. A host
// may set parameters, or load a whole state, on another thread while the editor is open.
// A change made on another thread therefore takes its value at once (a host reading the
// parameter back sees it) but holds its notice back until the editor's thread delivers
// it with EditorThreadNotices::deliverHeld.
#pragma once

#include "public.sdk/source/vst/vstparameters.h"

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace radiruzadir::vadorudeda::vst3 {

// One parameter's held notice.
class HeldNotice
{
public:
    virtual void deliverHeldNotice() = 0;

protected:
    ~HeldNotice() = default;
};

class EditorThreadNotices
{
public:
    // The thread that runs the editor: the one that asks for it, and until then the one
    // that initialized the controller (a host's UI thread). Known from the start, so that a
    // change made on a worker thread while the first editor opens never reaches its
    // controls on the worker.
    void setEditorThread(std::thread::id id) { editorThread.store(id); }
    bool mustHold() const
    {
        const std::thread::id editor = editorThread.load();
        return editor != std::thread::id() && editor != std::this_thread::get_id();
    }
    void held() { anyHeld.store(true); }

    void add(HeldNotice* parameter) { parameters.push_back(parameter); }
    // The parameters are going away (the controller terminates).
    void clear() { parameters.clear(); }
    // On the editor's thread: the notices held since the last call.
    void deliverHeld()
    {
        if (!anyHeld.exchange(false))
            return;
        for (HeldNotice* parameter : parameters)
            parameter->deliverHeldNotice();
    }

private:
    std::atomic<std::thread::id> editorThread{};
    std::atomic<bool> anyHeld{false};
    std::vector<HeldNotice*> parameters;   // filled while the controller registers them
};

template <typename Base>
class EditorThreadParameter final : public Base, public HeldNotice
{
public:
    template <typename... Args>
    explicit EditorThreadParameter(EditorThreadNotices& notices, Args&&... args)
    : Base(std::forward<Args>(args)...), notices(notices)
    {
        notices.add(this);
    }

    void changed(Steinberg::int32 message = Steinberg::IDependent::kChanged) override
    {
        if (notices.mustHold()) {
            pending.store(true);
            notices.held();
            return;
        }
        Base::changed(message);
    }

    void deliverHeldNotice() override
    {
        if (pending.exchange(false))
            Base::changed(Steinberg::IDependent::kChanged);
    }

private:
    EditorThreadNotices& notices;
    std::atomic<bool> pending{false};
};

}   // namespace radiruzadir::vadorudeda::vst3
