#pragma once

#include <QByteArray>

#include <tarn/util/image.h>

namespace tarn::decoding {

/// The attached-data record a DecoderWorker puts on every frame of an image: the length n of the
/// image's attached data (32-bit little-endian), those n bytes, the payload size (32-bit little-endian)
/// and the image's network header, version 2. getImageHeader and getImageSize read it back.
QByteArray makeAttachedDataRecord(const Image& image);

/// Whether the frames of an image show one field and need a vertical scale of 2: field flag 2 in the
/// low three bits, for every type but the lower-case 'a', 'n' and 'p'.
bool isFieldImage(const Image& image);

}  // namespace tarn::decoding
