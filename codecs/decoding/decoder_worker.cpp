#include <tarn/decoder_worker.h>

#include <algorithm>
#include <climits>
#include <deque>
#include <exception>
#include <new>

#include <tarn/decoder.h>

#include "codecs/decoding/decoder_access.h"
#include "codecs/decoding/image_stamps.h"
#include "codecs/decoding/decoder_worker_fault_hook.h"
#include "codecs/host/log_client.h"

namespace tarn {
namespace {

constexpr const char* kDecodeFunction = "tarn::DecoderWorker::decode";

void registerWorkerMetaTypes()
{
    // Once per process; registering a sequential container also registers its converter to Qt's
    // sequential-iterable view.
    static const bool registered = [] {
        qRegisterMetaType<std::vector<tarn::VideoFrame>>("std::vector<tarn::VideoFrame>");
        qRegisterMetaType<tarn::VideoFrame>("tarn::VideoFrame");
        qRegisterMetaType<tarn::Image>("tarn::Image");
        qRegisterMetaType<tarn::DecoderError>("tarn::DecoderError");
        return true;
    }();
    (void)registered;
}

}  // namespace

struct DecoderWorker::Private {
    explicit Private(bool useHardware) : useHardware(useHardware) {}

    // Logging inside an exception handler must not throw again (the message itself allocates).
    template <typename... Args>
    void debugQuietly(const void* object, const char* format, Args... args) const noexcept
    {
        try {
            if (log.enabled(tlog::LL_debug))
                log.debug(kDecodeFunction, object, format, args...);
        } catch (...) {
        }
    }

    /// An image taken by the decoder whose picture it still holds back for reordering.
    struct HeldImage {
        uint64_t tag;
        Image image;
    };
    /// The held image with this tag, or null.
    const Image* heldImage(uint64_t tag) const
    {
        for (const HeldImage& held : heldImages) {
            if (held.tag == tag)
                return &held.image;
        }
        return nullptr;
    }
    void forget(const std::vector<uint64_t>& tags)
    {
        heldImages.erase(std::remove_if(heldImages.begin(), heldImages.end(),
                                        [&tags](const HeldImage& held) {
                                            return std::find(tags.begin(), tags.end(), held.tag) != tags.end();
                                        }),
                         heldImages.end());
    }

