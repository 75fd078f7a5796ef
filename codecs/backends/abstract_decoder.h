#pragma once

#include <memory>
#include <vector>

#include <tarn/codec_types.h>

namespace tarncodecs::_private {

using DecodedFrames = std::vector<std::unique_ptr<DecodedFrame>>;

/// The back-end interface. Back ends are created closed, opened by init(), held through unique
/// pointers and never copied. One thread at a time.
class AbstractDecoder {
public:
    explicit AbstractDecoder(CodecKind kind);
    virtual ~AbstractDecoder();
    AbstractDecoder(const AbstractDecoder&) = delete;
    AbstractDecoder& operator=(const AbstractDecoder&) = delete;

    /// The formats the back end can produce, preferred first.
    virtual std::vector<DecodedPixelFormat> supportedOutputFormats() const = 0;
    /// Decodes one unit (consumed) and returns the frames it completed, possibly none. A back end that
    /// is not open returns none.
    virtual DecodedFrames decode(std::unique_ptr<EncodedFrame> unit) = 0;
    /// Opens the back end; true on success.
    virtual bool init() = 0;
    virtual bool isInitialized() const = 0;
    /// Returns every picture the back end still holds (end of input) and makes it ready for new input.
    /// Back ends without reordering hold nothing and return none.
    virtual DecodedFrames flush();
    /// Whether the back end itself tags every picture with the tag of the unit it was coded in (a
    /// reordering decoder hands pictures out during later calls). When false, CodecDecoder gives every
    /// picture of a call the tag of that call's unit.
    virtual bool tagsPictures() const { return false; }
    /// Whether the last decode call took its unit but keeps the picture back for reordering: it comes out
    /// during a later call or from flush, tagged with that unit's tag.
    virtual bool heldBackLastPicture() const { return false; }

    CodecKind kind() const { return m_kind; }
    /// The chosen output format; the first call picks the first supported one.
    DecodedPixelFormat outputFormat();
    /// Stores `format` only when it is supported; otherwise the output format stays as it was.
    void setOutputFormat(DecodedPixelFormat format);

private:
    CodecKind m_kind;
    DecodedPixelFormat m_outputFormat = PixelNone;
};

}  // namespace tarncodecs::_private
