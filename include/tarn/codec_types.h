#pragma once

/// Records that pass between the decoding front end and the codec back ends: codec kinds and image
/// type letters, byte buffers, compressed units and decoded frames with their planes.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include <tarn/color_range.h>
#include <tarn/export.h>

namespace tarncodecs {

/// The codec of a compressed unit. Writing a value outside the table to a stream writes nothing and
/// sets the stream's fail bit.
enum CodecKind : int32_t {
    NONE = 0,
    H264 = 1,
    H265 = 2,
    JPEG2000 = 3,
    WAVELET_PAL = 4,
    WAVELET_NTSC = 5,
    MPEG2 = 6,
    MPEG4 = 7,
    MJPEG = 8,
    MXPEG = 9,
};

/// Which back end serves a codec kind.
enum BackendKind : int32_t {
    FFMpeg = 0,
    Wavelet = 1,
    BackendJPEG2000 = 2,
};

/// Which hardware a decoder runs on.
enum HardwareKind : int32_t {
    HardwareNo = 0,
    HardwareCUDA = 1,
};

/// Writes the enumerator's name ("H264", "MXPEG", ...); a value outside the table writes nothing and
/// sets the stream's fail bit.
TARN_CODECS_EXPORT std::ostream& operator<<(std::ostream& out, CodecKind kind);
/// Writes "FFMpeg", "Wavelet" or "JPEG2000"; other values as for CodecKind.
TARN_CODECS_EXPORT std::ostream& operator<<(std::ostream& out, BackendKind kind);
/// Writes "No" or "CUDA"; other values as for CodecKind.
TARN_CODECS_EXPORT std::ostream& operator<<(std::ostream& out, HardwareKind kind);

/// The 17 accepted image type letters.
inline constexpr char kImageTypeLetters[] = "pPnNhHfFjJmMyYxXr";

/// Whether `letter` is one of kImageTypeLetters.
TARN_CODECS_EXPORT bool isImageType(unsigned char letter);
/// The codec kind of an image type letter; NONE for 'y'/'Y' and for bytes that are not image types.
TARN_CODECS_EXPORT CodecKind codecKindOfLetter(unsigned char letter);
/// The canonical letter of a kind ('h', 'f', 'r', 'p', 'n', 'M', 'm', 'j', 'x'), ' ' for any other.
TARN_CODECS_EXPORT char letterOfCodecKind(CodecKind kind);
/// The back end that serves a kind: JPEG2000 → BackendJPEG2000, wavelets → Wavelet, all others → FFMpeg.
TARN_CODECS_EXPORT BackendKind backendOfCodecKind(CodecKind kind);

/// A byte buffer that either owns its memory or wraps the caller's.
///
/// Owned allocations reserve 10 % beyond the requested size (capacity = n + trunc(n * 0.1)) and keep a
/// further hidden, zeroed tail of kTailPadding bytes, so vectorised readers that step past the end of what
/// they were given (FFmpeg's bitstream readers) stay inside the allocation. (The library's own libswscale
/// calls are kept inside the planes' sizes by their views.) A wrapping buffer is never written by the
/// buffer itself: growing it first copies the caller's bytes into an owned block.
/// Allocation failure leaves the buffer empty (null data, size and capacity 0).
class TARN_CODECS_EXPORT Buffer {
public:
    /// Hidden bytes after the capacity of every owned allocation.
    static constexpr uint32_t kTailPadding = 64;

    /// Empty: null data, size 0, capacity 0, owned.
    Buffer();
    /// Allocates n bytes (contents unspecified) with the 10 % reserve.
    explicit Buffer(uint32_t n);
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    /// Wraps foreign memory: size = capacity = n, not owned, nothing copied. The memory must outlive
    /// the buffer (or its first growth).
    static std::unique_ptr<Buffer> wrap(uint8_t* data, uint32_t n);
    /// Allocates n bytes with the 10 % reserve.
    static std::unique_ptr<Buffer> allocate(uint32_t n);
    /// Copies n bytes: size = capacity = n, owned. Null data gives an empty buffer.
    static std::unique_ptr<Buffer> copyOf(const void* data, uint32_t n);
    /// Reads a whole file (size = file length, 10 % reserve). On a read error the data is null.
    static std::unique_ptr<Buffer> fromFile(const std::string& path);

    /// The bytes (null when empty or after a failed allocation); owned by the buffer or, for a wrapping
    /// buffer, by the caller. Invalidated by a resize beyond the capacity.
    uint8_t* data() const { return m_data; }
    uint32_t size() const { return m_size; }          ///< bytes in use
    uint32_t capacity() const { return m_capacity; }  ///< bytes usable without reallocation
    bool owned() const { return m_owned; }            ///< false while wrapping the caller's memory

    /// Sets the size to n. Within the capacity only the size changes; beyond it a new owned block of
    /// n + trunc(n * 0.1) bytes receives the old contents. Returns false (buffer unchanged) when the
    /// new block cannot be allocated.
    bool resize(uint32_t n);

