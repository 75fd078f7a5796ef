/*
 * Walks a JP2 file's top-level boxes until the first code stream box, reading any JP2 header super
 * box on the way. readHeaderBox walks that box's children and hands colour, palette, mapping and
 * definition boxes to their readers, which all fill one Jp2Header. readBox bounds every box to the
 * bytes present, so a cut file still yields a box and the walks stop at its end. A mapping is only
 * accepted after a palette, and the palette is dropped if no mapping came before the code stream
 * box.
 */
#include "jp2_header.h"

#include <algorithm>

#include "ajpeg2000.h"
#include "big_endian.h"

namespace ajpeg2000 {
namespace {

constexpr uint32_t kBoxHeader = 0x6A703268;       // 'jp2h'
constexpr uint32_t kBoxCodestream = 0x6A703263;   // 'jp2c'
constexpr uint32_t kBoxColour = 0x636F6C72;       // 'colr'
constexpr uint32_t kBoxPalette = 0x70636C72;      // 'pclr'
constexpr uint32_t kBoxMapping = 0x636D6170;      // 'cmap'
constexpr uint32_t kBoxDefinitions = 0x63646566;  // 'cdef'

constexpr uint32_t kEnumeratedMethod = 1;
constexpr uint32_t kMaxPaletteEntries = 1024;
constexpr uint32_t kMaxPaletteDepth = 32;

struct Box {
    uint32_t type = 0;
    size_t contents = 0;  ///< offset of the contents
    size_t length = 0;    ///< bytes of contents inside the data (a box may run past a cut file)
    size_t next = 0;      ///< offset of the following box
};

/// Reads the box at `position` inside [.., end). False when its header is damaged.
bool readBox(const uint8_t* data, size_t position, size_t end, Box& box)
{
    // Requires position <= end; a header needs 8 bytes, or 16 with an extended length.
    if (end - position < 8)
        return false;
    uint64_t length = readBig32(data + position);
    box.type = readBig32(data + position + 4);
    size_t headerLength = 8;
    // A length of 1 means a 64-bit length follows; 0 means the box runs to the end.
    if (length == 1) {
        if (end - position < 16)
            return false;
        length = readBig64(data + position + 8);
        headerLength = 16;
    } else if (length == 0) {
        length = end - position;  // the last box runs to the end
    }
    // Lengths below the header size would keep the walk from moving forward; rejecting them means
    // every box advances the position by at least 8 bytes.
    if (length < headerLength)
        return false;
    box.contents = position + headerLength;
    const uint64_t available = end - position;
    // Example: a box at 100 declaring 50 bytes with end at 120 has 20 bytes available, so length
    // 12 and next 120, which ends the walk.
    box.length = static_cast<size_t>(std::min<uint64_t>(length, available) - headerLength);
    box.next = length > available ? end : position + static_cast<size_t>(length);
    return true;
}

int readColour(const uint8_t* p, size_t length, Jp2Header& header)
{
    if (length < 3)
        return AJ2K_ERR_HEADER;
    if (p[0] != kEnumeratedMethod)
        return AJ2K_OK;  // an ICC profile or an unknown method: the colour space stays unspecified
    // The enumerated colour space is the 32-bit value after the three one-byte fields.
    if (length < 7)
        return AJ2K_ERR_HEADER;
    header.hasEnumeratedColourSpace = true;
    header.enumeratedColourSpace = readBig32(p + 3);
    return AJ2K_OK;
}

int readPalette(const uint8_t* p, size_t length, Palette& palette)
{
    if (length < 3)
        return AJ2K_ERR_HEADER;
    palette.entries = readBig16(p);
    palette.columns = p[2];
    // Entry count is 16 bits, column count 8 bits, then one descriptor byte per column.
    if (palette.entries == 0 || palette.entries > kMaxPaletteEntries || palette.columns == 0 ||
        length < 3u + palette.columns)
        return AJ2K_ERR_HEADER;
    palette.rowBytes = 0;
    for (uint32_t column = 0; column < palette.columns; ++column) {
        // The low 7 bits give depth minus one (up to 128), the top bit the sign.
        const uint32_t depth = (p[3 + column] & 0x7Fu) + 1u;
        if (depth > kMaxPaletteDepth)
            return AJ2K_ERR_UNSUPPORTED;
        palette.depth.push_back(static_cast<uint8_t>(depth));
        palette.isSigned.push_back((p[3 + column] & 0x80u) != 0);
        palette.columnOffset.push_back(static_cast<uint32_t>(palette.rowBytes));
        palette.rowBytes += (depth + 7) / 8;
    }
    palette.rows = p + 3 + palette.columns;
    // Cannot underflow: length was checked to cover the descriptors. Example: 3 columns of 8 bits
    // need rowBytes 3, so 256 entries need 768 bytes after them.
    if (length - 3 - palette.columns < palette.rowBytes * palette.entries)
        return AJ2K_ERR_HEADER;
    return AJ2K_OK;
}

int readMappings(const uint8_t* p, size_t length, Jp2Header& header)
{
    // One entry per palette column, as OpenJPEG reads it.
    const uint32_t channels = header.palette.columns;
    // The entry count comes from the palette, not from the box length; each entry takes 4 bytes.
    if (channels == 0 || length < 4u * channels)
        return AJ2K_ERR_HEADER;
    for (uint32_t i = 0; i < channels; ++i) {
        ChannelMapping mapping;
        mapping.component = readBig16(p + 4 * i);
        mapping.usesPalette = p[4 * i + 2] == 1;
        mapping.paletteColumn = p[4 * i + 3];
        // Types above 1 are rejected, as is a palette column past the palette's columns.
        if (p[4 * i + 2] > 1 || (mapping.usesPalette && mapping.paletteColumn >= channels))
            return AJ2K_ERR_HEADER;
        header.mappings.push_back(mapping);
    }
    return AJ2K_OK;
}

int readDefinitions(const uint8_t* p, size_t length, Jp2Header& header)
{
    if (length < 2)
        return AJ2K_ERR_HEADER;
    const uint32_t count = readBig16(p);
    // Each definition is three 16-bit values; the values themselves are not checked here.
    if (count == 0 || length < 2 + 6u * count)
        return AJ2K_ERR_HEADER;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = p + 2 + 6 * i;
        header.definitions.push_back({readBig16(entry), readBig16(entry + 2), readBig16(entry + 4)});
    }
    return AJ2K_OK;
}

/// The boxes inside the JP2 header box. Later colour boxes are ignored; repeated palettes, mappings or
/// definitions are an error, as for OpenJPEG.
int readHeaderBox(const uint8_t* data, const Box& superBox, Jp2Header& header)
{
    // A zero palette entry count or empty definitions can stand for "not seen yet" because their
    // readers reject zero counts; mappings need their own flag.
    bool sawColour = false, sawMapping = false;
    const size_t end = superBox.contents + superBox.length;
    for (size_t position = superBox.contents; position < end;) {
        Box box;
        if (!readBox(data, position, end, box))
            return AJ2K_ERR_HEADER;
        const uint8_t* p = data + box.contents;
        int status = AJ2K_OK;
        switch (box.type) {
        case kBoxColour:
            if (!sawColour)
                status = readColour(p, box.length, header);
            sawColour = true;
            break;
        case kBoxPalette:
            status = header.palette.entries != 0 ? AJ2K_ERR_HEADER : readPalette(p, box.length, header.palette);
            break;
        case kBoxMapping:
            // A mapping needs the palette before it.
            status = sawMapping || header.palette.entries == 0 ? AJ2K_ERR_HEADER : readMappings(p, box.length, header);
            sawMapping = true;
            break;
        case kBoxDefinitions:
            status = !header.definitions.empty() ? AJ2K_ERR_HEADER : readDefinitions(p, box.length, header);
            break;
        default:
            break;
        }
        if (status != AJ2K_OK)
            return status;
        position = box.next;
    }
    return AJ2K_OK;
}

}  // namespace

