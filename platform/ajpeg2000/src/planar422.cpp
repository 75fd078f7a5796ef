#include "planar422.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "ajpeg2000.h"

namespace ajpeg2000 {
namespace {

constexpr uint32_t kMaxTablePrecision = 16;

uint8_t scaleTo8Bits(uint64_t value, uint64_t maxValue)
{
    return static_cast<uint8_t>((value * 255 + maxValue / 2) / maxValue);
}

/// A palette value of `depth` bits to 8 bits; signed values are offset by 2^(depth - 1) first, which
/// for two's complement is flipping the sign bit.
uint8_t paletteTo8Bits(uint32_t raw, uint32_t depth, bool isSigned)
{
    const uint64_t maxValue = (uint64_t(1) << depth) - 1;
    uint64_t value = raw & maxValue;
    if (isSigned)
        value ^= uint64_t(1) << (depth - 1);
    return scaleTo8Bits(value, maxValue);
}

/// One output channel seen from the output grid: rows of its component converted to 8 bits on demand
/// (through its palette column for palette channels), the last one cached.
class ChannelRows {
public:
    ChannelRows(const opj_image_comp_t& component, const ChannelSource& source, const Palette& palette,
                Workspace::Component& memory)
        : m_component(component), m_memory(memory), m_maxValue((1u << component.prec) - 1u),
          m_offset(component.sgnd ? int64_t(1) << (component.prec - 1) : 0), m_usesPalette(source.usesPalette)
    {
        m_memory.row.resize(component.w);
        if (m_usesPalette)
            buildPaletteTable(palette, source.paletteColumn);
        else if (component.prec <= kMaxTablePrecision && !(component.prec == 8 && !component.sgnd))
            buildSampleTable();
    }

    /// The component row covering output row `y`.
    uint32_t sourceRow(uint32_t y) const { return std::min(y / m_component.dy, m_component.h - 1); }

    /// The 8-bit row covering output row `y`.
    const uint8_t* row(uint32_t y)
    {
        const uint32_t sourceRow = this->sourceRow(y);
        if (sourceRow != m_cachedRow) {
            convertRow(sourceRow);
            m_cachedRow = sourceRow;
        }
        return m_memory.row.data();
    }

    /// The component column covering output column `x`.
    uint32_t column(uint32_t x) const { return std::min(x / m_component.dx, m_component.w - 1); }
    uint32_t dx() const { return m_component.dx; }
    uint32_t width() const { return m_component.w; }

private:
    uint32_t clampSample(int32_t sample) const
    {
        const int64_t value = int64_t(sample) + m_offset;
        return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, m_maxValue));
    }

    void buildSampleTable()
    {
        if (m_memory.tablePrecision == m_component.prec && m_memory.tableSigned == (m_component.sgnd != 0))
            return;
        m_memory.table.resize(size_t(m_maxValue) + 1);
        for (uint32_t value = 0; value <= m_maxValue; ++value)
            m_memory.table[value] = scaleTo8Bits(value, m_maxValue);
        m_memory.tablePrecision = m_component.prec;
        m_memory.tableSigned = m_component.sgnd != 0;
    }

    /// Index to 8-bit value of one palette column; indices beyond the palette take its last entry, as
    /// OpenJPEG's own palette does.
    void buildPaletteTable(const Palette& palette, uint32_t column)
    {
        m_memory.table.resize(palette.entries);
        for (uint32_t entry = 0; entry < palette.entries; ++entry) {
            m_memory.table[entry] =
                paletteTo8Bits(palette.value(entry, column), palette.depth[column], palette.isSigned[column] != 0);
        }
        m_memory.tablePrecision = 0;  // not a sample table: the next image rebuilds it
        m_lastIndex = static_cast<int32_t>(palette.entries - 1);
    }

    void convertRow(uint32_t sourceRow)
    {
        // Locals and restrict: byte stores could otherwise alias the component and stop vectorisation.
        const uint32_t width = m_component.w;
        const int32_t* __restrict samples = m_component.data + size_t(sourceRow) * width;
        uint8_t* __restrict out = m_memory.row.data();
        if (m_usesPalette) {
            const uint8_t* table = m_memory.table.data();
            const int32_t last = m_lastIndex;
            for (uint32_t x = 0; x < width; ++x) {
                const int32_t index = samples[x];
                out[x] = table[index < 0 ? 0 : index > last ? last : index];
            }
        } else if (m_component.prec == 8 && !m_component.sgnd) {
            // The common case needs no table: a clamp the compiler vectorises.
            for (uint32_t x = 0; x < width; ++x) {
                const int32_t value = samples[x];
                out[x] = static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
            }
        } else if (m_component.prec <= kMaxTablePrecision) {
            const uint8_t* table = m_memory.table.data();
            for (uint32_t x = 0; x < width; ++x)
                out[x] = table[clampSample(samples[x])];
        } else {
            for (uint32_t x = 0; x < width; ++x)
                out[x] = scaleTo8Bits(clampSample(samples[x]), m_maxValue);
        }
    }

