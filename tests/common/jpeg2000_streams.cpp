/*
 * Builds JPEG 2000 code streams and JP2 files byte by byte from a StreamShape and Jp2Boxes. Small
 * writers append big-endian integers, marker segments (a marker, then a length that counts itself)
 * and boxes (a length that counts the 8-byte header, then a four-character type). emptyCodestream
 * writes the main header, then one tile-part per tile whose packets are single zero bytes, counted
 * by packetsInTile from the tile, resolution and precinct geometry. jp2File reads fixed SIZ
 * offsets back out of the code stream, so it expects one that starts with SOC and SIZ as
 * emptyCodestream writes it.
 */
#include "common/jpeg2000_streams.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace tarn::test::jpeg2000 {
namespace {

using Bytes = std::vector<uint8_t>;

// Used for any resolution without a precinctLog2 entry; 15 is the largest value the 4-bit precinct
// fields written by codingStyle can carry.
constexpr uint32_t kDefaultPrecinctLog2 = 15;
// Largest element payload per MCT segment. Longer transformSegmentBytes are split, which keeps
// each segment's length within its 16-bit field.
constexpr uint32_t kMaxTransformSegment = 60000;

void put8(Bytes& out, uint32_t value)
{
    // Keeps only the low 8 bits; put16 and put32 rely on this to emit big-endian bytes by
    // shifting.
    out.push_back(static_cast<uint8_t>(value));
}

void put16(Bytes& out, uint32_t value)
{
    put8(out, value >> 8);
    put8(out, value);
}

void put32(Bytes& out, uint32_t value)
{
    put16(out, value >> 16);
    put16(out, value);
}

void putSegment(Bytes& out, uint32_t marker, const Bytes& body)
{
    put16(out, marker);
    // The length counts itself but not the marker, so a 3-byte body is written with length 5.
    put16(out, static_cast<uint32_t>(body.size() + 2));
    out.insert(out.end(), body.begin(), body.end());
}

void putBox(Bytes& out, const char* type, const Bytes& body)
{
    // A box length includes its own 8-byte header, so a 4-byte body is written with length 12.
    put32(out, static_cast<uint32_t>(body.size() + 8));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
}

uint64_t ceilDiv(uint64_t a, uint64_t b)
{
    // ceilDiv(61, 2) = 31.
    return (a + b - 1) / b;
}

uint64_t ceilShift(uint64_t a, uint32_t bits)
{
    // Division by 2^bits, rounded up: ceilShift(61, 2) = 16.
    return (a + (uint64_t(1) << bits) - 1) >> bits;
}

uint32_t precinctLog2(const StreamShape& shape, uint32_t resolution)
{
    // Resolutions past the end of the list, or every resolution when the list is empty, get the
    // default.
    return resolution < shape.precinctLog2.size() ? shape.precinctLog2[resolution] : kDefaultPrecinctLog2;
}

uint32_t subsamplingX(const StreamShape& shape, uint32_t component)
{
    // Only components 1 and 2 are subsampled, so component 0 and any fourth component stay at full
    // resolution.
    return component == 1 || component == 2 ? shape.chromaDx : 1;
}

uint32_t subsamplingY(const StreamShape& shape, uint32_t component)
{
    return component == 1 || component == 2 ? shape.chromaDy : 1;
}

Bytes codingStyle(const StreamShape& shape, uint32_t widthLog2, uint32_t heightLog2)
{
    Bytes body;
    put8(body, shape.precinctLog2.empty() ? 0 : 1);  // Scod: precincts given
    put8(body, 0);                                   // LRCP
    put16(body, shape.layers);
    put8(body, shape.componentTransform ? 1 : 0);
    put8(body, shape.levels);
    // Code-block exponents are stored minus 2, so the default 6 (64 samples) is written as 4.
    put8(body, widthLog2 - 2);
    put8(body, heightLog2 - 2);
    put8(body, 0);  // code-block style
    put8(body, 1);  // 5/3 reversible wavelet
    for (uint32_t r = 0; r <= shape.levels && !shape.precinctLog2.empty(); ++r)
        put8(body, precinctLog2(shape, r) * 0x11);
    return body;
}

/// Reversible quantisation: one exponent per sub-band, the precision plus the band's gain.
Bytes quantisation(const StreamShape& shape)
{
    Bytes body;
    // The style goes in the low 5 bits (0: none) and the guard bits in the top 3.
    put8(body, 2 << 5);  // two guard bits, no quantisation
    for (uint32_t band = 0; band < 3 * shape.levels + 1; ++band) {
        // Band 0 is the lowest band, with gain 0; in each level the third band gains 2 and the
        // other two gain 1. Precision 8 therefore gives exponents 8, 9, 9, 10, and so on.
        const uint32_t gain = band == 0 ? 0 : (band - 1) % 3 == 2 ? 2 : 1;
        // The exponent occupies the top 5 bits, so it is capped at 31.
        put8(body, std::min(shape.precision + gain, 31u) << 3);
    }
    return body;
}

/// Packets of one tile: one per layer, component, resolution and precinct.
uint64_t packetsInTile(const StreamShape& shape, uint64_t x0, uint64_t y0, uint64_t x1, uint64_t y1)
{
    uint64_t packets = 0;
    for (uint32_t c = 0; c < shape.components; ++c) {
        // Tile edges are mapped onto the component's sample grid by its subsampling, rounding up.
        const uint64_t cx0 = ceilDiv(x0, subsamplingX(shape, c)), cx1 = ceilDiv(x1, subsamplingX(shape, c));
        const uint64_t cy0 = ceilDiv(y0, subsamplingY(shape, c)), cy1 = ceilDiv(y1, subsamplingY(shape, c));
        for (uint32_t r = 0; r <= shape.levels; ++r) {
            // Resolution r is reached after levels - r halvings; r = 0 is the lowest.
            const uint32_t level = shape.levels - r;
            const uint64_t rx0 = ceilShift(cx0, level), rx1 = ceilShift(cx1, level);
            const uint64_t ry0 = ceilShift(cy0, level), ry1 = ceilShift(cy1, level);
            // A resolution with no samples in this tile has no precincts and adds no packets.
            if (rx1 <= rx0 || ry1 <= ry0)
                continue;
            const uint32_t p = precinctLog2(shape, r);
            // Precincts across = ceil(rx1 / 2^p) - floor(rx0 / 2^p). For example, rx0 = 0, rx1 =
            // 64, p = 5 gives 2 across; with 2 down, that resolution adds 4 packets.
            packets += (ceilShift(rx1, p) - (rx0 >> p)) * (ceilShift(ry1, p) - (ry0 >> p));
        }
    }
    // Every quality layer repeats the whole set of packets.
    return packets * shape.layers;
}

}  // namespace

