#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QPoint>

#include <tarn/export.h>

namespace tarn {

class VideoFrame;

/// What an FFmpegModule decodes. Only the codec selector is read.
struct TARN_CODECS_EXPORT DecodeContext {
    /// Codec selectors (their order differs from tarncodecs::CodecKind).
    enum Codec : int32_t {
        None = 0,
        H264 = 1,
        HEVC = 2,
        JPEG2000 = 3,
        MJPEG = 4,
        MPEG2 = 5,
        MPEG4 = 6,
        MXPEG = 7,
    };

    int32_t codec = None;  ///< a Codec value; anything else leaves the module closed
};

/// A small, self-contained FFmpeg software decoder bound to one codec, decoding byte arrays straight into
/// planar YUV 4:2:0 frames; plus two static conversions between QImage and VideoFrame through FFmpeg's
/// scaler.
///
/// Constructing a module replaces FFmpeg's process-wide log callback with one that discards every
/// message; destroying one leaves FFmpeg without a log callback (still silent). That affects every
/// FFmpeg user in the process.
///
/// Threads: no locks; one module is used by one thread at a time. The static conversions keep no state
/// and may run on any thread.
class TARN_CODECS_EXPORT FFmpegModule {
public:
    /// Opens the codec named by `context.codec`. An unknown selector leaves the module closed (decode
    /// returns false); a codec FFmpeg lacks writes "could not find codec with id:<id>" and one that fails
    /// to open writes "could not open codec" to standard error, both leaving the module closed.
    explicit FFmpegModule(const DecodeContext& context);
    ~FFmpegModule();
    FFmpegModule(const FFmpegModule&) = delete;
    FFmpegModule& operator=(const FFmpegModule&) = delete;

    /// Whether the codec opened.
    bool isOpened() const;

    /// Decodes one packet. `data` is grown by 64 zero bytes after the payload (the caller's array keeps
    /// that padding). Every picture the decoder completes is appended to `frames` as a new VideoFrame of
    /// the picture's size in Format_YUV420P (its planes' bytes per line may exceed the width). As with
    /// Decoder, the samples keep the levels the decoder gives and the frame says their colour range:
    /// Full for Motion JPEG, MxPEG and streams flagged full range, Studio otherwise. `frames` is
    /// not cleared. Returns whether `frames` is non-empty afterwards; false at once when the module is
    /// closed.
    bool decode(QByteArray& data, std::vector<VideoFrame>& frames);

    /// Draws `image` unscaled into `frame` with its top-left corner at `position`; a negative coordinate
    /// counts from the right or bottom edge (a value still negative counts as 0). Image formats:
    /// Format_RGB32, Format_ARGB32, Format_RGB888; frame formats: Format_YUV420P, Format_YUV422P,
    /// Format_YUV444P. The image's colours are written in the frame's colour range. A frame that is not
    /// mapped is mapped write-only for the call and unmapped again; a mapped frame stays mapped.
    /// Returns false, leaving the frame unchanged, when the image is null, the frame is mapped
    /// read-only or cannot be mapped, either format is not supported, or the image does not fit inside
    /// the frame at the position (in every plane, and inside the memory each plane maps).
    static bool qimageToVideoFrame(const QImage& image, VideoFrame& frame, QPoint position);

    /// Converts the whole frame into `image`, scaling to the image's size (FFmpeg's default scaling
    /// algorithm), reading the samples in the frame's colour range. The image keeps its size and format and is detached before it is written. The frame
    /// must be valid and mapped. Returns false, leaving the image unchanged, when it is not, when either
    /// format is not supported (same lists as qimageToVideoFrame), or when a plane does not hold the
    /// frame's geometry inside the memory it maps.
    static bool videoFrameToQImage(const VideoFrame& frame, QImage& image);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

}  // namespace tarn