    const opj_image_comp_t& m_component;
    Workspace::Component& m_memory;
    uint32_t m_maxValue;
    int64_t m_offset;
    bool m_usesPalette;
    int32_t m_lastIndex = 0;
    uint32_t m_cachedRow = UINT32_MAX;
};

/// Copies `count` bytes and repeats the last copied one up to `width`.
void copyAndExtend(const uint8_t* source, uint32_t count, uint8_t* out, uint32_t width)
{
    const uint32_t copied = std::min(width, count);
    std::memcpy(out, source, copied);
    std::memset(out + copied, source[count - 1], width - copied);
}

void writeLumaRow(ChannelRows& luma, uint32_t y, uint8_t* out, uint32_t width)
{
    const uint8_t* row = luma.row(y);
    if (luma.dx() == 1) {
        copyAndExtend(row, luma.width(), out, width);
        return;
    }
    for (uint32_t x = 0; x < width; ++x)
        out[x] = row[luma.column(x)];
}

/// Chroma at half the output width: full-width components average each pair, subsampled ones are picked.
/// `previous` is the output row above (null on the first row): when both come from the same component
/// row (vertically subsampled chroma), it is copied.
void writeChromaRow(ChannelRows& chroma, uint32_t y, uint8_t* out, const uint8_t* previous, uint32_t halfWidth)
{
    if (previous && chroma.sourceRow(y) == chroma.sourceRow(y - 1)) {
        std::memcpy(out, previous, halfWidth);
        return;
    }
    const uint8_t* row = chroma.row(y);
    const uint32_t width = chroma.width();
    if (chroma.dx() == 2) {
        copyAndExtend(row, width, out, halfWidth);
        return;
    }
    if (chroma.dx() == 1) {
        const uint32_t pairs = std::min(halfWidth, width / 2);  // pairs lying wholly inside the row
        for (uint32_t cx = 0; cx < pairs; ++cx)
            out[cx] = static_cast<uint8_t>((row[2 * cx] + row[2 * cx + 1] + 1) >> 1);
        for (uint32_t cx = pairs; cx < halfWidth; ++cx) {
            const unsigned left = row[chroma.column(2 * cx)];
            const unsigned right = row[chroma.column(2 * cx + 1)];
            out[cx] = static_cast<uint8_t>((left + right + 1) >> 1);
        }
        return;
    }
    for (uint32_t cx = 0; cx < halfWidth; ++cx)
        out[cx] = row[chroma.column(2 * cx)];
}

// BT.601 studio range, coefficients scaled by 2^16 (luma) and 2^17 for chroma of a summed pixel pair.
constexpr int32_t kYr = 16829, kYg = 33039, kYb = 6416;
constexpr int32_t kCbR = -9714, kCbG = -19070, kCbB = 28784;
constexpr int32_t kCrR = 28784, kCrG = -24103, kCrB = -4681;

uint8_t rgbToY(int32_t r, int32_t g, int32_t b)
{
    return static_cast<uint8_t>(((16 << 16) + kYr * r + kYg * g + kYb * b + (1 << 15)) >> 16);
}

uint8_t pairToChroma(int32_t rSum, int32_t gSum, int32_t bSum, int32_t kr, int32_t kg, int32_t kb)
{
    return static_cast<uint8_t>(((128 << 17) + kr * rSum + kg * gSum + kb * bSum + (1 << 16)) >> 17);
}

