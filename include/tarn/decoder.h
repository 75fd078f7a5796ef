#pragma once

/// The decoding front end: Decoder turns compressed image payloads into VideoFrames; tarn::AbstractDecoder
/// is an interface hosts may implement.

#include <memory>
#include <vector>

#include <QSharedPointer>

#include <boost/noncopyable.hpp>

#include <tarn/export.h>
#include <tarn/video_frame.h>

namespace tarncodecs {
class CodecDecoder;
}
namespace tarn {
class LogClient;
}

/// Decodes the payloads of one camera stream, named by its image type letter ("pPnNhHfFjJmMyYxXr").
///
/// The codec (a back end for the letter's codec kind) is created by init and opened on the first decode.
/// Copies share the codec and with it the stream state: a Decoder and all its copies are used from one
/// thread at a time; copies may be made and destroyed on different threads (atomic counts).
/// Failures are reported by result (false, no frames) and logged (module 16); nothing throws on bad
/// payloads.
class TARN_CODECS_EXPORT Decoder {
public:
    /// No codec; hardware flag false.
    Decoder();
    /// Decoder() then init(format, n), result discarded.
    Decoder(unsigned char format, int n);
    /// Shares the codec, copies the hardware flag; own log client.
    Decoder(const Decoder& other);
    /// Shares the other's codec (releasing its own) and copies the hardware flag.
    const Decoder& operator=(const Decoder& other);
    ~Decoder();

    /// Selects the codec for an image type letter. An unknown letter logs "Couldn't find decoder for
    /// format %c" and returns false, keeping the current codec. The same kind as now keeps the codec (and
    /// its open back end); another kind replaces it. The int is not used. A kind the back end cannot open
    /// is not detected here: later decodes return no frames.
    bool init(unsigned char format, int n);
    /// Whether `format` names the current kind (case-insensitive); for the wavelet letters n must be 1.
    bool isFormat(unsigned char format, int n);
    /// The canonical letter of the current kind; ' ' without codec.
    unsigned char getFormat();
    /// Whether a codec exists.
    bool isInitialized();
    /// Hardware (CUDA) decoding for back ends created from now on; also stored on the current codec.
    void useHardwareAcceleration(bool useHardware);

    /// Decodes one payload (`size` bytes at `data`, not modified, not kept) and appends the completed
    /// frames to `frames`, each with the call's decoding time. Returns whether `frames` is non-empty
    /// afterwards (it is not cleared). False without codec ("Decoder not intialized" is logged). The bool
    /// is not used.
    bool decode(unsigned char* data, int size, std::vector<tarn::VideoFrame>& frames, bool keyFrame = false);
    /// init(format, n), then decode.
    bool decode(unsigned char format, unsigned char* data, int size, std::vector<tarn::VideoFrame>& frames, int n,
                bool keyFrame);
    /// decode into a new vector; the result is stored through `ok` when it is not null.
    std::vector<tarn::VideoFrame> decode2videoframe(unsigned char* data, int size, bool* ok, bool keyFrame);

    /// End of input: appends every picture the back end still holds (decoders that reorder keep the last
    /// ones until told), timed like decode, and makes the back end ready for new input. Returns whether
    /// frames were appended by this call; false without codec or when nothing was held.
    bool flush(std::vector<tarn::VideoFrame>& frames);

private:
    friend struct DecoderAccess;  // internal: lets tests and tools reach the shared codec

    QSharedPointer<tarncodecs::CodecDecoder> m_codec;
    bool m_useHardware = false;
    std::unique_ptr<tarn::LogClient> m_log;
};

namespace tarn {

/// An interface for decoders a host supplies itself; nothing in the library derives from it. Neither
/// copyable nor assignable.
class TARN_CODECS_EXPORT AbstractDecoder : private boost::noncopyable {
public:
    AbstractDecoder();
    virtual ~AbstractDecoder();

    /// Decodes one payload into `frame`. Default: false, does nothing.
    virtual bool decode(unsigned char* data, int size, tarn::VideoFrame& frame, bool keyFrame);
    /// Whether the decoder has failed for good. Default: false.
    virtual bool fail() const;
    /// Makes the decoder ready for a new stream (drops held pictures and stream state). Every
    /// implementation must say what it keeps.
    virtual void reset() = 0;
    /// Whether payloads depend on earlier ones. Default: true.
    virtual bool is_stream_based() const;
    /// Whether decoded frames borrow the decoder's memory. Default: true.
    virtual bool produces_shallow_images() const;
};

}  // namespace tarn
