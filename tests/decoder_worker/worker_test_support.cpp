/*
 * Builds two test fixtures: the baseline clip's packets, read once into QByteArrays inside a
 * function-local static, and images with a caller-chosen type, payload, id and flags and every
 * other field fixed.
 */
#include "tests/decoder_worker/worker_test_support.h"

#include "common/test_support.h"
#include "tools/sample-media/sample_media.h"

namespace workertest {

const std::vector<QByteArray>& baselineUnits()
{
    // The lambda runs on the first call only; later calls return the same vector, so callers may
    // keep the reference.
    static const std::vector<QByteArray> units = [] {
        std::vector<QByteArray> result;
        for (const std::vector<uint8_t>& packet :
             tarnsamples::readPackets(tarn::test::dataPath("h264_baseline_62x34.h264")).packets)
            result.emplace_back(reinterpret_cast<const char*>(packet.data()), static_cast<int>(packet.size()));
        return result;
    }();
    return units;
}

tarn::Image makeImage(unsigned char type, const QByteArray& payload, uint64_t id, unsigned char flags)
{
    tarn::Image image;
    image.setType(type);
    image.setPayload(payload);
    image.setId(id);
    image.setFlags(flags);
    image.setStreamId(7);
    image.setChannel(5);
    image.setTime(1234);
    image.setImageSize(4321);
    image.setIFrame(true);
    image.setAttachedData(QByteArray("side-data"));
    return image;
}

}  // namespace workertest
