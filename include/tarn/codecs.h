#pragma once

// Umbrella header: everything the library exports.

#include <tarn/export.h>
#include <tarn/codec_types.h>
#include <tarn/scale_context.h>
#include <tarn/frame_conversion.h>
