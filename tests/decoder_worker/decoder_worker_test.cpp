/*
 * Exercises DecoderWorker on the calling thread. It covers the meta-object interface and
 * registered types, and how each emitted frame is stamped with its image's id, scale and
 * attached-data record. It also covers the single error signal for a failing image, the field rule
 * that sets vertical scale, and how frames pair with images when B-frames make pictures come out
 * after the image they were coded in. A separate Decoder, or ffprobe's coded order, is the
 * reference the worker's output is compared against. expectRecordOf parses the attached-data
 * record that several tests check.
 */
#include <tarn/decoder_worker.h>

#include <cstring>
#include <string>
#include <vector>

#include <QMetaMethod>
#include <QSequentialIterable>
#include <QSignalSpy>
#include <QVariant>

#include <gtest/gtest.h>

#include <tarn/decoder.h>

#include "codecs/decoding/image_stamps.h"
#include "common/ffmpeg_reference.h"
#include "common/frame_hashes.h"
#include "common/test_support.h"
#include "common/log_capture.h"
#include "sample-media/sample_media.h"
#include "tests/decoder_worker/worker_test_support.h"

namespace {

using tarn::DecoderError;
using tarn::DecoderWorker;
using tarn::VideoFrame;
using workertest::baselineUnits;
using workertest::makeImage;

constexpr const char* kWorkerFunction = "tarn::DecoderWorker::decode";

// Assembles four bytes starting at offset, least significant first, so the bytes 01 00 00 00 give
// 1. The caller must first check that offset + 4 is within the array.
uint32_t readLittleEndian32(const QByteArray& bytes, int offset)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + offset;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Reads the attached-data record back the way the header functions do and checks it against the image.
void expectRecordOf(const QByteArray& record, const tarn::Image& image)
{
    // The record holds a 32-bit length n, then n bytes of attached data, then a 32-bit payload
    // size, then a serialized ImageHeader. With n = 5 the payload size is at bytes 9 to 12 and the
    // header starts at byte 13. Eight bytes must exist before n can even be read.
    ASSERT_GE(record.size(), 8);
    const uint32_t n = readLittleEndian32(record, 0);
    ASSERT_EQ(n, static_cast<uint32_t>(image.attachedData().size()));
    // 8 + n covers both 32-bit fields and the data. Whatever follows is left to loadFromData to
    // accept or reject.
    ASSERT_GE(record.size(), int(8 + n));
    EXPECT_EQ(record.mid(4, int(n)), image.attachedData());
    EXPECT_EQ(readLittleEndian32(record, 4 + int(n)), image.payloadSize());

    tarn::ImageHeader header;
    ASSERT_EQ(header.loadFromData(record.mid(8 + int(n))), tarn::ImageHeader::Ok);
    EXPECT_EQ(header.version(), 2);
    EXPECT_EQ(header.id(), image.id());
    EXPECT_EQ(header.type(), image.type());
    EXPECT_EQ(header.streamId(), image.streamId());
    EXPECT_EQ(header.payloadSize(), image.payloadSize());
    EXPECT_EQ(header.time(), image.time());
    EXPECT_EQ(header.attachedData(), image.attachedData());
}

TEST(DecoderWorkerMetaObject, ClassNameMethodsAndRegisteredTypes)
{
    DecoderWorker worker(false);
    const QMetaObject* meta = worker.metaObject();
    EXPECT_STREQ(meta->className(), "tarn::DecoderWorker");
    // The described five methods keep their indices; flush comes after them.
    ASSERT_EQ(meta->methodCount() - meta->methodOffset(), 6);

    const struct {
        const char* signature;
        QMetaMethod::MethodType type;
        const char* returnType;
        QList<QByteArray> parameterNames;
    } methods[] = {
        {"frameDecoded(tarn::VideoFrame)", QMetaMethod::Signal, "void", {"videoFrame"}},
        {"error(tarn::Image,tarn::DecoderError)", QMetaMethod::Signal, "void", {"image", "err"}},
        {"decode(tarn::Image)", QMetaMethod::Slot, "int", {"img"}},
        {"isBusy()", QMetaMethod::Slot, "bool", {}},
        {"reset()", QMetaMethod::Slot, "void", {}},
        {"flush()", QMetaMethod::Slot, "int", {}},
    };
    // Methods are looked up by index from methodOffset, so their order of declaration in the class
    // is part of what is tested.
    for (int i = 0; i < 6; ++i) {
        const QMetaMethod method = meta->method(meta->methodOffset() + i);
        EXPECT_EQ(method.methodSignature(), QByteArray(methods[i].signature)) << i;
        EXPECT_EQ(method.methodType(), methods[i].type) << i;
        EXPECT_EQ(method.access(), QMetaMethod::Public) << i;
        EXPECT_STREQ(method.typeName(), methods[i].returnType) << i;
        EXPECT_EQ(method.parameterNames(), methods[i].parameterNames) << i;
    }

    // Each of these must be registered so it can travel in QVariants and queued signal arguments.
    for (const char* name : {"std::vector<tarn::VideoFrame>", "tarn::Image", "tarn::DecoderError", "tarn::VideoFrame"})
        EXPECT_NE(QMetaType::type(name), QMetaType::UnknownType) << name;
    const int vectorType = QMetaType::type("std::vector<tarn::VideoFrame>");
    // This converter lets a QVariant that holds a std::vector<VideoFrame> be walked as a list,
    // which is checked next with three default frames.
    EXPECT_TRUE(QMetaType::hasRegisteredConverterFunction(
        vectorType, qMetaTypeId<QtMetaTypePrivate::QSequentialIterableImpl>()));
    const std::vector<VideoFrame> frames(3);
    const QVariant variant = QVariant::fromValue(frames);
    ASSERT_TRUE(variant.canConvert<QVariantList>());
    EXPECT_EQ(variant.value<QSequentialIterable>().size(), 3);

    // A fresh worker is not busy, reset on it must succeed, and the worker is created with no
    // parent.
    EXPECT_FALSE(worker.isBusy());
    worker.reset();
    EXPECT_EQ(worker.parent(), nullptr);
}

TEST(DecoderWorkerDecode, EveryImageEmitsItsFrameStamped)
{
    const std::vector<QByteArray>& units = baselineUnits();
    // The fixture is expected to hold exactly ten units, each decoding to one frame when fed in
    // order.
    ASSERT_EQ(units.size(), 10u);

    DecoderWorker worker(false);
    QSignalSpy frames(&worker, &DecoderWorker::frameDecoded);
    QSignalSpy errors(&worker, &DecoderWorker::error);
    // This second decoder is fed the same units, and its pictures are the ones the worker's frames
    // must match.
    Decoder reference;
    ASSERT_TRUE(reference.init('h', 0));

    for (size_t i = 0; i < units.size(); ++i) {
        SCOPED_TRACE(i);
        // Image i gets id 100 + i, so every frame can be traced back to the image it came from.
        const tarn::Image image = makeImage('h', units[i], 100 + i);
        ASSERT_EQ(worker.decode(image), 1);
        ASSERT_EQ(frames.count(), 1);
        EXPECT_EQ(errors.count(), 0);

        // takeFirst empties the spy, so the count of 1 holds again for the next image.
        const VideoFrame frame = frames.takeFirst().at(0).value<VideoFrame>();
        EXPECT_EQ(frame.id(), 100 + i);
        EXPECT_EQ(frame.streamId(), 7u);
        EXPECT_EQ(frame.imageRef().id(), image.id());
        EXPECT_EQ(frame.imageRef().payload(), image.payload());
        EXPECT_EQ(frame.getScaleX(), 1);
        EXPECT_EQ(frame.getScaleY(), 1);
        expectRecordOf(frame.attachedData(), image);

        std::vector<VideoFrame> expected;
        std::vector<uint8_t> bytes(units[i].begin(), units[i].end());
        ASSERT_TRUE(reference.decode(bytes.data(), static_cast<int>(bytes.size()), expected));
        // The frames are compared through the hashes of their three planes.
        EXPECT_EQ(tarn::test::planeHashes(frame), tarn::test::planeHashes(expected.at(0)));
    }
}

TEST(DecoderWorkerDecode, FailuresEmitOneErrorWithCode1)
{
    const struct {
        const char* what;
        tarn::Image image;
        const char* logged;  // a message the failure leaves in the log
    } cases[] = {
        {"unknown type", makeImage('Z', baselineUnits().at(0)), "Couldn't find decoder for format Z"},
        {"null image", tarn::Image(), ""},
        {"empty payload", makeImage('h', QByteArray()), "DecoderWorker::decode, payload size=0"},
        {"undecodable payload", makeImage('h', QByteArray(99, '\x5a')), "Decode t:1234, type:h, s:4321 "},
    };
    // A new worker and log capture for each case keep one failure's decoder and log lines out of
    // the next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tarn::test::LogCapture log;
        DecoderWorker worker(false);
        QSignalSpy frames(&worker, &DecoderWorker::frameDecoded);
        QSignalSpy errors(&worker, &DecoderWorker::error);

        // Every cause is expected to give the same result: a return of 0, no frame, and one error
        // with code 1 carrying the failed image.
        EXPECT_EQ(worker.decode(c.image), 0);
        EXPECT_EQ(frames.count(), 0);
        ASSERT_EQ(errors.count(), 1);
        const tarn::Image image = errors.at(0).at(0).value<tarn::Image>();
        const DecoderError error = errors.at(0).at(1).value<DecoderError>();
        EXPECT_EQ(image.id(), c.image.id());
        EXPECT_EQ(image.type(), c.image.type());
        EXPECT_EQ(error.errorId(), 1u);
        EXPECT_EQ(error.toString(), QStringLiteral("Decoding failed."));
        // The null image has an empty expected message, which skips the log check.
        if (std::strlen(c.logged) > 0) {
            EXPECT_TRUE(log.logged(c.logged)) << c.logged;
        }
    }
}

