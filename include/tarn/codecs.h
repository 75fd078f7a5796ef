#pragma once

// Umbrella header: everything the library exports.

#include <tarn/export.h>
#include <tarn/codec_types.h>
#include <tarn/encode_parameters.h>
#include <tarn/abstract_encoder.h>
#include <tarn/encoder.h>
#include <tarn/av_encoder.h>
#include <tarn/av_encoder_options.h>
