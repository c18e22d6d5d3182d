#include "UiDescriptionLoader.h"

#include "vstgui/lib/cresourcedescription.h"
#include "vstgui/uidescription/cstream.h"
#include "vstgui/uidescription/detail/uijsonpersistence.h"
#include "vstgui/uidescription/detail/uixmlpersistence.h"
#include "vstgui/uidescription/uicontentprovider.h"
#include "vstgui/uidescription/uidescription.h"

#include <map>
#include <mutex>
#include <string>

using namespace VSTGUI;

namespace radiruzadir::vadorudeda::vst3 {
namespace {

// The resource read as XML and written as VSTGUI's JSON; empty when it could not be.
std::string jsonOfResource(UTF8StringPtr resourceName)
{
    CResourceInputStream stream;
    if (!stream.open(CResourceDescription(resourceName)))
        return {};
    InputStreamContentProvider xml(stream);
    Detail::UIXMLParser parser;
    const SharedPointer<Detail::UINode> nodes = parser.parse(&xml);
    if (!nodes)
        return {};
    CMemoryStream json(64 * 1024, 64 * 1024, false);
    if (!Detail::UIJsonDescWriter::write(json, nodes, false))
        return {};
    return std::string(reinterpret_cast<const char*>(json.getBuffer()), static_cast<std::size_t>(json.tell()));
}

// Each resource's JSON text, made on the first opening and kept for the module's life.
const std::string& cachedJson(UTF8StringPtr resourceName)
{
    static std::mutex mutex;
    static std::map<std::string, std::string> texts;
    const std::lock_guard<std::mutex> lock(mutex);
    auto found = texts.find(resourceName);
    if (found == texts.end())
        found = texts.emplace(resourceName, jsonOfResource(resourceName)).first;
    return found->second;
}

// A description that reads the JSON text (which outlives it: the cache is never pruned).
class JsonUiDescription : public UIDescription
{
public:
    JsonUiDescription(UTF8StringPtr resourceName, const std::string& json)
    : UIDescription(CResourceDescription(resourceName)), content(json.data(), static_cast<uint32_t>(json.size()))
    {
        setContentProvider(&content);
    }

private:
    MemoryContentProvider content;
};

}   // namespace

SharedPointer<UIDescription> makeUiDescription(UTF8StringPtr resourceName)
{
    const std::string& json = cachedJson(resourceName);
    if (json.empty())
        return makeOwned<UIDescription>(CResourceDescription(resourceName));
    return makeOwned<JsonUiDescription>(resourceName, json);
}

}   // namespace radiruzadir::vadorudeda::vst3
