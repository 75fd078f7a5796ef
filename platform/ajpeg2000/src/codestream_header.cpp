#include "codestream_header.h"

#include <algorithm>

#include "ajpeg2000.h"
#include "big_endian.h"

namespace ajpeg2000 {
namespace {

constexpr uint16_t kSoc = 0xFF4F;
constexpr uint16_t kSiz = 0xFF51;
constexpr uint16_t kCod = 0xFF52;
constexpr uint16_t kCoc = 0xFF53;
constexpr uint16_t kSot = 0xFF90;
constexpr uint16_t kSod = 0xFF93;
constexpr uint16_t kEoc = 0xFFD9;
constexpr uint16_t kMct = 0xFF74;
constexpr uint16_t kMcc = 0xFF75;
constexpr uint16_t kMco = 0xFF77;

// Lsiz covers 38 fixed bytes plus 3 per component.
constexpr size_t kSizFixedLength = 38;
constexpr uint32_t kMaxPrecision = 31;   // OpenJPEG decodes up to 31 bits per sample
constexpr uint32_t kMaxCodeBlockLog2 = 10;
constexpr uint32_t kMaxCodeBlockAreaLog2 = 12;
constexpr uint8_t kDefaultPrecinctLog2 = 15;
constexpr size_t kSotLength = 12;  // marker, Lsot and its 8 bytes

/// SOD, EOC and the reserved markers FF30..FF3F stand alone; every other marker starts a segment.
bool hasSegment(uint16_t marker)
{
    return marker != kSod && marker != kEoc && (marker < 0xFF30 || marker > 0xFF3F);
}

/// A marker segment: its marker, and its contents after the length field.
struct Segment {
    uint16_t marker = 0;
    const uint8_t* body = nullptr;
    size_t length = 0;  ///< bytes of `body`
};

/// Walks the marker segments of a header; each read checks that the segment lies inside the data.
class SegmentReader {
public:
    SegmentReader(const uint8_t* data, size_t size, size_t position)
        : m_data(data), m_size(size), m_position(position)
    {
    }

    /// Reads the next marker and, when it has one, its segment. False when the data ends or is not a
    /// marker segment.
    bool next(Segment& segment)
    {
        if (m_size - m_position < 2)
            return false;
        segment.marker = readBig16(m_data + m_position);
        if ((segment.marker & 0xFF00) != 0xFF00)
            return false;
        if (!hasSegment(segment.marker)) {
            m_position += 2;
            segment.body = m_data + m_position;
            segment.length = 0;
            return true;
        }
        if (m_size - m_position < 4)
            return false;
        const uint16_t length = readBig16(m_data + m_position + 2);
        if (length < 2 || m_size - m_position - 2 < length)
            return false;
        segment.body = m_data + m_position + 4;
        segment.length = length - 2u;
        m_position += 2u + length;
        return true;
    }

