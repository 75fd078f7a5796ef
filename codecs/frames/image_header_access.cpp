// getImageHeader / getImageSize: the network image header of a frame's source image, read back from the
// record the decoder worker attaches to the frame.

#include <tarn/frame_conversion.h>

#include "codecs/frames/image_header_record.h"

namespace tarn {

bool getImageHeader(tarn::ImageHeader& header, const VideoFrame& frame, unsigned int& imageSize)
{
    const frameops::ImageHeaderRecord record = frameops::readImageHeaderRecord(frame.attachedData());
    if (!record.hasAttachedData)
        return false;
    header.setAttachedData(record.attachedData);
    if (record.hasImageSize)
        imageSize = record.imageSize;
    if (record.header.isEmpty())
        return false;
    // Header bytes that do not load are a damaged record, not a header.
    return header.loadFromData(record.header) == tarn::ImageHeader::Ok;
}

tarn::ImageHeader getImageHeader(const VideoFrame& frame, unsigned int* imageSize)
{
    tarn::ImageHeader header;
    unsigned int size = 0;
    getImageHeader(header, frame, size);
    if (imageSize)
        *imageSize = size;
    return header;
}

unsigned int getImageSize(const VideoFrame& frame)
{
    const frameops::ImageHeaderRecord record = frameops::readImageHeaderRecord(frame.attachedData());
    return record.hasImageSize ? record.imageSize : 0;
}

}  // namespace tarn
