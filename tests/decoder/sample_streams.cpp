/*
 * Helpers that run the ffmpeg command-line tool and libavformat for the tests: making a stream
 * file, reading the raw packets of a file's first-choice video stream, and collecting FFmpeg's own
 * per-frame MD5s as a reference. Each reports failure by returning an empty path or an empty list
 * rather than by throwing.
 */
#include "sample_streams.h"

#include <cstdio>
#include <memory>
#include <sstream>

#include "codecs/backends/ffmpeg_ptr.h"

namespace tarn::test {
namespace {

// Reads the child's whole standard output in 4096-byte chunks until fread gives 0; the exit status
// from pclose is not looked at, so a failed command shows only as short or empty output.
std::string runAndCapture(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        output.append(chunk, n);
    pclose(pipe);
    return output;
}

}  // namespace

std::string makeStream(const std::string& dir, const std::string& fileName, const std::string& arguments)
{
    const std::string path = dir + "/" + fileName;
    const std::string command = "ffmpeg -nostdin -y -loglevel error " + arguments + " '" + path + "'";
    // The path comes back only when ffmpeg exits with status 0; -y lets an existing file of that
    // name be overwritten.
    return std::system(command.c_str()) == 0 ? path : std::string();
}

Packets readVideoPackets(const std::string& path)
{
    Packets packets;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
        return packets;
    // From here the wrapper owns the context, so each early return below closes the input; every
    // failure gives an empty list.
    tarncodecs::ffmpeg::InputFormatContextPtr input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0)
        return packets;
    const int stream = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0)
        return packets;
    tarncodecs::ffmpeg::PacketPtr packet(av_packet_alloc());
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == stream)
            packets.emplace_back(packet->data, packet->data + packet->size);
        av_packet_unref(packet.get());
    }
    return packets;
}

std::vector<std::string> ffmpegFrameMd5(const std::string& path, const std::string& pixelFormat)
{
    std::vector<std::string> hashes;
    std::istringstream lines(
        runAndCapture("ffmpeg -nostdin -loglevel error -i '" + path +
                      "' -map 0:v:0 -fps_mode passthrough -f framemd5 -pix_fmt " + pixelFormat + " -"));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        // The MD5 is the last comma-separated field, so for a line such as "0, 0, 0, 1, 9216,
        // <md5>" the text after the final comma, minus leading spaces, is kept; header lines start
        // with '#'.
        const size_t comma = line.rfind(',');
        if (comma == std::string::npos)
            continue;
        const size_t start = line.find_first_not_of(' ', comma + 1);
        hashes.push_back(line.substr(start));
    }
    return hashes;
}

}  // namespace tarn::test