    size_t position() const { return m_position; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position;
};

uint32_t ceilDiv(uint32_t a, uint32_t b)
{
    return static_cast<uint32_t>((uint64_t(a) + b - 1) / b);
}

int readSiz(const Segment& siz, CodestreamHeader& header)
{
    if (siz.length < kSizFixedLength - 2)
        return AJ2K_ERR_HEADER;
    const uint8_t* p = siz.body;
    const uint32_t x1 = readBig32(p + 2);
    const uint32_t y1 = readBig32(p + 6);
    const uint32_t x0 = readBig32(p + 10);
    const uint32_t y0 = readBig32(p + 14);
    const uint32_t tileWidth = readBig32(p + 18);
    const uint32_t tileHeight = readBig32(p + 22);
    const uint32_t tileX0 = readBig32(p + 26);
    const uint32_t tileY0 = readBig32(p + 30);
    const uint16_t components = readBig16(p + 34);

    if (components == 0 || siz.length != kSizFixedLength - 2 + 3u * components)
        return AJ2K_ERR_HEADER;
    if (x1 <= x0 || y1 <= y0 || tileWidth == 0 || tileHeight == 0 || tileX0 > x0 || tileY0 > y0)
        return AJ2K_ERR_HEADER;
    if (uint64_t(tileX0) + tileWidth <= x0 || uint64_t(tileY0) + tileHeight <= y0)
        return AJ2K_ERR_HEADER;
    header.components.resize(components);
    for (uint32_t c = 0; c < components; ++c) {
        const uint8_t* component = p + 36 + 3 * c;
        if (component[1] == 0 || component[2] == 0)
            return AJ2K_ERR_HEADER;
        ComponentHeader& out = header.components[c];
        out.precision = (component[0] & 0x7Fu) + 1u;
        out.isSigned = (component[0] & 0x80u) != 0;
        out.dx = component[1];
        out.dy = component[2];
        if (out.precision > kMaxPrecision)
            return AJ2K_ERR_UNSUPPORTED;
    }
    header.x0 = x0;
    header.y0 = y0;
    header.x1 = x1;
    header.y1 = y1;
    header.tileX0 = tileX0;
    header.tileY0 = tileY0;
    header.tileWidth = tileWidth;
    header.tileHeight = tileHeight;
    header.tilesAcross = ceilDiv(x1 - tileX0, tileWidth);
    header.tilesDown = ceilDiv(y1 - tileY0, tileHeight);
    return AJ2K_OK;
}

/// SPcod / SPcoc: levels, code-block size and style, transform, and the precinct sizes when
/// `definesPrecincts`. The segment must end exactly after them, as OpenJPEG requires.
bool readCodingStyle(const uint8_t* p, size_t length, bool definesPrecincts, CodingStyle& style)
{
    if (length < 5)
        return false;
    const uint32_t levels = p[0];
    const uint32_t widthLog2 = p[1] + 2u;
    const uint32_t heightLog2 = p[2] + 2u;
    if (levels + 1 > kMaxResolutions || widthLog2 > kMaxCodeBlockLog2 || heightLog2 > kMaxCodeBlockLog2 ||
        widthLog2 + heightLog2 > kMaxCodeBlockAreaLog2 || p[4] > 1)
        return false;
    style = CodingStyle{};
    style.resolutions = static_cast<uint8_t>(levels + 1);
    style.codeBlockWidthLog2 = static_cast<uint8_t>(widthLog2);
    style.codeBlockHeightLog2 = static_cast<uint8_t>(heightLog2);
    style.codeBlockStyle = p[3];
    style.precinctWidthLog2.fill(kDefaultPrecinctLog2);
    style.precinctHeightLog2.fill(kDefaultPrecinctLog2);
    if (!definesPrecincts)
        return length == 5;
    if (length != 5u + style.resolutions)
        return false;
    for (uint32_t r = 0; r < style.resolutions; ++r) {
        const uint8_t widthLog2Precinct = p[5 + r] & 0x0F;
        const uint8_t heightLog2Precinct = p[5 + r] >> 4;
        if (r > 0 && (widthLog2Precinct == 0 || heightLog2Precinct == 0))
            return false;
        style.precinctWidthLog2[r] = widthLog2Precinct;
        style.precinctHeightLog2[r] = heightLog2Precinct;
    }
    return true;
}

/// Adds `style` unless the component has it already; AJ2K_ERR_LIMIT beyond AJ2K_MAX_CODING_STYLES.
int addStyle(ComponentHeader& component, const CodingStyle& style)
{
    if (std::find(component.styles.begin(), component.styles.end(), style) != component.styles.end())
        return AJ2K_OK;
    if (component.styles.size() >= AJ2K_MAX_CODING_STYLES)
        return AJ2K_ERR_LIMIT;
    component.styles.push_back(style);
    return AJ2K_OK;
}

/// COD: progression, layers and transform for the header, and a coding style for every component.
int readCod(const Segment& cod, CodestreamHeader& header)
{
    if (cod.length < 5)
        return AJ2K_ERR_HEADER;
    const uint8_t* p = cod.body;
    const uint32_t layers = readBig16(p + 2);
    const uint8_t transform = p[4];
    CodingStyle style;
    if (layers == 0 || transform > 1 || !readCodingStyle(p + 5, cod.length - 5, (p[0] & 1) != 0, style))
        return AJ2K_ERR_HEADER;
    header.layers = std::max(header.layers, layers);
    header.componentTransform = header.componentTransform || transform != 0;
    for (auto& component : header.components) {
        const int status = addStyle(component, style);
        if (status != AJ2K_OK)
            return status;
    }
    return AJ2K_OK;
}

/// COC: a coding style for one component (its index takes two bytes beyond 256 components).
int readCoc(const Segment& coc, CodestreamHeader& header)
{
    const size_t indexBytes = header.components.size() > 256 ? 2 : 1;
    if (coc.length < indexBytes + 1)
        return AJ2K_ERR_HEADER;
    const uint8_t* p = coc.body;
    const uint32_t index = indexBytes == 2 ? readBig16(p) : p[0];
    CodingStyle style;
    if (index >= header.components.size() ||
        !readCodingStyle(p + indexBytes + 1, coc.length - indexBytes - 1, (p[indexBytes] & 1) != 0, style))
        return AJ2K_ERR_HEADER;
    return addStyle(header.components[index], style);
}

int checkLimits(const CodestreamHeader& header)
{
    if (header.width() > AJ2K_MAX_DIMENSION || header.height() > AJ2K_MAX_DIMENSION ||
        uint64_t(header.width()) * header.height() > AJ2K_MAX_PIXELS ||
        header.components.size() > AJ2K_MAX_COMPONENTS || header.tiles() > AJ2K_MAX_TILES)
        return AJ2K_ERR_LIMIT;
    return AJ2K_OK;
}

/// Follows the tile-parts from the first SOT: each header's COD and COC add coding styles. Stops at
/// EOC, at the end of the data, at a tile-part running to the end (Psot 0) or at the first damage
/// (OpenJPEG stops there as well). AJ2K_ERR_LIMIT when the styles exceed their limit.
int scanTileParts(const uint8_t* data, size_t size, size_t position, CodestreamHeader& header)
{
    const uint64_t tiles = header.tiles();
    while (size - position >= 2) {
        const uint16_t marker = readBig16(data + position);
        if (marker == kEoc)
            return AJ2K_OK;
        if (marker != kSot || size - position < kSotLength || readBig16(data + position + 2) != 10 ||
            readBig16(data + position + 4) >= tiles)
            return AJ2K_OK;
        const uint32_t partLength = readBig32(data + position + 6);
        SegmentReader reader(data, size, position + kSotLength);
        Segment segment;
        bool reachedData = partLength == kSotLength;  // a tile-part without data
        while (!reachedData && reader.next(segment) && segment.marker != kEoc) {
            int status = AJ2K_OK;
            if (segment.marker == kSod)
                reachedData = true;
            else if (segment.marker == kCod)
                status = readCod(segment, header);
            else if (segment.marker == kCoc)
                status = readCoc(segment, header);
            if (status == AJ2K_ERR_LIMIT)
                return status;
            if (status != AJ2K_OK)
                break;
        }
        if (!reachedData || (partLength != 0 && partLength < reader.position() - position))
            return AJ2K_OK;
        if (partLength == 0 || partLength > size - position)
            return AJ2K_OK;  // the last tile-part, or data cut short: nothing after it is read
        position += partLength;
    }
    return AJ2K_OK;
}

}  // namespace

bool CodingStyle::operator==(const CodingStyle& other) const
{
    return resolutions == other.resolutions && codeBlockWidthLog2 == other.codeBlockWidthLog2 &&
           codeBlockHeightLog2 == other.codeBlockHeightLog2 && codeBlockStyle == other.codeBlockStyle &&
           precinctWidthLog2 == other.precinctWidthLog2 && precinctHeightLog2 == other.precinctHeightLog2;
}

int readCodestreamHeader(const uint8_t* data, size_t size, CodestreamHeader& header)
{
    header = CodestreamHeader{};
    if (size < 4 || readBig16(data) != kSoc || readBig16(data + 2) != kSiz)
        return AJ2K_ERR_HEADER;
    SegmentReader reader(data, size, 2);
    Segment segment;
    if (!reader.next(segment))
        return AJ2K_ERR_HEADER;
    int status = readSiz(segment, header);
    if (status == AJ2K_OK)
        status = checkLimits(header);
    if (status != AJ2K_OK)
        return status;

    bool sawCod = false;
    for (;;) {
        const size_t segmentStart = reader.position();
        if (!reader.next(segment) || segment.marker == kSod || segment.marker == kEoc)
            return AJ2K_ERR_HEADER;  // the main header ends with the first SOT
        switch (segment.marker) {
        case kSot:
            return sawCod ? scanTileParts(data, size, segmentStart, header) : AJ2K_ERR_HEADER;
        case kCod:
            status = readCod(segment, header);
            sawCod = true;
            break;
        case kCoc:
            status = readCoc(segment, header);
            break;
        case kMct:
        case kMcc:
        case kMco:
            header.copiedPerTileBytes += segment.length;
            break;
        case kSiz:
            return AJ2K_ERR_HEADER;
        default:
            break;  // quantisation, progression changes, comments, lengths: no bearing on the cost
        }
        if (status != AJ2K_OK)
            return status;
    }
}

}  // namespace ajpeg2000
