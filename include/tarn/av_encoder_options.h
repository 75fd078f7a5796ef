#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/dict.h>
}

#include <tarn/encode_parameters.h>
#include <tarn/export.h>

namespace tarn {

/// Builds the FFmpeg option dictionary with which `AVEncoder` opens its video encoder and writes the
/// container header. Only the OpenH264 encoder gets entries; every other encoder keeps FFmpeg's defaults.
/// Stateless; any thread.
class TARN_CODECS_EXPORT AVEncoderOptions {
public:
    /// Returns the dictionary to use from now on (av_dict_set may reallocate it); the caller frees it with
    /// av_dict_free. A null codec returns `options` unchanged and prints nothing; otherwise prints
    /// "Codec name: <short name>" on standard output.
    static AVDictionary* applyDefaultEncoderOptions(const AVCodec* codec, const EncodeParameters& params,
                                                    AVDictionary* options);

private:
    /// Rate control off, frame skipping allowed, 32 slices.
    static AVDictionary* applyLibOpenH264(const EncodeParameters& params, AVDictionary* options);
};

}  // namespace tarn
