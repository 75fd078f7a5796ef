/*
 * Lists the bundled sample clips and turns a media file into coded units with their timestamps.
 * readPackets takes one of three paths: .mxg files are cut into JPEG frames by scanning markers,
 * files starting with a JPEG 2000 signature box or code stream become a single unit, and all other
 * files are demuxed through libavformat. The demux path takes the best video stream and, for some
 * codecs, passes its packets through a libavcodec bitstream filter. Every path keeps packets and
 * pts the same length, using INT64_MIN where no timestamp is known. decoderPayload then strips an
 * H.265 unit's leading start code.
 */
#include "sample-media/sample_media.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <fstream>
#include <iterator>

#include "codecs/backends/ffmpeg_ptr.h"

namespace tarnsamples {

using namespace tarncodecs;

const std::vector<SampleMedia>& sampleMedia()
{
    // Built once, on the first call, and returned by reference, so pointers that findSample
    // returns stay valid for the rest of the program.
    static const std::vector<SampleMedia> samples = {
        {"h264_bframes_62x34.h264", H264, 'h', 62, 34, 10, "H.264 with B-frames"},
        {"h264_baseline_62x34.h264", H264, 'h', 62, 34, 10, "H.264 baseline, no reordering"},
        {"h265_62x34.hevc", H265, 'f', 62, 34, 10, "H.265 with B-frames"},
        {"mpeg2_61x31.m2v", MPEG2, 'M', 61, 31, 10, "MPEG-2 with B-frames"},
        {"mpeg4_61x31.m4v", MPEG4, 'm', 61, 31, 10, "MPEG-4 part 2 with B-frames"},
        {"mjpeg420_61x31.mjpeg", MJPEG, 'j', 61, 31, 10, "Motion JPEG 4:2:0"},
        {"mjpeg422_61x31.mjpeg", MJPEG, 'j', 61, 31, 10, "Motion JPEG 4:2:2"},
        {"mxpeg_61x31.mxg", MXPEG, 'x', 61, 31, 8, "MxPEG key frame and delta frames"},
    };
    return samples;
}

const SampleMedia* findSample(CodecKind kind)
{
    // Returns the first entry of the kind, so MJPEG gives the 4:2:0 clip; kinds with no entry,
    // such as JPEG2000, give null.
    for (const auto& sample : sampleMedia()) {
        if (sample.kind == kind)
            return &sample;
    }
    return nullptr;
}

CodecKind codecKindOfCodecId(int codecId)
{
    // Any codec without a case, including unknown IDs, maps to NONE.
    switch (codecId) {
    case AV_CODEC_ID_H264: return H264;
    case AV_CODEC_ID_HEVC: return H265;
    case AV_CODEC_ID_JPEG2000: return JPEG2000;
    case AV_CODEC_ID_MPEG2VIDEO: return MPEG2;
    case AV_CODEC_ID_MPEG4: return MPEG4;
    case AV_CODEC_ID_MJPEG: return MJPEG;
    case AV_CODEC_ID_MXPEG: return MXPEG;
    default: return NONE;
    }
}

// Each frame runs from an FF D8 start marker to its FF D9 end marker; bytes outside frames are
// skipped.
std::vector<std::vector<uint8_t>> splitJpegFrames(const std::vector<uint8_t>& data)
{
    std::vector<std::vector<uint8_t>> frames;
    const size_t size = data.size();
    size_t pos = 0;
    while (pos + 1 < size) {
        if (data[pos] != 0xFF || data[pos + 1] != 0xD8) {
            ++pos;
            continue;
        }
        const size_t start = pos;
        pos += 2;
        bool complete = false;
        while (pos + 1 < size) {
            // Bytes other than FF are passed one at a time, which is how entropy-coded data after
            // a segment is crossed.
            if (data[pos] != 0xFF) {
                ++pos;
                continue;
            }
            const uint8_t marker = data[pos + 1];
            if (marker == 0xD9) {
                pos += 2;
                complete = true;
                break;
            }
            // Inside entropy-coded data FF 00 is a stuffed byte and FF D0..D7 a restart marker.
            if (marker == 0x00 || marker == 0xFF || (marker >= 0xD0 && marker <= 0xD7)) {
                // FF FF is fill, so only one byte is taken and the second FF is examined as a new
                // marker prefix.
                pos += marker == 0xFF ? 1 : 2;
                continue;
            }
            // Reading the two length bytes needs index pos + 3 inside the data.
            if (pos + 3 >= size)
                break;
            // The big-endian length counts its own two bytes but not the marker, so FF E0 00 10
            // skips 2 + 16 = 18 bytes.
            const size_t length = (static_cast<size_t>(data[pos + 2]) << 8) | data[pos + 3];
            // A length below 2 cannot even cover itself, so the frame is left incomplete.
            if (length < 2)
                break;
            pos += 2 + length;
        }
        // An unfinished frame stops the whole scan, so no frame after it is returned.
        if (!complete)
            break;
        frames.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(start),
                            data.begin() + static_cast<std::ptrdiff_t>(pos));
    }
    return frames;
}