StreamShape shapeOf(uint32_t width, uint32_t height, uint32_t components, uint32_t codeBlockLog2)
{
    StreamShape s;
    s.width = width;
    s.height = height;
    s.components = components;
    s.codeBlockWidthLog2 = s.codeBlockHeightLog2 = codeBlockLog2;
    return s;
}

std::vector<uint8_t> emptyCodestream(const StreamShape& shape)
{
    Bytes out;
    put16(out, 0xFF4F);
    // A zero tile size means one tile covering the whole picture.
    const uint32_t tileWidth = shape.tileWidth ? shape.tileWidth : shape.width;
    const uint32_t tileHeight = shape.tileHeight ? shape.tileHeight : shape.height;
    Bytes siz;
    // Rsiz 0x8000 marks Part 2 capabilities, which the MCT segments below need.
    put16(siz, shape.transformSegmentBytes ? 0x8000 : 0);  // Part 2 when it has transform segments
    put32(siz, shape.width);
    put32(siz, shape.height);
    put32(siz, 0);
    put32(siz, 0);
    put32(siz, tileWidth);
    put32(siz, tileHeight);
    put32(siz, 0);
    put32(siz, 0);
    put16(siz, shape.components);
    for (uint32_t c = 0; c < shape.components; ++c) {
        // Ssiz holds the precision minus 1, with the sign in the top bit: 8 bits unsigned gives 7.
        put8(siz, (shape.precision - 1) | (shape.isSigned ? 0x80 : 0));
        put8(siz, subsamplingX(shape, c));
        put8(siz, subsamplingY(shape, c));
    }
    putSegment(out, 0xFF51, siz);
    putSegment(out, 0xFF52, codingStyle(shape, shape.codeBlockWidthLog2, shape.codeBlockHeightLog2));
    putSegment(out, 0xFF5C, quantisation(shape));
    // Splits transformSegmentBytes into segments of at most kMaxTransformSegment each. For
    // example, 130000 bytes make three segments of 60000, 60000 and 10000, with indices 0, 1 and
    // 2.
    for (uint32_t left = shape.transformSegmentBytes, index = 0; left > 0; ++index) {
        // Zmct 0, Imct: index, a matrix of 32-bit floats; Ymct 0; then the elements.
        const uint32_t bytes = std::min(left, kMaxTransformSegment);
        Bytes body;
        put16(body, 0);
        put16(body, (index & 0xFF) | (2u << 10) | (1u << 8));
        put16(body, 0);
        body.resize(body.size() + bytes, 0);
        putSegment(out, 0xFF74, body);
        left -= bytes;
    }

    // The counts round up, so a partial last row or column of tiles is written too.
    const uint64_t tilesAcross = ceilDiv(shape.width, tileWidth);
    const uint64_t tilesDown = ceilDiv(shape.height, tileHeight);
    // A writtenTiles value below the tile count stops after that many tile-parts and leaves the
    // stream cut short.
    for (uint64_t t = 0; t < std::min<uint64_t>(tilesAcross * tilesDown, shape.writtenTiles); ++t) {
        // Tiles are numbered in raster order, and the tiles at the edges are clipped to the
        // picture.
        const uint64_t x0 = (t % tilesAcross) * tileWidth, y0 = (t / tilesAcross) * tileHeight;
        const uint64_t x1 = std::min<uint64_t>(x0 + tileWidth, shape.width);
        const uint64_t y1 = std::min<uint64_t>(y0 + tileHeight, shape.height);
        Bytes header;
        if (shape.tilePartCodeBlockLog2)
            putSegment(header, 0xFF52, codingStyle(shape, shape.tilePartCodeBlockLog2, shape.tilePartCodeBlockLog2));
        const uint64_t packets = shape.withPackets ? packetsInTile(shape, x0, y0, x1, y1) : 0;
        put16(out, 0xFF90);
        put16(out, 10);
        put16(out, static_cast<uint32_t>(t));
        // Psot is the length of the whole tile-part: 12 bytes of SOT, the tile-part header, 2
        // bytes of SOD and one byte per packet.
        put32(out, static_cast<uint32_t>(12 + header.size() + 2 + packets));
        put8(out, 0);
        put8(out, 1);
        out.insert(out.end(), header.begin(), header.end());
        put16(out, 0xFF93);
        out.resize(out.size() + packets, 0);  // each empty packet is one zero byte
    }
    put16(out, 0xFFD9);
    return out;
}