    std::unique_ptr<Decoder> decoder;
    bool useHardware;
    LogClient log{tlog::kModuleDecoding};
    uint64_t nextTag = 1;                ///< the tag of the next image handed to the decoder
    std::deque<HeldImage> heldImages;  ///< oldest first
};

namespace {

// No decoder holds a picture back for more than 16 frames (32 field images): an image whose picture has
// not come out after this many later images was lost.
constexpr uint64_t kMostImagesHeldBack = 34;

// Stamps a frame with the identity of the image it was coded in. The side-data record is shared by the
// frames of one image and made on first use.
void stampFrame(VideoFrame& frame, const Image& image, QByteArray& record)
{
    if (record.isNull())
        record = decoding::makeAttachedDataRecord(image);
    frame.setId(image.id());
    frame.setAttachedData(record);
    frame.setStreamId(image.streamId());
    frame.setImage(image);
}

}  // namespace

DecoderWorker::DecoderWorker(bool useHardware) : QObject(nullptr), d(std::make_unique<Private>(useHardware))
{
    registerWorkerMetaTypes();
}

DecoderWorker::~DecoderWorker() = default;

bool DecoderWorker::isBusy()
{
    return false;
}

void DecoderWorker::reset() {}

void DecoderWorker::failHeldImages(uint64_t olderThanTag)
{
    std::vector<Image> lost;
    while (!d->heldImages.empty() && d->heldImages.front().tag < olderThanTag) {
        lost.push_back(d->heldImages.front().image);
        d->heldImages.pop_front();
    }
    for (const Image& image : lost)
        emit error(image, DecoderError(DecoderError::DecodingFailed));
}

int DecoderWorker::decode(const Image& image)
{
    DecoderError pendingError;
    std::vector<VideoFrame> frames;
    std::vector<uint64_t> tags;
    std::vector<bool> ofHeldImage;  // per frame: coded in an earlier image whose picture was held back
    bool decoded = false;
    bool heldBack = false;
    uint64_t tag = 0;
    try {
        if (!d->decoder) {
            d->decoder = std::make_unique<Decoder>();
            d->decoder->useHardwareAcceleration(d->useHardware);
        }
        // Held until the comparison below, so that a replacement cannot be given the old codec's address.
        const QSharedPointer<tarncodecs::CodecDecoder> codecBefore = DecoderAccess::sharedCodec(*d->decoder);
        const bool initialised = d->decoder->init(image.type(), 0);
        // Another codec kind replaced the decoder (or failed to), and with it the pictures it held.
        if (DecoderAccess::codec(*d->decoder) != codecBefore.data())
            failHeldImages(UINT64_MAX);
        if (!initialised) {
            pendingError.setErrorId(DecoderError::DecodingFailed);
            emit error(image, pendingError);
            return 0;
        }

        pendingError.setErrorId(DecoderError::DecodingFailed);
        if (d->log.enabled(tlog::LL_debug))
            d->log.debug(kDecodeFunction, this, "Decode t:%lld, type:%c, s:%u ", static_cast<long long>(image.time()),
                         image.type(), image.imageSize());

        const unsigned payloadSize = image.payloadSize();
        if (payloadSize == 0) {
            if (d->log.enabled(tlog::LL_debug))
                d->log.debug(kDecodeFunction, this, "DecoderWorker::decode, payload size=0");
        } else if (payloadSize <= unsigned(INT_MAX) && d->decoder->init(image.type(), 1)) {
            decoding::runWorkerFaultHook(decoding::WorkerStage::Decoding, 0);
            tag = d->nextTag++;
            // The Decoder reads the payload and never writes it.
            DecoderAccess::decodeTagged(*d->decoder, const_cast<unsigned char*>(image.payloadData()),
                                        static_cast<int>(payloadSize), tag, frames, &tags, &heldBack);
        }
        if (frames.empty() && image.isNull() && d->log.enabled(tlog::LL_debug))
            d->log.debug(kDecodeFunction, this, "Image is null.");

        // Each frame belongs to the image it was coded in: this one, or one whose picture was held back.
        std::vector<const Image*> owners(frames.size(), &image);
        for (size_t i = 0; i < frames.size(); ++i) {
            if (tags[i] != tag) {
                if (const Image* held = d->heldImage(tags[i]))
                    owners[i] = held;
            }
            if (owners[i] == &image)
                decoded = true;
            ofHeldImage.push_back(owners[i] != &image);
        }
        for (size_t i = 0; i < frames.size(); ++i) {
            if (decoding::isFieldImage(*owners[i]))
                frames[i].setScale(1, 2);
        }
        QByteArray record;
        for (size_t i = 0; i < frames.size(); ++i) {
            decoding::runWorkerFaultHook(decoding::WorkerStage::Stamping, i);
            if (owners[i] == &image) {
                stampFrame(frames[i], image, record);
            } else {
                QByteArray heldRecord;
                stampFrame(frames[i], *owners[i], heldRecord);
            }
        }
        d->forget(tags);
    } catch (const std::bad_alloc&) {
        d->debugQuietly(this,
                        "std::bad_alloc caught, decoding failed for channel = %d frame timestamp=%lld,"
                        "             probably due to insuficient memory",
                        static_cast<int>(image.channel()), static_cast<long long>(image.time()));
        decoded = false;
        heldBack = false;
        pendingError.setErrorId(DecoderError::MemoryAllocationError);
    } catch (const std::exception& exception) {
        // The success flag keeps its value: frames decoded before the exception are still emitted.
        pendingError.setErrorId(DecoderError::DecodingFailed);
        d->debugQuietly(this, "exception caught: %s", exception.what());
    } catch (...) {
        d->debugQuietly(this,
                        "unknown exception caught, decoding failed for channel = %d frame timestamp=%lld,"
                        "             probably due to insuficient memory",
                        static_cast<int>(image.channel()), static_cast<long long>(image.time()));
        decoded = false;
        heldBack = false;
        pendingError.setErrorId(DecoderError::UnknownException);
    }
    const bool failed = !decoded && !heldBack;
    if (!failed && !decoded)
        d->heldImages.push_back({tag, image});
    if (!failed)
        d->log.trace(kDecodeFunction, this, "End decode image.");
    else
        d->log.trace(kDecodeFunction, this, "End decode image. Fail decoding.");
    // A failed image's own frames are not emitted; pictures of held images that came out are.
    for (size_t i = 0; i < frames.size(); ++i) {
        if (!failed || (i < ofHeldImage.size() && ofHeldImage[i]))
            emit frameDecoded(frames[i]);
    }
    if (failed)
        emit error(image, pendingError);
    if (tag > kMostImagesHeldBack)
        failHeldImages(tag - kMostImagesHeldBack);
    return failed ? 0 : 1;
}

int DecoderWorker::flush()
{
    std::vector<VideoFrame> frames;
    std::vector<uint64_t> tags;
    try {
        if (d->decoder)
            DecoderAccess::flushTagged(*d->decoder, frames, &tags);
        for (size_t i = 0; i < frames.size(); ++i) {
            if (const Image* held = d->heldImage(tags[i])) {
                if (decoding::isFieldImage(*held))
                    frames[i].setScale(1, 2);
                QByteArray record;
                stampFrame(frames[i], *held, record);
            }
        }
        d->forget(tags);
    } catch (...) {
        d->debugQuietly(this, "%s", "exception caught while flushing");
    }
    for (const VideoFrame& frame : frames)
        emit frameDecoded(frame);
    failHeldImages(UINT64_MAX);
    return frames.empty() ? 0 : 1;
}

}  // namespace tarn
