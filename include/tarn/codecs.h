#pragma once

// Umbrella header: everything the library exports.

#include <tarn/export.h>
#include <tarn/codec_types.h>
#include <tarn/decoder_error.h>
#include <tarn/decoder_preferences.h>