namespace {

// The match is case-sensitive: a path ending in .MXG does not match.
bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The filter that turns a stream's container packets into self-contained units, or null for none.
const char* bitstreamFilterName(AVCodecID codec)
{
    switch (codec) {
    case AV_CODEC_ID_H264: return "h264_mp4toannexb";  // passes Annex B input through unchanged
    case AV_CODEC_ID_HEVC: return "hevc_mp4toannexb";
    case AV_CODEC_ID_MPEG4:
    case AV_CODEC_ID_MPEG2VIDEO: return "dump_extra";  // codec record before key frames lacking it
    default: return nullptr;
    }
}

ffmpeg::BitstreamFilterPtr openBitstreamFilter(const AVStream& stream)
{
    const char* name = bitstreamFilterName(stream.codecpar->codec_id);
    const AVBitStreamFilter* filter = name ? av_bsf_get_by_name(name) : nullptr;
    AVBSFContext* opened = nullptr;
    // No filter is set up when the codec has none, this libavcodec lacks the name, or allocation
    // fails; demux then keeps packets unfiltered.
    if (!filter || av_bsf_alloc(filter, &opened) < 0)
        return nullptr;
    ffmpeg::BitstreamFilterPtr context(opened);
    // The input parameters and time base must be set before av_bsf_init, which fixes the filter's
    // configuration.
    if (avcodec_parameters_copy(context->par_in, stream.codecpar) < 0)
        return nullptr;
    context->time_base_in = stream.time_base;
    if (av_bsf_init(context.get()) < 0)
        return nullptr;
    return context;
}

void keep(MediaPackets& result, const AVPacket& packet)
{
    // Empty packets are dropped, so every kept unit has bytes and packets and pts grow together.
    if (packet.size <= 0)
        return;
    result.packets.emplace_back(packet.data, packet.data + packet.size);
    result.pts.push_back(packet.pts == AV_NOPTS_VALUE ? INT64_MIN : packet.pts);
}

// Moves every packet the filter has ready into the result.
void drainFilter(AVBSFContext* filter, AVPacket* packet, MediaPackets& result)
{
    // av_bsf_receive_packet returns 0 while output is ready and a negative code once it needs
    // input or has ended; each packet is unreferenced after copying so the same AVPacket can take
    // the next one.
    while (av_bsf_receive_packet(filter, packet) == 0) {
        keep(result, *packet);
        av_packet_unref(packet);
    }
}

MediaPackets demux(const std::string& path)
{
    // Failures before the stream is chosen return no packets, with codecId and kind left at their
    // defaults; after that, the kind is set even if no packet is read.
    MediaPackets result;
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0)
        return result;
    ffmpeg::InputFormatContextPtr input(opened);
    if (avformat_find_stream_info(input.get(), nullptr) < 0)
        return result;
    const int stream = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0)
        return result;
    result.codecId = input->streams[stream]->codecpar->codec_id;
    result.kind = codecKindOfCodecId(result.codecId);
    ffmpeg::PacketPtr packet(av_packet_alloc());
    if (!packet)
        return result;
    ffmpeg::BitstreamFilterPtr filter = openBitstreamFilter(*input->streams[stream]);
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        // Packets from other streams, and empty ones, are released without being kept.
        if (packet->stream_index != stream || packet->size <= 0) {
            av_packet_unref(packet.get());
        } else if (!filter) {
            keep(result, *packet);
            av_packet_unref(packet.get());
        } else if (av_bsf_send_packet(filter.get(), packet.get()) < 0) {
            av_packet_unref(packet.get());  // a packet the filter refuses is dropped, as a decoder would
        } else {
            drainFilter(filter.get(), packet.get(), result);
        }
    }
    // Sending a null packet marks the end of input, so the filter hands over whatever it still
    // holds.
    if (filter && av_bsf_send_packet(filter.get(), nullptr) == 0)
        drainFilter(filter.get(), packet.get(), result);
    return result;
}

