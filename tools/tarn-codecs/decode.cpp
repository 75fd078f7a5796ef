// `tarn-codecs decode INPUT [--type LETTER] [--framemd5] [--bmp DIR] [--png DIR] [--hw]`: demuxes a media file, feeds
// every packet as one payload through the library's Decoder, drains it at the end of input, and reports.
// With --type p|n (or P|N) INPUT is one raw wavelet field file, decoded as a single payload.

#include <chrono>
#include <cstdio>
#include <string>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <tarn/codec_diagnostics.h>
#include <tarn/decoder.h>

#include "tarn-codecs/command.h"
#include "tarn-codecs/decoder_run.h"

namespace tarntool {
namespace {

using Clock = std::chrono::steady_clock;

// MD5 of Y, then U, then V, each row without its padding: FFmpeg's framemd5 of a planar 4:2:0 picture.
std::string planesMd5(const tarn::VideoFrame& frame)
{
    // Each row is hashed at the plane's visible width only, so stride padding does not change the
    // digest. The planes are hashed in Y, U, V order.
    QCryptographicHash hash(QCryptographicHash::Md5);
    for (int row = 0; row < frame.heightY(); ++row)
        hash.addData(reinterpret_cast<const char*>(frame.lineY(row)), frame.widthY());
    for (int row = 0; row < frame.heightU(); ++row)
        hash.addData(reinterpret_cast<const char*>(frame.lineU(row)), frame.widthU());
    for (int row = 0; row < frame.heightV(); ++row)
        hash.addData(reinterpret_cast<const char*>(frame.lineV(row)), frame.widthV());
    return hash.result().toHex().toStdString();
}

// The frame's planes packed into a decoded picture, for the library's bitmap dump.
bool writeBitmap(const tarn::VideoFrame& frame, const std::string& path)
{
    // The picture is sized from the luma plane; any pixel format other than planar 4:2:2 is
    // treated as 4:2:0.
    const auto width = static_cast<uint32_t>(frame.widthY());
    const auto height = static_cast<uint32_t>(frame.heightY());
    const bool is422 = frame.pixelFormat() == tarn::VideoFrame::Format_YUV422P;
    tarncodecs::DecodedFrame picture(width, height, is422 ? tarncodecs::PixelYUV422P : tarncodecs::PixelYUV420P);
    picture.setColorRange(frame.colorRange());  // the samples keep their levels
    const int widths[3] = {frame.widthY(), frame.widthU(), frame.widthV()};
    const int heights[3] = {frame.heightY(), frame.heightU(), frame.heightV()};
    for (int p = 0; p < 3; ++p) {
        tarncodecs::Plane& plane = picture.plane(p);
        // Returns false when a plane has no memory or when a source row is wider than the
        // destination stride.
        if (!plane.data->data() || widths[p] > int(plane.stride))
            return false;
        // Rows are copied only while a whole stride still fits in the plane buffer, so a short
        // buffer leaves the remaining rows uncopied instead of being overrun.
        for (int row = 0; row < heights[p] && uint32_t(row + 1) * plane.stride <= plane.data->size(); ++row) {
            const uchar* source = p == 0 ? frame.lineY(row) : p == 1 ? frame.lineU(row) : frame.lineV(row);
            std::copy(source, source + widths[p], plane.data->data() + size_t(row) * plane.stride);
        }
    }
    return tarncodecs::dumpFrameToBitmap(picture, path);
}

struct Options {
    std::string input;
    unsigned char letter = 0;
    bool framemd5 = false;
    std::string bmpDir;
    std::string pngDir;  ///< frames saved through VideoFrame::save
    bool hardware = false;
};

// Options may come in any order, and the first argument not starting with '-' is the input.
// Parsing fails on an unknown option, a second input, a missing option value, or a --type value
// that is not exactly one character; it also fails when no input is given.
bool parse(const Arguments& args, Options& options)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--framemd5") {
            options.framemd5 = true;
        } else if (arg == "--hw") {
            options.hardware = true;
        } else if (arg == "--type" && i + 1 < args.size() && args[i + 1].size() == 1) {
            // For example, "--type p" sets the letter 'p', while "--type pp" fails parsing.
            options.letter = static_cast<unsigned char>(args[++i][0]);
        } else if (arg == "--bmp" && i + 1 < args.size()) {
            options.bmpDir = args[++i];
        } else if (arg == "--png" && i + 1 < args.size()) {
            options.pngDir = args[++i];
        } else if (!arg.empty() && arg[0] != '-' && options.input.empty()) {
            options.input = arg;
        } else {
            return false;
        }
    }
    return !options.input.empty();
}

