// Player recipe: a Decoder turns the images of a recorded clip into frames, and a frame becomes a QImage
// for display (here saved as a PNG).

#include <cstdio>
#include <iostream>
#include <vector>

#include <QFile>
#include <QImage>

#include <tarn/codecs.h>

#include "annexb_access_units.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: player CLIP.h264 OUT.png\n");
        return 2;
    }
    QFile clip(argv[1]);
    if (!clip.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "player: cannot read %s\n", argv[1]);
        return 1;
    }

    Decoder decoder;
    if (!decoder.init('h', 0))  // the image type letter of H.264
        return 1;
    std::vector<tarn::VideoFrame> frames;
    for (QByteArray unit : example::splitAccessUnits(clip.readAll())) {
        // Frames come out in display order; a decoder that reorders may give none for an image.
        decoder.decode(reinterpret_cast<unsigned char*>(unit.data()), unit.size(), frames);
    }
    decoder.flush(frames);  // end of the clip: the pictures still held back
    if (frames.empty()) {
        std::fprintf(stderr, "player: no frames decoded\n");
        return 1;
    }

    // The whole frame (w, h = -1), at its own size (no target size, no scale factors), as RGB32.
    const tarn::VideoFrame& frame = frames.back();
    const QImage image = frame.convertToQImage(tarn::VideoFrame::Format_RGB32, 0, 0, -1, -1, 0, 0, 0, 0, 0, 0);
    if (image.isNull() || !image.save(argv[2], "PNG")) {
        std::fprintf(stderr, "player: cannot write %s\n", argv[2]);
        return 1;
    }
    std::cout << "decoded " << frames.size() << " frames, saved the last as " << image.width() << "x"
              << image.height() << " image " << argv[2] << "\n";
    return 0;
}
