/*
 * Maps limited-range YUV 4:2:0 pictures to full range in place. Two 256-entry look-up tables are
 * built once on first use and applied pixel by pixel to each plane, row by row, with linesize as
 * the row step.
 */
#include "codecs/encoding/full_range.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace tarn::encoding {

namespace {

using Table = std::array<uint8_t, 256>;

// value' = (value - offset) × 255 / span + centre, rounded and clipped to 0-255.
Table makeTable(int offset, int span, int centre)
{
    Table table{};
    for (int value = 0; value < 256; ++value) {
        // For luma, 16 gives 0, 235 gives 255 and 126 gives 128. For chroma, 16 gives -127.5,
        // which lround makes -128, and adding the centre gives 0.
        const double stretched = std::lround((value - offset) * 255.0 / span) + centre;
        table[static_cast<size_t>(value)] = static_cast<uint8_t>(stretched < 0 ? 0 : stretched > 255 ? 255 : stretched);
    }
    return table;
}

void mapPlane(uint8_t* data, int stride, int width, int height, const Table& table)
{
    for (int row = 0; row < height; ++row) {
        uint8_t* line = data + static_cast<ptrdiff_t>(row) * stride;
        for (int column = 0; column < width; ++column)
            line[column] = table[line[column]];
    }
}

}  // namespace

void expandToFullRange(AVFrame* picture, int width, int height)
{
    static const Table luma = makeTable(16, 219, 0);
    static const Table chroma = makeTable(128, 224, 128);
    // A width of 5 gives 3 chroma columns.
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    mapPlane(picture->data[0], picture->linesize[0], width, height, luma);
    mapPlane(picture->data[1], picture->linesize[1], chromaWidth, chromaHeight, chroma);
    mapPlane(picture->data[2], picture->linesize[2], chromaWidth, chromaHeight, chroma);
}

}  // namespace tarn::encoding
