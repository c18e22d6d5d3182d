#include "ValueReadout.h"

#include "ReadoutText.h"

#include "vstgui/lib/cstring.h"

using namespace VSTGUI;

namespace radiruzadir::vadorudeda::vst3 {

ValueReadout::ValueReadout(std::function<bool()> deadSpaceMode)
: CParamDisplay(CRect(0, 0, 80, 20)), deadSpaceMode(std::move(deadSpaceMode))
{
}

std::string ValueReadout::text() const
{
    if (getTag() < 0)
        return {};
    // The binding keeps a stepped parameter's value in plain units with the range's ends
    // as its minimum and maximum, a continuous one's normalized: either way this is the
    // normalized value.
    return readoutText(static_cast<std::uint32_t>(getTag()), getValueNormalized(),
                       deadSpaceMode && deadSpaceMode());
}

void ValueReadout::draw(CDrawContext* context)
{
    drawBack(context);
    if (!(getStyle() & kNoTextStyle))
        drawPlatformText(context, UTF8String(text()));
    setDirty(false);
}

}   // namespace radiruzadir::vadorudeda::vst3
