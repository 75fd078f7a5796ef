#pragma once

// Umbrella header: everything the library exports.

#include <tarn/export.h>
#include <tarn/color_range.h>
#include <tarn/codec_types.h>
#include <tarn/codec_diagnostics.h>
#include <tarn/pixel_format.h>
#include <tarn/memory_video_buffer.h>
#include <tarn/video_frame_qt.h>
#include <tarn/video_frame.h>
#include <tarn/decoder.h>
#include <tarn/decoder_error.h>
#include <tarn/decoder_preferences.h>
#include <tarn/scale_context.h>
#include <tarn/frame_conversion.h>
#include <tarn/ffmpeg_module.h>
#include <tarn/decoder_worker.h>
#include <tarn/encode_parameters.h>
#include <tarn/abstract_encoder.h>
#include <tarn/encoder.h>
#include <tarn/av_encoder.h>
#include <tarn/av_encoder_options.h>
#include <tarn/audio_buffer_encoder.h>
#include <tarn/av_encoder_formats.h>