// Reads the column's whole bytes big-endian, returning them without applying isSigned. Example:
// entry 2, rowBytes 3, column offset 1 reads at byte 7.
uint32_t Palette::value(uint32_t entry, uint32_t column) const
{
    return static_cast<uint32_t>(readBigN(rows + entry * rowBytes + columnOffset[column], (depth[column] + 7u) / 8u));
}

int readJp2Header(const uint8_t* data, size_t size, Jp2Header& header)
{
    header = Jp2Header{};
    // The signature box is skipped like any other unknown box. A second JP2 header box is read
    // into the same header, so a repeated palette there fails.
    for (size_t position = 0; position < size;) {
        Box box;
        if (!readBox(data, position, size, box))
            return AJ2K_ERR_HEADER;
        if (box.type == kBoxCodestream) {
            header.codestreamOffset = box.contents;
            header.codestreamSize = box.length;
            // Without a mapping OpenJPEG ignores the palette, and so do we.
            if (header.mappings.empty())
                header.palette = Palette{};
            // Boxes after the first code stream box are never read.
            return AJ2K_OK;
        }
        if (box.type == kBoxHeader) {
            const int status = readHeaderBox(data, box, header);
            if (status != AJ2K_OK)
                return status;
        }
        position = box.next;
    }
    // Reached only when the data ends without a code stream box.
    return AJ2K_ERR_HEADER;
}

}  // namespace ajpeg2000