int runDecode(const Arguments& args)
{
    Options options;
    if (!parse(args, options)) {
        std::fprintf(stderr,
                     "usage: tarn-codecs decode INPUT [--type LETTER] [--framemd5] [--bmp DIR] [--png DIR] [--hw]\n");
        return 2;
    }
    // The output folders are created before decoding, so a bad path fails at once instead of after
    // a long decode.
    if (!options.pngDir.empty() && !QDir().mkpath(QString::fromStdString(options.pngDir))) {
        std::fprintf(stderr, "decode: cannot create %s\n", options.pngDir.c_str());
        return 1;
    }
    if (!options.bmpDir.empty() && !QDir().mkpath(QString::fromStdString(options.bmpDir))) {
        std::fprintf(stderr, "decode: cannot create %s\n", options.bmpDir.c_str());
        return 1;
    }

    int index = 0;
    bool bitmapsOk = true;
    // Called for every frame in output order. index counts only the frames that could be mapped,
    // and it numbers both the file names and the framemd5 lines.
    const auto onFrame = [&](const tarn::VideoFrame& frame) {
        if (!frame.map())
            return;
        if (options.framemd5)
            std::printf("%d, %d, %d, %s\n", index, frame.widthY(), frame.heightY(), planesMd5(frame).c_str());
        if (!options.bmpDir.empty()) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame_%05d.bmp", index);
            // writeBitmap still runs after an earlier failure, and any single failure keeps
            // bitmapsOk false.
            bitmapsOk = writeBitmap(frame, options.bmpDir + name) && bitmapsOk;
        }
        if (!options.pngDir.empty()) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame_%05d.png", index);
            const QString path = QString::fromStdString(options.pngDir + name);
            frame.save(path);  // reports nothing: check that the file is there
            bitmapsOk = QFileInfo::exists(path) && bitmapsOk;
        }
        frame.unmap();
        ++index;
    };

    const Clock::time_point start = Clock::now();
    Clock::time_point lastProgress = start;
    // Progress goes to stderr: nothing during the first three seconds, then at most one line per
    // second.
    const auto onProgress = [&](size_t done, size_t total) {
        const Clock::time_point now = Clock::now();
        if (now - start < std::chrono::seconds(3) || now - lastProgress < std::chrono::seconds(1))
            return;
        lastProgress = now;
        std::fprintf(stderr, "decode: %zu/%zu units, %d frames\n", done, total, index);
    };

    const DecoderRun run = decodeFile(options.input, options.letter, options.hardware, onFrame, onProgress);
    if (!run.error.empty()) {
        std::fprintf(stderr, "decode: %s: %s\n", options.input.c_str(), run.error.c_str());
        return 1;
    }
    // With --framemd5, stdout carries only the hash lines, so the summary goes to stderr instead.
    FILE* report = options.framemd5 ? stderr : stdout;
    std::fprintf(report, "decode: %s: type '%c', %zu units, %d frames (%dx%d), %.1f ms in the decoder\n",
                 options.input.c_str(), run.letter, run.units, run.frames, run.width, run.height,
                 double(run.decodingNanoSecs) / 1e6);
    // A run that reports no error but produces no picture still exits with 1, and so do missing
    // picture files; usage errors exit with 2.
    if (run.frames == 0) {
        std::fprintf(stderr, "decode: %s: no picture decoded\n", options.input.c_str());
        return 1;
    }
    if (!bitmapsOk) {
        std::fprintf(stderr, "decode: cannot write every picture file\n");
        return 1;
    }
    return 0;
}

// This static object registers the sub-command during static initialisation, before main runs.
CommandRegistration registration(
    "decode", "decode INPUT [--type LETTER] [--framemd5] [--bmp DIR] [--png DIR] [--hw]  decode a file through Decoder",
    runDecode);

}  // namespace
}  // namespace tarntool
