#pragma once

// Shared pieces of the DecoderWorker tests: sample images.

#include <string>
#include <vector>

#include <QByteArray>

#include <tarn/util/image.h>

namespace workertest {

/// The units of the committed baseline H.264 clip (62 x 34, ten pictures, each unit gives its picture
/// at once).
const std::vector<QByteArray>& baselineUnits();

/// An image of the given type and payload with fixed identity: id, stream id 7, channel 5, time 1234,
/// image size 4321, attached data "side-data".
tarn::Image makeImage(unsigned char type, const QByteArray& payload, uint64_t id = 42, unsigned char flags = 0);

}  // namespace workertest