TEST(DecoderWorkerDecode, FailedDecodeLogsTheEndOfTheImage)
{
    tarn::test::LogCapture log;
    DecoderWorker worker(false);
    EXPECT_EQ(worker.decode(makeImage('h', QByteArray(99, '\x5a'))), 0);
    EXPECT_TRUE(log.logged("Decode t:1234, type:h, s:4321 ", kWorkerFunction));
    EXPECT_TRUE(log.logged("End decode image. Fail decoding.", kWorkerFunction));
    // The failure message begins with this text, yet this must not match. So logged compares whole
    // messages, and "End decode image." appears only after the good decode below.
    EXPECT_FALSE(log.logged("End decode image.", kWorkerFunction));

    EXPECT_EQ(worker.decode(makeImage('h', baselineUnits().at(0))), 1);
    EXPECT_TRUE(log.logged("End decode image.", kWorkerFunction));
}

TEST(DecoderWorkerDecode, FieldImagesAreScaledVertically)
{
    // The wavelet sample is read from a data file, and the H.264 cases reuse the first baseline
    // unit.
    const std::vector<uint8_t> field = tarn::test::readFile(tarn::test::dataPath("wavelet_pal_sample.field"));
    ASSERT_FALSE(field.empty());
    const QByteArray wavelet(reinterpret_cast<const char*>(field.data()), static_cast<int>(field.size()));
    const QByteArray h264 = baselineUnits().at(0);
    // Worked rows for 'h': flags 2 gives scaleY 2, and so does 2|8 = 10. Flags 3, 6 and 0 give 1.
    // So the value 2 must be set, the values 1 and 4 must be clear, and 8 is ignored. Lower-case
    // 'p' stays at 1 even with flags 2, while 'P' gets 2.
    const struct {
        unsigned char type;
        const QByteArray& payload;
        unsigned char flags;
        unsigned short scaleY;
    } cases[] = {
        {'h', h264, 2, 2},    {'H', h264, 2, 2},    {'h', h264, 2 | 8, 2}, {'h', h264, 3, 1},
        {'h', h264, 6, 1},    {'h', h264, 0, 1},    {'p', wavelet, 2, 1},  {'P', wavelet, 2, 2},
        {'P', wavelet, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " flags " << int(c.flags));
        DecoderWorker worker(false);
        QSignalSpy frames(&worker, &DecoderWorker::frameDecoded);
        // The arguments are type, payload, id 1 and the flags under test.
        ASSERT_EQ(worker.decode(makeImage(c.type, c.payload, 1, c.flags)), 1);
        ASSERT_EQ(frames.count(), 1);
        const VideoFrame frame = frames.at(0).at(0).value<VideoFrame>();
        EXPECT_EQ(frame.getScaleX(), 1);
        // Only the vertical scale changes; the horizontal scale stays at 1 in every row.
        EXPECT_EQ(frame.getScaleY(), c.scaleY);
    }
}

