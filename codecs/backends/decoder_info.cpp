#include <tarn/codec_diagnostics.h>

#include <iostream>

namespace tarncodecs {

void printDecoderInfo(std::ostream& out)
{
    out << "Decoder info:\n";
    out << "\tSoftware decoding: \n";
    for (int32_t kind = H264; kind <= MXPEG; ++kind) {
        const auto codec = static_cast<CodecKind>(kind);
        out << "\t\t" << codec << " format \t-> " << backendOfCodecKind(codec) << " decoder\n";
    }
    // No codec kind has a hardware decoder of its own in this table; CUDA decoding is chosen per
    // decoder with the hardware flag.
    out << "\tHardware decoding: \n";
    for (int32_t kind = H264; kind <= MXPEG; ++kind) {
        const auto codec = static_cast<CodecKind>(kind);
        out << "\t\t" << codec << " format \t-> " << HardwareNo << " decoder\n";
    }
    out.flush();
}

void printDecoderInfo()
{
    printDecoderInfo(std::cout);
}

}  // namespace tarncodecs
