// `tarn-codecs dump-bmp INPUT OUT.bmp`: decodes the first picture of a media file and writes it as a
// bitmap through the library's bitmap dump.

#include <cstdio>

#include <tarn/codec_diagnostics.h>

#include "tarn-codecs/clip_decoding.h"
#include "tarn-codecs/command.h"

namespace {

// Exit codes: 2 for a wrong argument count, 1 for a read, codec kind, decode or write failure, 0
// on success.
int runDumpBmp(const tarntool::Arguments& args)
{
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: tarn-codecs dump-bmp INPUT OUT.bmp\n");
        return 2;
    }
    const auto media = tarnsamples::readPackets(args[0]);
    // A codec id of 0 from readPackets is taken to mean the file could not be read.
    if (media.codecId == 0) {
        std::fprintf(stderr, "dump-bmp: cannot read %s\n", args[0].c_str());
        return 1;
    }
    // A readable stream still fails when no codec kind maps to its codec.
    if (media.kind == tarncodecs::NONE) {
        std::fprintf(stderr, "dump-bmp: %s: no codec kind decodes this stream\n", args[0].c_str());
        return 1;
    }
    // Decodes with the stream's own kind; only the first picture and the reported size are used
    // afterwards.
    const auto decoded = tarntool::decodeClip(media, media.kind, true);
    if (!decoded.first) {
        std::fprintf(stderr, "dump-bmp: %s: no picture decoded\n", args[0].c_str());
        return 1;
    }
    if (!tarncodecs::dumpFrameToBitmap(*decoded.first, args[1])) {
        std::fprintf(stderr, "dump-bmp: cannot write %s\n", args[1].c_str());
        return 1;
    }
    std::printf("%s: %ux%u picture written to %s\n", args[0].c_str(), decoded.width, decoded.height, args[1].c_str());
    return 0;
}

tarntool::CommandRegistration registration("dump-bmp", "dump-bmp INPUT OUT.bmp  write the first picture of a file as a bitmap",
                                           runDumpBmp);

}  // namespace