TEST(DecoderWorkerDecode, FieldRuleByImageType)
{
    // The lower-case wavelet letters and 'a' never count as field images; their upper-case forms do.
    const struct {
        unsigned char type;
        bool field;
    } cases[] = {
        {'p', false}, {'n', false}, {'a', false}, {'P', true}, {'N', true}, {'h', true},
        {'f', true},  {'j', true},  {'A', true},
    };
    for (const auto& c : cases) {
        // Flags 2 makes a field image only for the types marked true. Flags 4 is never a field
        // image for any type.
        EXPECT_EQ(tarn::decoding::isFieldImage(makeImage(c.type, QByteArray("x"), 1, 2)), c.field) << c.type;
        EXPECT_FALSE(tarn::decoding::isFieldImage(makeImage(c.type, QByteArray("x"), 1, 4))) << c.type;
    }
}

TEST(DecoderWorkerDecode, KeepsTheDecoderAcrossImagesAndTypes)
{
    // A failed image of another type in between: the H.264 stream still continues afterwards.
    DecoderWorker worker(false);
    QSignalSpy frames(&worker, &DecoderWorker::frameDecoded);
    QSignalSpy errors(&worker, &DecoderWorker::error);
    const std::vector<QByteArray>& units = baselineUnits();
    EXPECT_EQ(worker.decode(makeImage('h', units.at(0), 1)), 1);
    // The 'Z' image fails because no decoder exists for it. The next 'h' image, the unit that
    // follows unit 0, must still decode, giving two frames and one error.
    EXPECT_EQ(worker.decode(makeImage('Z', units.at(1), 2)), 0);
    EXPECT_EQ(worker.decode(makeImage('h', units.at(1), 3)), 1);
    EXPECT_EQ(frames.count(), 2);
    EXPECT_EQ(errors.count(), 1);
}


