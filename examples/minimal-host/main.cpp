// A host program in a few lines: which back end decodes what, the codec records, and a decoded-frame
// layout written as a bitmap through the library's diagnostics.

#include <algorithm>
#include <cstdio>
#include <iostream>

#include <tarn/codecs.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: minimal-host OUT.bmp\n");
        return 2;
    }
    tarncodecs::printDecoderInfo();

    // Image type letters name codec kinds.
    const tarncodecs::CodecKind kind = tarncodecs::codecKindOfLetter('h');
    std::cout << "letter 'h' -> " << kind << ", served by " << tarncodecs::backendOfCodecKind(kind) << "\n";

    // A 61 x 31 planar 4:2:0 picture: a luma ramp over neutral chroma.
    tarncodecs::DecodedFrame frame(61, 31, tarncodecs::PixelYUV420P);
    if (!frame.isValid() || !frame.plane(0).data->data())
        return 1;
    for (uint32_t y = 0; y < frame.height(); ++y)
        for (uint32_t x = 0; x < frame.width(); ++x)
            frame.plane(0).data->data()[y * frame.plane(0).stride + x] = static_cast<uint8_t>(16 + 3 * x);
    for (int plane : {1, 2}) {
        auto& buffer = *frame.plane(plane).data;
        std::fill(buffer.data(), buffer.data() + buffer.size(), uint8_t{128});
    }
    if (!tarncodecs::dumpFrameToBitmap(frame, argv[1])) {
        std::fprintf(stderr, "minimal-host: cannot write %s\n", argv[1]);
        return 1;
    }
    std::cout << "wrote " << frame.width() << "x" << frame.height() << " bitmap to " << argv[1] << "\n";
    return 0;
}
