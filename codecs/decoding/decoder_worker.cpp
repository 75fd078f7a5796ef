#include <tarn/decoder_worker.h>

#include <climits>
#include <exception>
#include <new>

#include <tarn/decoder.h>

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

    std::unique_ptr<Decoder> decoder;
    bool useHardware;
    LogClient log{tlog::kModuleDecoding};
};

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

int DecoderWorker::decode(const Image& image)
{
    DecoderError pendingError;
    std::vector<VideoFrame> frames;
    bool decoded = false;
    try {
        if (!d->decoder) {
            d->decoder = std::make_unique<Decoder>();
            d->decoder->useHardwareAcceleration(d->useHardware);
        }
        if (!d->decoder->init(image.type(), 0)) {
            pendingError.setErrorId(DecoderError::DecodingFailed);
            emit error(image, pendingError);
            return 0;
        }

        pendingError.setErrorId(DecoderError::DecodingFailed);
        if (d->log.enabled(tlog::LL_debug))
            d->log.debug(kDecodeFunction, this, "Decode t:%lld, type:%c, s:%u ", static_cast<long long>(image.time()),
                         image.type(), image.imageSize());

        const uint64_t id = image.id();
        const unsigned payloadSize = image.payloadSize();
        if (payloadSize == 0) {
            if (d->log.enabled(tlog::LL_debug))
                d->log.debug(kDecodeFunction, this, "DecoderWorker::decode, payload size=0");
        } else if (payloadSize <= unsigned(INT_MAX) && d->decoder->init(image.type(), 1)) {
            decoding::runWorkerFaultHook(decoding::WorkerStage::Decoding, 0);
            // The Decoder reads the payload and never writes it.
            decoded = d->decoder->decode(const_cast<unsigned char*>(image.payloadData()), static_cast<int>(payloadSize),
                                         frames, image.iframe());
        }

        if (decoding::isFieldImage(image)) {
            for (VideoFrame& frame : frames)
                frame.setScale(1, 2);
        }
        if (!decoded && image.isNull() && d->log.enabled(tlog::LL_debug))
            d->log.debug(kDecodeFunction, this, "Image is null.");

        QByteArray record;
        for (size_t i = 0; i < frames.size(); ++i) {
            decoding::runWorkerFaultHook(decoding::WorkerStage::Stamping, i);
            if (i == 0)
                record = decoding::makeAttachedDataRecord(image);
            VideoFrame& frame = frames[i];
            frame.setId(id);
            frame.setAttachedData(record);
            frame.setStreamId(image.streamId());
            frame.setImage(image);
        }
    } catch (const std::bad_alloc&) {
        d->debugQuietly(this,
                        "std::bad_alloc caught, decoding failed for channel = %d frame timestamp=%lld,"
                        "             probably due to insuficient memory",
                        static_cast<int>(image.channel()), static_cast<long long>(image.time()));
        decoded = false;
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
        pendingError.setErrorId(DecoderError::UnknownException);
    }

    if (decoded) {
        d->log.trace(kDecodeFunction, this, "End decode image.");
        for (const VideoFrame& frame : frames)
            emit frameDecoded(frame);
        return 1;
    }
    d->log.trace(kDecodeFunction, this, "End decode image. Fail decoding.");
    emit error(image, pendingError);
    return 0;
}

}  // namespace tarn