// A stream with B-frames through the worker: pictures come out one or more images after the image they
// were coded in, and each carries that image's identity (FFmpeg's decoding order of its output says which
// image that is); an image whose picture is only held back raises no error, and flush hands out the rest.
TEST(DecoderWorkerReordering, FramesCarryTheImageTheyWereCodedIn)
{
    for (const char* file : {"h264_bframes_62x34.h264", "h264_pyramid_nobsrestriction_9f.mp4"}) {
        SCOPED_TRACE(file);
        const std::string path = tarn::test::dataPath(file);
        const tarnsamples::MediaPackets media = tarnsamples::readPackets(path);
        // codedOrder[k] is the index of the packet whose picture is the k-th output. The assertion
        // requires one entry per packet.
        const std::vector<int> codedOrder = tarn::test::ffprobeCodedOrder(path);
        ASSERT_EQ(codedOrder.size(), media.packets.size());

        DecoderWorker worker(false);
        QSignalSpy frames(&worker, &DecoderWorker::frameDecoded);
        QSignalSpy errors(&worker, &DecoderWorker::error);
        std::vector<tarn::Image> images;
        int heldBack = 0;
        for (size_t i = 0; i < media.packets.size(); ++i) {
            const auto& packet = media.packets[i];
            // Odd-indexed images get flags 2, so their pictures should have scaleY 2 and the even
            // ones 1. A mix-up between images then shows in the scale as well as in the id.
            images.push_back(makeImage('h', QByteArray(reinterpret_cast<const char*>(packet.data()), int(packet.size())),
                                       100 + i, i % 2 ? 2 : 0));
            const int before = frames.count();
            EXPECT_EQ(worker.decode(images.back()), 1) << "image " << i;
            // Counts the images whose decode returned 1 without emitting a frame. Reordering must
            // leave at least one such image.
            heldBack += frames.count() == before;
        }
        EXPECT_GT(heldBack, 0);
        // The first flush emits every held picture and returns 1. The second finds nothing and
        // returns 0.
        EXPECT_EQ(worker.flush(), 1);
        EXPECT_EQ(worker.flush(), 0);  // nothing left
        EXPECT_EQ(errors.count(), 0);
        ASSERT_EQ(size_t(frames.count()), codedOrder.size());
        for (size_t k = 0; k < codedOrder.size(); ++k) {
            SCOPED_TRACE(k);
            const VideoFrame frame = frames.at(int(k)).at(0).value<VideoFrame>();
            // For example, if codedOrder begins 0, 2, 1, the second frame must carry id 102 along
            // with image 2's payload and record.
            const tarn::Image& image = images.at(size_t(codedOrder[k]));
            EXPECT_EQ(frame.id(), image.id());
            EXPECT_EQ(frame.imageRef().payload(), image.payload());
            EXPECT_EQ(frame.getScaleY(), codedOrder[k] % 2 ? 2 : 1);  // the field rule of its own image
            expectRecordOf(frame.attachedData(), image);
        }
    }
}

