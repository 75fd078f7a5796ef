#pragma once

// Reader of the attached-data record that the decoder worker stores on every frame it emits:
//
//   | offset | size | content                                                   |
//   | 0      | 4    | n, unsigned 32-bit little-endian                          |
//   | 4      | n    | the source image's own attached data                      |
//   | 4 + n  | 4    | the image size, unsigned 32-bit little-endian             |
//   | 8 + n  | rest | the network image header (tarn::ImageHeader::loadFromData) |
//
// The bytes come from outside the library (any caller may set a frame's attached data), so every length
// is checked against what is present before it is used.

#include <cstdint>

#include <QByteArray>

namespace tarn::frameops {

struct ImageHeaderRecord {
    /// The first length field and the n bytes after it are present.
    bool hasAttachedData = false;
    QByteArray attachedData;
    /// The 4-byte image size after the attached data is present.
    bool hasImageSize = false;
    uint32_t imageSize = 0;
    /// Everything after the image size (may be empty).
    QByteArray header;
};

/// Splits `data` into the record's parts as far as they are present. Never reads outside `data`.
ImageHeaderRecord readImageHeaderRecord(const QByteArray& data);

}  // namespace tarn::frameops
