#include "channel_plan.h"

#include <algorithm>

#include "ajpeg2000.h"

namespace ajpeg2000 {
namespace {

enum class ColourSpace { Unspecified, Grey, Rgb, YCbCr, Cmyk };

// JP2 enumerated colour spaces (colr box, method 1).
constexpr uint32_t kEnumCmyk = 12;
constexpr uint32_t kEnumSrgb = 16;
constexpr uint32_t kEnumGrey = 17;
constexpr uint32_t kEnumSycc = 18;
constexpr uint32_t kEnumEsycc = 24;
constexpr uint32_t kColourChannel = 0;

ColourSpace colourSpaceOf(const Jp2Header* jp2)
{
    if (!jp2 || !jp2->hasEnumeratedColourSpace)
        return ColourSpace::Unspecified;  // raw code streams carry none
    switch (jp2->enumeratedColourSpace) {
    case kEnumSrgb:
        return ColourSpace::Rgb;
    case kEnumGrey:
        return ColourSpace::Grey;
    case kEnumSycc:
    case kEnumEsycc:
        return ColourSpace::YCbCr;
    case kEnumCmyk:
        return ColourSpace::Cmyk;
    default:
        return ColourSpace::Unspecified;
    }
}

/// The channel carrying colour `number` (from 1): the one the definitions associate with it, else the
/// channel in that position.
uint32_t channelForColour(const Jp2Header* jp2, uint32_t number)
{
    if (jp2) {
        for (const auto& definition : jp2->definitions) {
            if (definition.type == kColourChannel && definition.association == number)
                return definition.channel;
        }
    }
    return number - 1;
}

bool isSubsampledAgainst(const ComponentHeader& chroma, const ComponentHeader& luma)
{
    return chroma.dx > luma.dx || chroma.dy > luma.dy;
}

}  // namespace

int planChannels(const CodestreamHeader& codestream, const Jp2Header* jp2, ChannelPlan& plan)
{
    plan = ChannelPlan{};
    const auto components = static_cast<uint32_t>(codestream.components.size());

    // The image's channels: the component mapping when there is a palette, the components otherwise.
    std::vector<ChannelSource> channels;
    if (jp2 && !jp2->mappings.empty()) {
        for (const auto& mapping : jp2->mappings) {
            if (mapping.component >= components)
                return AJ2K_ERR_HEADER;
            channels.push_back({mapping.component, mapping.usesPalette, mapping.paletteColumn});
        }
    } else {
        for (uint32_t c = 0; c < components; ++c)
            channels.push_back({c, false, 0});
    }
    if (channels.size() > AJ2K_MAX_COMPONENTS)
        return AJ2K_ERR_LIMIT;
    if (jp2) {
        for (const auto& definition : jp2->definitions) {
            if (definition.channel >= channels.size())
                return AJ2K_ERR_HEADER;
        }
    }

    const ColourSpace space = colourSpaceOf(jp2);
    // One or two channels are grey (with alpha), whatever the colour space says.
    plan.used = channels.size() < 3 || space == ColourSpace::Grey ? 1 : 3;
    if (plan.used == 3 && space == ColourSpace::Cmyk)
        return AJ2K_ERR_UNSUPPORTED;
    for (uint32_t k = 0; k < plan.used; ++k) {
        const uint32_t channel = channelForColour(jp2, k + 1);
        if (channel >= channels.size())
            return AJ2K_ERR_HEADER;
        plan.channels[k] = channels[channel];
    }

    if (plan.used == 1) {
        plan.model = ColourModel::Grey;
    } else if (space == ColourSpace::Rgb) {
        plan.model = ColourModel::Rgb;
    } else if (space == ColourSpace::YCbCr) {
        plan.model = ColourModel::YCbCr;
    } else {
        // Subsampled chroma only makes sense for YCbCr; full-size channels are RGB (a code stream with
        // the component transform decodes to RGB as well).
        const auto& luma = codestream.components[plan.channels[0].component];
        const bool subsampled = isSubsampledAgainst(codestream.components[plan.channels[1].component], luma) ||
                                isSubsampledAgainst(codestream.components[plan.channels[2].component], luma);
        plan.model = subsampled ? ColourModel::YCbCr : ColourModel::Rgb;
    }

    if (codestream.componentTransform) {
        for (uint32_t c = 0; c < components; ++c)
            plan.decodedComponents.push_back(c);
    } else {
        for (uint32_t k = 0; k < plan.used; ++k)
            plan.decodedComponents.push_back(plan.channels[k].component);
        std::sort(plan.decodedComponents.begin(), plan.decodedComponents.end());
        plan.decodedComponents.erase(std::unique(plan.decodedComponents.begin(), plan.decodedComponents.end()),
                                     plan.decodedComponents.end());
    }
    return AJ2K_OK;
}

}  // namespace ajpeg2000
