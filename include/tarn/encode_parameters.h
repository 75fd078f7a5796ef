#pragma once

#include <cstdint>
#include <string>

#include <tarn/export.h>

namespace tarn {

/// What a host asks of one output file: the streams, their sizes, rates and codecs.
///
/// Twenty 32-bit signed integers in a fixed order; the record crosses the library boundary by value, so
/// the order and the widths are part of the exported interface. Codec ids are FFmpeg `AVCodecID` values:
/// 0 means "no such stream", 102400 (`AV_CODEC_ID_PROBE`) means "the container's default codec".
/// A default record asks for raw video only; `targetWidth` and `targetHeight` must be set whenever video is
/// wanted. Plain value, no thread rules of its own.
struct TARN_CODECS_EXPORT EncodeParameters {
    int32_t videoCodecId = 13;          ///< AV_CODEC_ID_RAWVIDEO by default
    int32_t targetWidth = 0;            ///< pixels
    int32_t targetHeight = 0;           ///< pixels
    int32_t spare1 = 1;                 ///< not read
    int32_t spare2 = 1;                 ///< not read
    int32_t spare3 = 1;                 ///< not read
    int32_t spare4 = 1;                 ///< not read
    int32_t pixelAspectX = 0;           ///< sample aspect ratio numerator
    int32_t pixelAspectY = 0;           ///< sample aspect ratio denominator
    int32_t videoBitrate = 2000000;     ///< bits per second
    int32_t spare5 = 10;                ///< not read
    int32_t videoBitrateTolerance = -1; ///< handed to the video encoder unchanged
    int32_t spare6 = 50;                ///< not read
    int32_t fps1 = 25;                  ///< frame-rate numerator: fps1 frames per fps2 seconds
    int32_t fps2 = 1;                   ///< frame-rate denominator
    int32_t gop = 25;                   ///< distance between key frames
    int32_t audioCodecId = 0;           ///< 0 = no audio
    int32_t audioBitrate = 64000;       ///< bits per second
    int32_t audioSampleRate = 44100;    ///< requested rate, Hz (the encoder's supported rates may override)
    int32_t audioChannels = 2;          ///< 2 = stereo, anything else = mono
};

static_assert(sizeof(EncodeParameters) == 20 * sizeof(int32_t), "EncodeParameters is twenty 32-bit fields");

/// Why `Encoder::open` failed: a code and a free text. Plain value.
class TARN_CODECS_EXPORT EncoderError {
public:
    /// Failure codes; the values cross the library boundary and do not change.
    enum ErrorCode : int32_t {
        NoError = 0,
        NoSuitableOutputFormat = 1,
        MemoryAllocationError = 2,
        NoCodecSpecified = 3,
        AddStreamFailed = 4,
        InvalidOutputFormatParameters = 5,
        OpenCodecsFailed = 6,
        OpenFileFailed = 7,
        WriteHeaderFailed = 8,
        AudioError = 900,
        AudioOpenFailed = 901,
    };

    EncoderError() = default;

    /// The code; NoError unless a failure set one.
    ErrorCode errorId() const { return m_code; }
    /// Sets the code.
    void setErrorId(ErrorCode code) { m_code = code; }
    /// True when the code is not NoError.
    bool hasError() const { return m_code != NoError; }
    /// Clears the code; the additional text stays.
    void reset() { m_code = NoError; }
    /// Free text a caller attached (a copy); empty unless set.
    std::string additionalInfo() const { return m_additionalInfo; }
    /// Replaces the free text.
    void setAdditionalInfo(const std::string& info);

    /// The translated text of the code as UTF-8 ("Unknown Error" for a value outside the enumeration).
    std::string toString() const;

    /// Translation in the context "tarn::EncoderError".
    static std::string tr(const char* sourceText, const char* disambiguation = nullptr, int n = -1);
    /// The same as `tr`.
    static std::string trUtf8(const char* sourceText, const char* disambiguation = nullptr, int n = -1);

private:
    ErrorCode m_code = NoError;
    std::string m_additionalInfo;
};

}  // namespace tarn