    /// n + trunc(n * 0.1), computed in double precision; 0 when that does not fit in 32 bits.
    static uint32_t reservedCapacity(uint32_t n);

private:
    void release();
    bool allocateBlock(uint32_t capacity);

    uint8_t* m_data = nullptr;
    uint32_t m_size = 0;
    uint32_t m_capacity = 0;
    bool m_owned = true;
};

/// One compressed unit handed to a back end.
struct TARN_CODECS_EXPORT EncodedFrame {
    /// Empty buffer, kind NONE.
    EncodedFrame();
    /// Takes the buffer over.
    EncodedFrame(std::unique_ptr<Buffer> data, CodecKind kind);
    /// The whole file read into an owned buffer (null data when it cannot be read).
    EncodedFrame(const std::string& path, CodecKind kind);

    std::unique_ptr<Buffer> data;  ///< the compressed bytes; never null after construction
    CodecKind kind;                ///< codec of the bytes
    /// The caller's number for this unit (0: none). Every picture decoded from the unit carries it
    /// (DecodedFrame::tag), also when a reordering decoder hands the picture out during a later call.
    uint64_t tag = 0;
};

/// One image plane: its bytes and the bytes per row.
struct TARN_CODECS_EXPORT Plane {
    /// An empty buffer, stride 0.
    Plane();
    /// Takes the buffer over.
    Plane(std::unique_ptr<Buffer> data, uint32_t stride);

    std::unique_ptr<Buffer> data;  ///< rows of `stride` bytes each; never null after construction
    uint32_t stride;               ///< bytes from one row to the next (at least the row's width in bytes)
};

/// Layouts of a DecodedFrame. The back ends produce only YUV420P (6) and YUV422P (7).
enum DecodedPixelFormat : int32_t {
    PixelNone = 0,
    PixelConvertedOnly36 = 1,  ///< FFmpeg value 36, no layout of its own
    PixelRGB24 = 2,
    PixelBGR24 = 3,
    PixelConvertedOnly121 = 4,  ///< FFmpeg value 121, no layout of its own
    PixelRGBA = 5,
    PixelYUV420P = 6,
    PixelYUV422P = 7,
    PixelNV12 = 8,
};

/// The FFmpeg AVPixelFormat value of a DecodedPixelFormat (-1 for none or unknown values).
TARN_CODECS_EXPORT int ffmpegPixelFormatOf(DecodedPixelFormat format);

/// A decoded picture owning its planes. Move-only; four plane slots, always filled (an unused slot holds
/// a Plane with an empty Buffer and stride 0).
class TARN_CODECS_EXPORT DecodedFrame {
public:
    /// Y, U, V (or the single packed plane first) and a fourth slot.
    using Planes = std::array<std::unique_ptr<Plane>, 4>;

    /// Four empty planes, 0 x 0, format 0, not valid.
    DecodedFrame();
    /// Takes the planes; valid.
    DecodedFrame(uint32_t width, uint32_t height, DecodedPixelFormat format, Planes planes);
    /// Allocates the planes for the format (stride x rows each, halves rounded up); valid.
    DecodedFrame(uint32_t width, uint32_t height, DecodedPixelFormat format);

    /// Moves the planes; the source is left not valid.
    DecodedFrame(DecodedFrame&&) noexcept;
    /// Moves the planes; the source is left not valid.
    DecodedFrame& operator=(DecodedFrame&&) noexcept;
    DecodedFrame(const DecodedFrame&) = delete;
    DecodedFrame& operator=(const DecodedFrame&) = delete;
    ~DecodedFrame();

    /// The four plane slots.
    const Planes& planes() const { return m_planes; }
    /// Plane `index` (0..3, not checked); owned by the frame.
    Plane& plane(int index) { return *m_planes[static_cast<size_t>(index)]; }
    /// Plane `index` (0..3, not checked); owned by the frame.
    const Plane& plane(int index) const { return *m_planes[static_cast<size_t>(index)]; }
    uint32_t width() const { return m_width; }    ///< pixels
    uint32_t height() const { return m_height; }  ///< rows
    DecodedPixelFormat pixelFormat() const { return m_pixelFormat; }  ///< layout of the planes
    /// Whether the frame holds a picture (false for a default or moved-from frame).
    bool isValid() const { return m_valid; }
    /// The tag of the unit the picture was coded in (EncodedFrame::tag); 0 when unknown.
    uint64_t tag() const { return m_tag; }
    void setTag(uint64_t tag) { m_tag = tag; }
    /// The levels of the YUV samples as the decoder reported them (Studio unless a back end says
    /// otherwise); the samples themselves are never changed to another range.
    tarn::ColorRange colorRange() const { return m_colorRange; }
    void setColorRange(tarn::ColorRange range) { m_colorRange = range; }  ///< Sets colorRange().

private:
    Planes m_planes;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    DecodedPixelFormat m_pixelFormat = PixelNone;
    bool m_valid = false;
    uint64_t m_tag = 0;
    tarn::ColorRange m_colorRange = tarn::ColorRange::Studio;
};

}  // namespace tarncodecs
