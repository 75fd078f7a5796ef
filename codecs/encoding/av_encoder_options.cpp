/*
 * Adds encoder options chosen by codec name. libopenh264 gets three entries set in the dictionary,
 * while a null codec or any other encoder gets the dictionary back unchanged. The dictionary
 * passed in may be null; it is extended and returned, and the caller owns the result.
 */
#include <tarn/av_encoder_options.h>

#include <cstdio>
#include <cstring>

namespace tarn {

AVDictionary* AVEncoderOptions::applyDefaultEncoderOptions(const AVCodec* codec, const EncodeParameters& params,
                                                           AVDictionary* options)
{
    if (!codec)
        return options;
    std::printf("Codec name: %s\n", codec->name);
    std::fflush(stdout);
    if (std::strcmp(codec->name, "libopenh264") == 0)
        return applyLibOpenH264(params, options);
    return options;
}

AVDictionary* AVEncoderOptions::applyLibOpenH264(const EncodeParameters& /*params*/, AVDictionary* options)
{
    // Values as text: FFmpeg parses them as the encoder's own option types.
    av_dict_set(&options, "iRCMode", "RC_OFF_MODE", 0);
    av_dict_set(&options, "allow_skip_frames", "1", 0);
    av_dict_set(&options, "slices", "32", 0);
    return options;
}

}  // namespace tarn
