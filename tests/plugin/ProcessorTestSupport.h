// Shared pieces of the processor tests: a connection point that records the
// processor's replies on their way to the controller, messages as a careless host or
// controller may send them, and a host that cannot allocate messages.
#pragma once

#include "host/PluginHost.h"

#include "pluginterfaces/base/funknownimpl.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <cstring>
#include <string>
#include <vector>

namespace radiruzadir::vadorudeda::testhost {

// Sits between the processor and the controller: records every message the processor
// sends and passes it on.
class MessageTap : public Steinberg::U::Implements<Steinberg::U::Directly<Steinberg::Vst::IConnectionPoint>>
{
public:
    Steinberg::tresult PLUGIN_API connect(Steinberg::Vst::IConnectionPoint*) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API disconnect(Steinberg::Vst::IConnectionPoint*) override
    {
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override
    {
        if (!message)
            return Steinberg::kInvalidArgument;
        received.emplace_back(message);
        return forward ? forward->notify(message) : Steinberg::kResultOk;
    }

    // Messages received with this ID.
    std::vector<Steinberg::Vst::IMessage*> withId(const char* id) const
    {
        std::vector<Steinberg::Vst::IMessage*> found;
        for (const auto& m : received)
            if (m->getMessageID() && std::strcmp(m->getMessageID(), id) == 0)
                found.push_back(m.get());
        return found;
    }

    std::vector<Steinberg::IPtr<Steinberg::Vst::IMessage>> received;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> forward;
};

// Routes the processor's messages of a hosted instance through a tap that passes them
// on to its controller.
inline Steinberg::IPtr<MessageTap> tapProcessorReplies(HostedPlugin& plugin)
{
    auto component = Steinberg::U::cast<Steinberg::Vst::IConnectionPoint>(plugin.component());
    auto controller = Steinberg::U::cast<Steinberg::Vst::IConnectionPoint>(plugin.controller());
    auto tap = Steinberg::owned(new MessageTap());
    tap->forward = controller;
    component->disconnect(controller);
    component->connect(tap);
    return tap;
}

// A message with an ID and, unlike the host's, possibly no attribute list at all.
class BareMessage : public Steinberg::U::Implements<Steinberg::U::Directly<Steinberg::Vst::IMessage>>
{
public:
    explicit BareMessage(const char* id) : id_(id ? id : ""), hasId_(id != nullptr) {}
    const char* PLUGIN_API getMessageID() override { return hasId_ ? id_.c_str() : nullptr; }
    void PLUGIN_API setMessageID(const char* id) override
    {
        hasId_ = id != nullptr;
        id_ = id ? id : "";
    }
    Steinberg::Vst::IAttributeList* PLUGIN_API getAttributes() override { return nullptr; }

private:
    std::string id_;
    bool hasId_;
};

// A host whose message allocation always fails.
class NoMessageHost : public Steinberg::Vst::HostApplication
{
public:
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID iid, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual(cid, Steinberg::Vst::IMessage::iid) ||
            Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::Vst::IMessage::iid)) {
            *obj = nullptr;
            return Steinberg::kResultFalse;
        }
        return HostApplication::createInstance(cid, iid, obj);
    }
};

inline Steinberg::IPtr<Steinberg::Vst::IMessage> hostMessage(const char* id)
{
    auto message = Steinberg::owned(new Steinberg::Vst::HostMessage());
    message->setMessageID(id);
    return message;
}

// Sends a request without attributes to the processor; returns notify's result.
inline Steinberg::tresult sendToProcessor(HostedPlugin& plugin, const char* id)
{
    auto component = Steinberg::U::cast<Steinberg::Vst::IConnectionPoint>(plugin.component());
    return component->notify(hostMessage(id));
}

}   // namespace radiruzadir::vadorudeda::testhost