void writeRgbRows(ChannelRows& red, ChannelRows& green, ChannelRows& blue, uint32_t y,
                  const Planar422Target& target)
{
    const uint8_t* r = red.row(y);
    const uint8_t* g = green.row(y);
    const uint8_t* b = blue.row(y);
    uint8_t* yOut = target.y + size_t(y) * target.width;
    const uint32_t halfWidth = target.width / 2;
    uint8_t* uOut = target.u + size_t(y) * halfWidth;
    uint8_t* vOut = target.v + size_t(y) * halfWidth;
    auto writePair = [&](uint32_t cx, int32_t r0, int32_t g0, int32_t b0, int32_t r1, int32_t g1, int32_t b1) {
        yOut[2 * cx] = rgbToY(r0, g0, b0);
        yOut[2 * cx + 1] = rgbToY(r1, g1, b1);
        uOut[cx] = pairToChroma(r0 + r1, g0 + g1, b0 + b1, kCbR, kCbG, kCbB);
        vOut[cx] = pairToChroma(r0 + r1, g0 + g1, b0 + b1, kCrR, kCrG, kCrB);
    };
    // Full-size components index directly up to the narrowest one; the rest maps through the grid.
    uint32_t direct = 0;
    if (red.dx() == 1 && green.dx() == 1 && blue.dx() == 1)
        direct = std::min(halfWidth, std::min({red.width(), green.width(), blue.width()}) / 2);
    for (uint32_t cx = 0; cx < direct; ++cx)
        writePair(cx, r[2 * cx], g[2 * cx], b[2 * cx], r[2 * cx + 1], g[2 * cx + 1], b[2 * cx + 1]);
    for (uint32_t cx = direct; cx < halfWidth; ++cx) {
        const uint32_t x0 = 2 * cx, x1 = 2 * cx + 1;
        writePair(cx, r[red.column(x0)], g[green.column(x0)], b[blue.column(x0)], r[red.column(x1)],
                  g[green.column(x1)], b[blue.column(x1)]);
    }
}

/// Grey becomes studio-range luma exactly as an RGB pixel with three equal values would.
const std::array<uint8_t, 256>& greyToStudioLuma()
{
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> values{};
        for (int32_t v = 0; v < 256; ++v)
            values[v] = rgbToY(v, v, v);
        return values;
    }();
    return table;
}

bool hasSamples(const opj_image_comp_t* component)
{
    return component && component->data && component->w > 0 && component->h > 0 && component->dx > 0 &&
           component->dy > 0 && component->prec >= 1 && component->prec <= 31;
}

/// The decoded component holding code stream component `component`: OpenJPEG returns either all of
/// them or, when told to decode fewer, just those in ascending order. Null when it returned neither.
const opj_image_comp_t* decodedComponent(const opj_image_t& image, const ImageHeader& header, uint32_t component)
{
    if (!image.comps)
        return nullptr;
    if (image.numcomps == header.components())
        return &image.comps[component];
    const auto& decoded = header.plan.decodedComponents;
    const auto found = std::lower_bound(decoded.begin(), decoded.end(), component);
    if (image.numcomps != decoded.size() || found == decoded.end() || *found != component)
        return nullptr;
    return &image.comps[found - decoded.begin()];
}

}  // namespace

int convertToPlanar422(const opj_image_t& image, const ImageHeader& header, Workspace& workspace,
                       const Planar422Target& target)
{
    const ChannelPlan& plan = header.plan;
    const opj_image_comp_t* components[3] = {};
    for (uint32_t k = 0; k < plan.used; ++k) {
        components[k] = decodedComponent(image, header, plan.channels[k].component);
        if (!hasSamples(components[k]))
            return AJ2K_ERR_DECODE;
    }

    const uint32_t halfWidth = target.width / 2;
    ChannelRows first(*components[0], plan.channels[0], header.palette, workspace.components[0]);
    if (plan.model == ColourModel::Grey) {
        const auto& studio = greyToStudioLuma();
        for (uint32_t y = 0; y < target.height; ++y) {
            uint8_t* row = target.y + size_t(y) * target.width;
            writeLumaRow(first, y, row, target.width);
            for (uint32_t x = 0; x < target.width; ++x)
                row[x] = studio[row[x]];
        }
        std::memset(target.u, 128, size_t(halfWidth) * target.height);
        std::memset(target.v, 128, size_t(halfWidth) * target.height);
        return AJ2K_OK;
    }

    ChannelRows second(*components[1], plan.channels[1], header.palette, workspace.components[1]);
    ChannelRows third(*components[2], plan.channels[2], header.palette, workspace.components[2]);
    for (uint32_t y = 0; y < target.height; ++y) {
        if (plan.model == ColourModel::Rgb) {
            writeRgbRows(first, second, third, y, target);
        } else {
            uint8_t* u = target.u + size_t(y) * halfWidth;
            uint8_t* v = target.v + size_t(y) * halfWidth;
            writeLumaRow(first, y, target.y + size_t(y) * target.width, target.width);
            writeChromaRow(second, y, u, y > 0 ? u - halfWidth : nullptr, halfWidth);
            writeChromaRow(third, y, v, y > 0 ? v - halfWidth : nullptr, halfWidth);
        }
    }
    return AJ2K_OK;
}

}  // namespace ajpeg2000