// A JPEG 2000 picture file: the JP2 signature box (JP2, JPX, JPH ...; Motion JPEG 2000 files, which carry
// the same box, are clips for libavformat) or a code stream starting with SOC and SIZ.
bool isJpeg2000Picture(const std::vector<uint8_t>& head)
{
    static const uint8_t signature[12] = {0, 0, 0, 0x0c, 'j', 'P', ' ', ' ', 0x0d, 0x0a, 0x87, 0x0a};
    static const uint8_t codeStream[4] = {0xff, 0x4f, 0xff, 0x51};
    // The bare code stream is checked first and needs only 4 bytes; the box form needs 28, so that
    // bytes 20 to 23 can be read as the brand.
    if (head.size() >= 4 && std::equal(codeStream, codeStream + 4, head.begin()))
        return true;
    if (head.size() < 28 || !std::equal(signature, signature + 12, head.begin()))
        return false;
    const std::string brand(head.begin() + 20, head.begin() + 24);
    return brand != "mjp2" && brand != "mj2s";
}

std::vector<uint8_t> readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this a variable initialisation rather than a function
    // declaration; a file that cannot be opened gives an empty vector.
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

MediaPackets readPackets(const std::string& path)
{
    // MxPEG files bypass libavformat: frames are split from the raw bytes, none has a timestamp,
    // and the codec is set only when at least one frame was found.
    if (endsWith(path, ".mxg")) {
        MediaPackets result;
        result.packets = splitJpegFrames(readWholeFile(path));
        result.pts.assign(result.packets.size(), INT64_MIN);
        if (!result.packets.empty()) {
            result.codecId = AV_CODEC_ID_MXPEG;
            result.kind = MXPEG;
        }
        return result;
    }
    std::vector<uint8_t> head(28);
    {
        std::ifstream in(path, std::ios::binary);
        in.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
        // A short file fails the read; gcount then gives how many bytes arrived, and head is cut
        // to that, so the signature checks never see unread zeros.
        head.resize(in ? head.size() : size_t(std::max<std::streamsize>(in.gcount(), 0)));
    }
    if (isJpeg2000Picture(head)) {
        MediaPackets result;
        // The whole file becomes a single unit.
        result.packets.push_back(readWholeFile(path));
        result.pts.push_back(INT64_MIN);
        result.codecId = AV_CODEC_ID_JPEG2000;
        result.kind = JPEG2000;
        return result;
    }
    return demux(path);
}

std::vector<uint8_t> decoderPayload(CodecKind kind, const std::vector<uint8_t>& unit)
{
    // Every other kind gets an unchanged copy of the unit.
    if (kind != H265)
        return unit;
    // Only one leading start code is removed, the 4-byte form checked first, so 00 00 01 AB CD
    // gives AB CD; a unit without one is returned whole.
    size_t skip = 0;
    if (unit.size() >= 4 && unit[0] == 0 && unit[1] == 0 && unit[2] == 0 && unit[3] == 1)
        skip = 4;
    else if (unit.size() >= 3 && unit[0] == 0 && unit[1] == 0 && unit[2] == 1)
        skip = 3;
    return std::vector<uint8_t>(unit.begin() + std::ptrdiff_t(skip), unit.end());
}

}  // namespace tarnsamples
