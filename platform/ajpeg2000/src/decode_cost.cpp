#include "decode_cost.h"

#include <algorithm>
#include <limits>

namespace ajpeg2000 {
namespace {

// What OpenJPEG 2.5 allocates, in bytes, measured on this build with a counting allocator and rounded
// up (tests/jpeg2000_memory checks the sum against measured peaks):
constexpr uint64_t kTileBytes = 12 * 1024;      // coding parameters (POCs, rates) and index entries of one tile
constexpr uint64_t kTileComponentBytes = 1280;  // a component's coding parameters in one tile
constexpr uint64_t kPrecinctBytes = 256;        // a precinct record and its two tag-tree headers, per band
constexpr uint64_t kCodeBlockBytes = 448;       // a code-block, its 10 segment records and its tag-tree nodes
constexpr uint64_t kSegmentRecordBytes = 24;    // one more segment of a terminated code-block
constexpr uint64_t kChunkRecordBytes = 16;      // one piece of a code-block's compressed data
constexpr uint64_t kMaxPasses = 109;            // coding passes of a code-block (OpenJPEG's bound)
constexpr uint64_t kSegmentedStyles = 0x05;     // bypass, termination on every pass: a segment per pass
constexpr uint64_t kRecordBytesPerInputByte = 64;  // packet headers need a few bits per new record
constexpr uint64_t kThreadBytes = 1u << 20;     // a thread's code-block and wavelet job buffers
constexpr uint64_t kWaveletBytesPerSample = 128;  // a thread's wavelet rows: lanes x longest tile side
constexpr uint64_t kPacketTableEntryBytes = 2;  // the packet iterator's inclusion table
constexpr uint64_t kSampleBytes = 4;            // OpenJPEG keeps every sample in 32 bits
constexpr uint64_t kLibraryBytes = 2u << 20;    // this library's tables, the input buffer, JP2 boxes

uint64_t add(uint64_t a, uint64_t b)
{
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

uint64_t mul(uint64_t a, uint64_t b)
{
    return b != 0 && a > std::numeric_limits<uint64_t>::max() / b ? std::numeric_limits<uint64_t>::max() : a * b;
}

int64_t floorDivPow2(int64_t a, uint32_t log2)
{
    return a >= 0 ? a >> log2 : -((-a + (int64_t(1) << log2) - 1) >> log2);
}

int64_t ceilDivPow2(int64_t a, uint32_t log2)
{
    return -floorDivPow2(-a, log2);
}

int64_t ceilDiv(int64_t a, int64_t b)
{
    return (a + b - 1) / b;
}

/// Cells of a grid of 2^log2 (anchored at 0) that [a, b) meets; 0 when it is empty.
uint64_t cellsMeeting(int64_t a, int64_t b, uint32_t log2)
{
    return b > a ? static_cast<uint64_t>(ceilDivPow2(b, log2) - floorDivPow2(a, log2)) : 0;
}

/// Samples of [a, b) on the component grid after `reduction` halvings.
uint64_t reducedLength(int64_t a, int64_t b, uint32_t reduction)
{
    return static_cast<uint64_t>(ceilDivPow2(b, reduction) - ceilDivPow2(a, reduction));
}

/// A component's area on its own grid, and the longest tile side on it.
struct ComponentArea {
    int64_t x0, y0, x1, y1;
    int64_t tileWidth, tileHeight;  ///< at most the area
};

ComponentArea areaOf(const CodestreamHeader& header, const ComponentHeader& component)
{
    ComponentArea area{};
    area.x0 = ceilDiv(header.x0, component.dx);
    area.y0 = ceilDiv(header.y0, component.dy);
    area.x1 = ceilDiv(header.x1, component.dx);
    area.y1 = ceilDiv(header.y1, component.dy);
    area.tileWidth = std::min<int64_t>(area.x1 - area.x0, ceilDiv(header.tileWidth, component.dx) + 1);
    area.tileHeight = std::min<int64_t>(area.y1 - area.y0, ceilDiv(header.tileHeight, component.dy) + 1);
    return area;
}

struct BlockCount {
    uint64_t precincts = 0;   ///< precinct records: one per precinct and band
    uint64_t codeBlocks = 0;
    uint64_t mostPrecinctsInATile = 0;  ///< at one resolution
};

/// Precincts and code-blocks of one component coded with `style`, summed over all tiles (OpenJPEG
/// builds them tile by tile). Along an axis the tiles' counts add up to the whole image's count plus at
/// most one per tile border; precinct borders fall on code-block borders and add none.
BlockCount countBlocks(const CodestreamHeader& header, const ComponentArea& area, const CodingStyle& style)
{
    static constexpr int kBandX[3] = {1, 0, 1};  // HL, LH, HH
    static constexpr int kBandY[3] = {0, 1, 1};
    const uint64_t tileBordersX = header.tilesAcross - 1;
    const uint64_t tileBordersY = header.tilesDown - 1;
    BlockCount count;
    for (uint32_t r = 0; r < style.resolutions; ++r) {
        const uint32_t level = style.resolutions - 1 - r;
        const int64_t rx0 = ceilDivPow2(area.x0, level), rx1 = ceilDivPow2(area.x1, level);
        const int64_t ry0 = ceilDivPow2(area.y0, level), ry1 = ceilDivPow2(area.y1, level);
        const uint32_t precinctWidthLog2 = style.precinctWidthLog2[r];
        const uint32_t precinctHeightLog2 = style.precinctHeightLog2[r];
        uint64_t precinctsX = cellsMeeting(rx0, rx1, precinctWidthLog2);
        uint64_t precinctsY = cellsMeeting(ry0, ry1, precinctHeightLog2);
        if (precinctsX == 0 || precinctsY == 0)
            continue;  // empty in every tile
        const int64_t tileWidth = ceilDivPow2(area.tileWidth, level) + 1;
        const int64_t tileHeight = ceilDivPow2(area.tileHeight, level) + 1;
        const uint64_t tilePrecincts = mul(cellsMeeting(0, tileWidth, precinctWidthLog2) + 1,
                                           cellsMeeting(0, tileHeight, precinctHeightLog2) + 1);
        count.mostPrecinctsInATile = std::max(count.mostPrecinctsInATile, tilePrecincts);
        precinctsX += tileBordersX;
        precinctsY += tileBordersY;

        const uint32_t bands = r == 0 ? 1 : 3;
        count.precincts = add(count.precincts, mul(bands, mul(precinctsX, precinctsY)));
        // Precincts bound code-blocks: above the lowest resolution a band's precinct is half the size.
        const uint32_t halving = r == 0 ? 0 : 1;
        const uint32_t blockWidthLog2 = std::min<uint32_t>(style.codeBlockWidthLog2, precinctWidthLog2 - halving);
        const uint32_t blockHeightLog2 = std::min<uint32_t>(style.codeBlockHeightLog2, precinctHeightLog2 - halving);
        for (uint32_t band = 0; band < bands; ++band) {
            int64_t bx0 = rx0, bx1 = rx1, by0 = ry0, by1 = ry1;
            if (r > 0) {
                bx0 = ceilDivPow2(area.x0 - (int64_t(kBandX[band]) << level), level + 1);
                bx1 = ceilDivPow2(area.x1 - (int64_t(kBandX[band]) << level), level + 1);
                by0 = ceilDivPow2(area.y0 - (int64_t(kBandY[band]) << level), level + 1);
                by1 = ceilDivPow2(area.y1 - (int64_t(kBandY[band]) << level), level + 1);
            }
            const uint64_t blocksX = cellsMeeting(bx0, bx1, blockWidthLog2);
            const uint64_t blocksY = cellsMeeting(by0, by1, blockHeightLog2);
            if (blocksX == 0 || blocksY == 0)
                continue;
            count.codeBlocks = add(count.codeBlocks, mul(blocksX + tileBordersX, blocksY + tileBordersY));
        }
    }
    return count;
}

/// Segment and chunk records of one code-block: a chunk per contribution (a layer, or a pass when
/// every pass is terminated), kept in an array that doubles.
uint64_t recordBytesPerBlock(const CodingStyle& style, uint32_t layers)
{
    const bool segmented = (style.codeBlockStyle & kSegmentedStyles) != 0;
    const uint64_t chunks = segmented ? kMaxPasses : std::min<uint64_t>(layers, kMaxPasses);
    const uint64_t segments = segmented ? kSegmentRecordBytes * (kMaxPasses + 10) : 0;
    return kChunkRecordBytes * (2 * chunks + 2) + segments;
}

}  // namespace

uint64_t DecodeCost::total() const
{
    return add(add(beforePicture(), samples), planes);
}

uint64_t DecodeCost::beforePicture() const
{
    return add(add(add(tileParameters, blocks), add(packets, stream)), working);
}

DecodeCost estimateDecodeCost(const ImageHeader& header, uint32_t reduction, uint32_t threads, uint64_t inputBytes)
{
    const CodestreamHeader& codestream = header.codestream;
    const uint64_t tiles = codestream.tiles();
    const uint64_t components = codestream.components.size();
    DecodeCost cost;

    cost.tileParameters = mul(tiles, add(kTileBytes + components * kTileComponentBytes, codestream.copiedPerTileBytes));

    // OpenJPEG builds the precincts and code-blocks of every component and resolution, decoded or not.
    uint64_t records = 0;
    uint64_t mostPrecinctsInATile = 0;
    uint32_t mostResolutions = 0;
    int64_t longestTileSide = 0;
    for (const auto& component : codestream.components) {
        const ComponentArea area = areaOf(codestream, component);
        longestTileSide = std::max({longestTileSide, area.tileWidth, area.tileHeight});
        uint64_t blockBytes = 0, recordBytes = 0;
        for (const auto& style : component.styles) {
            const BlockCount count = countBlocks(codestream, area, style);
            const uint64_t bytes = add(mul(count.precincts, kPrecinctBytes), mul(count.codeBlocks, kCodeBlockBytes));
            blockBytes = std::max(blockBytes, bytes);
            recordBytes = std::max(recordBytes, mul(count.codeBlocks, recordBytesPerBlock(style, codestream.layers)));
            mostPrecinctsInATile = std::max(mostPrecinctsInATile, count.mostPrecinctsInATile);
            mostResolutions = std::max<uint32_t>(mostResolutions, style.resolutions);
        }
        cost.blocks = add(cost.blocks, blockBytes);
        records = add(records, recordBytes);
    }

    // Each tile's packet iterator marks every (layer, resolution, component, precinct) it has seen.
    cost.packets = mul(mul(tiles, kPacketTableEntryBytes),
                       mul(mul(codestream.layers + 1ull, mostResolutions), mul(components, mostPrecinctsInATile)));

    cost.stream = add(inputBytes, std::min(mul(inputBytes, kRecordBytesPerInputByte), records));

    // Decoded samples: the picture, and for several tiles one tile's buffer beside it.
    for (uint32_t c : header.plan.decodedComponents) {
        const ComponentArea area = areaOf(codestream, codestream.components[c]);
        cost.samples = add(cost.samples, mul(kSampleBytes, mul(reducedLength(area.x0, area.x1, reduction),
                                                               reducedLength(area.y0, area.y1, reduction))));
        if (tiles > 1) {
            cost.samples = add(cost.samples, mul(kSampleBytes, mul(reducedLength(0, area.tileWidth, reduction) + 1,
                                                                   reducedLength(0, area.tileHeight, reduction) + 1)));
        }
    }

    const uint64_t width = (codestream.width() >> reduction) + 1;
    const uint64_t height = (codestream.height() >> reduction) + 1;
    cost.planes = mul(2, mul(width, height));
    cost.working = add(mul(std::max(threads, 1u), kThreadBytes + kWaveletBytesPerSample * uint64_t(longestTileSide)),
                       kLibraryBytes + 3 * width);
    return cost;
}

}  // namespace ajpeg2000
