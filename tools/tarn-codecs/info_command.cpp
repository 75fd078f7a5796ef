// `tarn-codecs info`: the decoder information table.

#include <tarn/codec_diagnostics.h>

#include "tarn-codecs/command.h"

namespace {

// Takes no arguments; any argument returns 2 without a message.
int runInfo(const tarntool::Arguments& args)
{
    if (!args.empty())
        return 2;
    tarncodecs::printDecoderInfo();
    return 0;
}

tarntool::CommandRegistration registration("info", "info  print which back end decodes each codec kind", runInfo);

}  // namespace
