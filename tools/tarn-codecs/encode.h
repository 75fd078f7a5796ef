#pragma once

#include <string>

#include <tarn/encode_parameters.h>

#include "tarn-codecs/command.h"

namespace tarntool {

/// What `tarn-codecs encode` writes.
struct EncodeRequest {
    std::string output;
    tarn::EncodeParameters params;
    double seconds = 2.0;
    /// 0: audio goes straight to the encoder frame by frame; N > 0: camera-sized blocks of about N samples
    /// per channel, with gaps, through an AudioBufferEncoder.
    int audioBlocks = 0;
    bool progress = true;
};

/// Parses the arguments of `encode`; false with a message on standard error when they are wrong.
bool parseEncodeArguments(const Arguments& arguments, EncodeRequest& request);
/// A codec given as an encoder name, a number, "none" (0) or "auto" (the container's default); -1 if unknown.
int codecIdFromText(const std::string& text);
/// Writes the test pattern and tone; the process exit code.
int runEncode(const EncodeRequest& request);

}  // namespace tarntool
