// Writes seeds for jpeg2000_fuzzer: code streams and JP2 files of the shapes that used to cost
// gigabytes and seconds (8192 x 8192 with 4 x 4 code-blocks, 16 components, a 255-column palette, 1 x 1
// code-blocks, 16384 tiles, 65535 layers, coding styles switched in tile-parts, 38-bit samples) and
// small palette and channel layouts. (Transform records repeated per tile need tens of kilobytes of
// data, which would raise the fuzzer's input length for all: tests/jpeg2000 covers them.) Each file is the reduction
// byte the fuzzer reads first, then the image; the streams come from tests/common/jpeg2000_streams.
//   make_jpeg2000_corpus DIRECTORY

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "common/jpeg2000_streams.h"

namespace {

namespace streams = tarn::test::jpeg2000;
using streams::shapeOf;

streams::Jp2Boxes paletteBoxes(uint32_t columns, uint32_t colourSpace)
{
    streams::Jp2Boxes boxes;
    boxes.colourSpace = colourSpace;
    for (uint32_t c = 0; c < columns; ++c) {
        streams::PaletteColumn column{8, {}};
        for (uint32_t entry = 0; entry < 16; ++entry)
            column.values.push_back((entry * 17 + c * 85) & 0xFF);
        boxes.palette.push_back(column);
        boxes.mappings.push_back({0, true, static_cast<uint8_t>(c)});
    }
    return boxes;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    struct Seed {
        std::string name;
        std::vector<uint8_t> data;
    };
    std::vector<Seed> seeds;
    seeds.push_back({"8192x8192_codeblocks_4x4.j2k", streams::emptyCodestream(shapeOf(8192, 8192, 1, 2))});
    seeds.push_back(
        {"2048x2048_16_components_codeblocks_4x4.j2k", streams::emptyCodestream(shapeOf(2048, 2048, 16, 2))});
    seeds.push_back({"2048x2048_4_components_codeblocks_4x4.j2k", streams::emptyCodestream(shapeOf(2048, 2048, 4, 2))});
    seeds.push_back({"2048x2048_1_component_codeblocks_4x4.j2k", streams::emptyCodestream(shapeOf(2048, 2048, 1, 2))});
    seeds.push_back({"1024x1024_palette_255_columns.jp2",
                     streams::jp2File(streams::emptyCodestream(shapeOf(1024, 1024, 1, 6)), paletteBoxes(255, 16))});
    {
        auto s = shapeOf(4096, 4096, 1, 6);
        s.precinctLog2.assign(s.levels + 1, 1);
        s.withPackets = false;
        seeds.push_back({"4096x4096_codeblocks_1x1.j2k", streams::emptyCodestream(s)});
    }
    {
        auto s = shapeOf(128, 128, 16, 6);
        s.tileWidth = s.tileHeight = 1;
        s.levels = 0;
        s.writtenTiles = 1;  // the cost follows from the main header
        seeds.push_back({"16384_tiles_16_components.j2k", streams::emptyCodestream(s)});
    }
    {
        auto s = shapeOf(256, 256, 16, 6);
        s.layers = 65535;
        s.levels = 32;
        s.withPackets = false;
        seeds.push_back({"65535_layers_33_resolutions.j2k", streams::emptyCodestream(s)});
    }
    {
        auto s = shapeOf(8192, 8192, 1, 6);
        s.tilePartCodeBlockLog2 = 2;
        seeds.push_back({"tile_part_switches_to_codeblocks_4x4.j2k", streams::emptyCodestream(s)});
    }
    {
        auto s = shapeOf(64, 64, 1, 6);
        s.precision = 38;
        seeds.push_back({"38_bit_samples.j2k", streams::emptyCodestream(s)});
    }
    const auto index = streams::emptyCodestream(shapeOf(64, 64, 1, 6));
    seeds.push_back({"64x64_palette_rgb.jp2", streams::jp2File(index, paletteBoxes(3, 16))});
    {
        auto boxes = paletteBoxes(4, 16);
        boxes.definitions = {{0, 1, 0}, {1, 0, 3}, {2, 0, 2}, {3, 0, 1}};
        seeds.push_back({"64x64_palette_alpha_bgr_definitions.jp2", streams::jp2File(index, boxes)});
    }
    seeds.push_back({"64x64_palette_grey.jp2", streams::jp2File(index, paletteBoxes(1, 17))});
    seeds.push_back({"64x64_16_components.j2k", streams::emptyCodestream(shapeOf(64, 64, 16, 6))});
    {
        auto s = shapeOf(64, 64, 3, 5);
        s.componentTransform = true;
        s.precision = 12;
        s.tileWidth = s.tileHeight = 16;
        s.layers = 3;
        s.precinctLog2 = {2, 3, 3, 4, 4, 5};
        seeds.push_back({"64x64_tiles_layers_precincts_transform.j2k", streams::emptyCodestream(s)});
    }

    for (const Seed& seed : seeds) {
        const std::string path = std::string(argv[1]) + "/" + seed.name;
        std::ofstream out(path, std::ios::binary);
        out.put(0);  // reduction 0
        out.write(reinterpret_cast<const char*>(seed.data.data()), static_cast<std::streamsize>(seed.data.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