std::vector<uint8_t> jp2File(const std::vector<uint8_t>& codestream, const Jp2Boxes& boxes)
{
    // The image header repeats SIZ: size, components, depth of the first component.
    auto siz32 = [&](size_t offset) {
        // Big-endian read at an offset from the start of the code stream. SOC, the SIZ marker and
        // Lsiz take 6 bytes and Rsiz takes 2, so Xsiz sits at 8 and Csiz at 40.
        return uint32_t(codestream[offset]) << 24 | uint32_t(codestream[offset + 1]) << 16 |
               uint32_t(codestream[offset + 2]) << 8 | codestream[offset + 3];
    };
    Bytes out;
    putBox(out, "jP  ", {0x0D, 0x0A, 0x87, 0x0A});
    Bytes fileType;
    // Brand jp2, minor version 0, and jp2 as the only compatible brand.
    fileType.insert(fileType.end(), {'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' '});
    putBox(out, "ftyp", fileType);

    Bytes header;
    Bytes imageHeader;
    put32(imageHeader, siz32(12) - siz32(20));  // height: Ysiz - YOsiz
    put32(imageHeader, siz32(8) - siz32(16));   // width: Xsiz - XOsiz
    put8(imageHeader, codestream[40]);  // Csiz
    put8(imageHeader, codestream[41]);
    put8(imageHeader, codestream[42]);  // depth of the first component
    put8(imageHeader, 7);               // wavelet compression
    put8(imageHeader, 0);
    put8(imageHeader, 0);
    putBox(header, "ihdr", imageHeader);
    Bytes colour;
    // Method 1 (enumerated colour space), then precedence and approximation 0.
    put8(colour, 1);
    put8(colour, 0);
    put8(colour, 0);
    put32(colour, boxes.colourSpace);
    putBox(header, "colr", colour);
    if (!boxes.palette.empty()) {
        Bytes palette;
        // Each column is read for as many entries as the first column has.
        const size_t entries = boxes.palette.front().values.size();
        put16(palette, static_cast<uint32_t>(entries));
        put8(palette, static_cast<uint32_t>(boxes.palette.size()));
        for (const auto& column : boxes.palette)
            put8(palette, column.depth - 1);
        for (size_t e = 0; e < entries; ++e) {
            for (const auto& column : boxes.palette) {
                // Each value takes ceil(depth / 8) bytes, most significant first; depth 10 gives
                // two bytes.
                for (uint32_t byte = (column.depth + 7) / 8; byte-- > 0;)
                    put8(palette, column.values[e] >> (8 * byte));
            }
        }
        putBox(header, "pclr", palette);
    }
    if (!boxes.mappings.empty()) {
        Bytes mapping;
        for (const auto& entry : boxes.mappings) {
            put16(mapping, entry.component);
            put8(mapping, entry.usesPalette ? 1 : 0);
            put8(mapping, entry.paletteColumn);
        }
        putBox(header, "cmap", mapping);
    }
    if (!boxes.definitions.empty()) {
        Bytes definitions;
        put16(definitions, static_cast<uint32_t>(boxes.definitions.size()));
        for (const auto& definition : boxes.definitions) {
            put16(definitions, definition.channel);
            put16(definitions, definition.type);
            put16(definitions, definition.association);
        }
        putBox(header, "cdef", definitions);
    }
    putBox(out, "jp2h", header);
    putBox(out, "jp2c", codestream);
    return out;
}

}  // namespace tarn::test::jpeg2000