// Pictures held back by a decoder that an image of another codec kind replaces never come: each held
// image gets its error then, before the new image's frame.
TEST(DecoderWorkerReordering, HeldImagesFailWhenAnotherKindReplacesTheDecoder)
{
    const tarnsamples::MediaPackets h264 = tarnsamples::readPackets(tarn::test::dataPath("h264_bframes_62x34.h264"));
    const tarnsamples::MediaPackets mjpeg = tarnsamples::readPackets(tarn::test::dataPath("mjpeg420_61x31.mjpeg"));
    ASSERT_GE(h264.packets.size(), 3u);
    ASSERT_FALSE(mjpeg.packets.empty());
    // Turns a demuxed packet into the QByteArray payload that makeImage takes.
    const auto bytes = [](const std::vector<uint8_t>& packet) {
        return QByteArray(reinterpret_cast<const char*>(packet.data()), int(packet.size()));
    };

    DecoderWorker worker(false);
    QSignalSpy frames(&worker, &DecoderWorker::frameDecoded);
    QSignalSpy errors(&worker, &DecoderWorker::error);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(worker.decode(makeImage('h', bytes(h264.packets[i]), 100 + i)), 1);
    // The number of the three H.264 images whose pictures have not been emitted yet.
    const int held = 3 - frames.count();
    ASSERT_GT(held, 0);
    EXPECT_EQ(errors.count(), 0);

    // The MJPEG image decodes by itself and returns 1, and each held H.264 image gets exactly one
    // DecodingFailed error.
    EXPECT_EQ(worker.decode(makeImage('j', bytes(mjpeg.packets[0]), 200)), 1);
    ASSERT_EQ(errors.count(), held);
    for (int i = 0; i < held; ++i) {
        const tarn::Image failed = errors.at(i).at(0).value<tarn::Image>();
        // Only the H.264 images, ids 100 to 102, can be among the failed ones, in whatever order
        // they fail.
        EXPECT_GE(failed.id(), 100u);
        EXPECT_LE(failed.id(), 102u);
        EXPECT_EQ(errors.at(i).at(1).value<DecoderError>().errorId(), uint32_t(DecoderError::DecodingFailed));
    }
    // The last frame emitted belongs to the MJPEG image, id 200.
    EXPECT_EQ(frames.last().at(0).value<VideoFrame>().id(), 200u);
    EXPECT_EQ(worker.flush(), 0);  // nothing held any more
    EXPECT_EQ(errors.count(), held);
}

}  // namespace
