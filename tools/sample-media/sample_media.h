#pragma once

// The committed sample media (tests/data) and a reader that splits media files into the compressed
// units a decoder takes. Used by the tests, the demo and the command-line tool; not part of the library.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <tarn/codec_types.h>

namespace tarnsamples {

/// One committed sample clip.
struct SampleMedia {
    std::string file;            ///< file name under tests/data
    tarncodecs::CodecKind kind;  ///< codec kind of its pictures
    char letter;                 ///< image type letter for that kind
    uint32_t width;
    uint32_t height;
    int frames;                  ///< pictures in the clip, including those that come out only when draining
    std::string description;
};

/// Names a sample in test output (instead of printing the record's raw bytes).
inline void PrintTo(const SampleMedia& sample, std::ostream* out)
{
    *out << sample.file;
}

/// Every sample, one or more per FFmpeg codec kind (see tests/data/README.md).
const std::vector<SampleMedia>& sampleMedia();
/// The first sample of a kind, or null.
const SampleMedia* findSample(tarncodecs::CodecKind kind);

/// A media file split into compressed units of its first video stream.
struct MediaPackets {
    int codecId = 0;  ///< AVCodecID of the stream (0 when the file could not be read)
    tarncodecs::CodecKind kind = tarncodecs::NONE;
    std::vector<std::vector<uint8_t>> packets;
    /// Each packet's presentation time stamp in the stream's time base, as the container gives it
    /// (INT64_MIN when it has none, and for files read without libavformat).
    std::vector<int64_t> pts;
};

/// Reads every unit of the first video stream, as a camera would send it: self-contained Annex B access
/// units for H.264 and H.265 (container packets of length-prefixed NAL units are converted, with the
/// parameter sets of the container's codec record put in front of key frames), and for MPEG-4 part 2 and
/// MPEG-2 the stream headers of the codec record in front of key frames that lack them. Files of MxPEG
/// clips (.mxg) are split at their JPEG frame boundaries; a JPEG 2000 picture file (JP2 family, JPH
/// included, or a raw code stream) is one unit; everything else is demuxed with libavformat.
/// Unreadable input gives no packets.
MediaPackets readPackets(const std::string& path);

/// The bytes of a unit as a host hands them to Decoder::decode: H.265 units without their leading Annex B
/// start code (Decoder puts one in front of every H.265 payload), every other unit unchanged.
std::vector<uint8_t> decoderPayload(tarncodecs::CodecKind kind, const std::vector<uint8_t>& unit);

/// The codec kind that decodes an FFmpeg codec id (NONE when no kind does).
tarncodecs::CodecKind codecKindOfCodecId(int codecId);

/// Splits concatenated JPEG frames (SOI ... EOI each) into frames. Bytes outside frames are skipped;
/// a frame without its EOI at the end of the data is dropped.
std::vector<std::vector<uint8_t>> splitJpegFrames(const std::vector<uint8_t>& data);

}  // namespace tarnsamples
