#pragma once

#include <memory>
#include <vector>

#include <QMetaType>
#include <QObject>

#include <tarn/util/image.h>

#include <tarn/decoder_error.h>
#include <tarn/export.h>
#include <tarn/video_frame.h>

namespace tarn {

/// Decodes whole tarn::Images with a Decoder of its own and reports by signal: `frameDecoded` once per
/// decoded frame, or `error` once per image that gave no frame. Each frame carries the id, stream id,
/// the image itself and the attached-data record of the image it was coded in:
///
/// | offset | size | content                                                          |
/// |--------|------|------------------------------------------------------------------|
/// | 0      | 4    | n = length of image.attachedData(), unsigned, little-endian      |
/// | 4      | n    | image.attachedData()                                             |
/// | 4 + n  | 4    | image.payloadSize(), unsigned, little-endian                     |
/// | 8 + n  | rest | the image's network header (ImageHeaderVersion::V2)              |
///
/// Field images (flags() & 7 == 2, any type but 'a', 'n' and 'p') give frames of scale 1 x 2.
///
/// Streams that reorder pictures (B-frames): the decoder may hold an image's picture back and hand it out
/// while a later image is decoded, or from `flush`. That picture still carries its own image's identity,
/// and an image whose picture is only held back is not a failure: no `error` for it. Should its picture
/// never come (at most 34 images later, or at `flush`, or when an image of another codec kind replaces
/// the decoder), `error` is emitted for it then. Streams that do not reorder give every image's frames,
/// or its `error`, during its own `decode`.
///
/// Threads: no lock. The slots run on the thread that invokes them (for a queued call, the worker's
/// thread) and the signals are emitted from there; receivers on other threads get copies through queued
/// connections (the argument types are registered meta-types). Exceptions never leave `decode`.
class TARN_CODECS_EXPORT DecoderWorker : public QObject {
    Q_OBJECT

public:
    /// `useHardware` is handed to the Decoder, created on the first decode. Registers the meta-types
    /// "std::vector<tarn::VideoFrame>" (with its sequential-iterable converter), "tarn::VideoFrame",
    /// "tarn::Image" and "tarn::DecoderError". Created without a parent.
    explicit DecoderWorker(bool useHardware);
    ~DecoderWorker() override;

signals:
    /// One decoded frame, emitted from the worker's thread during `decode`. The frame owns its picture
    /// (no memory of the worker is borrowed): receivers may keep it as long as they like.
    void frameDecoded(const tarn::VideoFrame& videoFrame);
    /// The image that failed, with code 1 (decoding failed), 3 (out of memory) or 4 (unknown exception).
    void error(const tarn::Image& image, const tarn::DecoderError& err);

public slots:
    /// Decodes one image and emits the frames that came out (this image's and any held back from earlier
    /// images), each stamped with its own image. Returns 1 when the image decoded (its frames were
    /// emitted, or its picture is held back for reordering), 0 when `error` was emitted for it.
    int decode(const tarn::Image& img);
    /// Always false: the worker keeps no busy state.
    bool isBusy();
    /// Does nothing.
    void reset();
    /// End of input: emits every picture the decoder still holds back, each stamped with its own image,
    /// then `error` for each held image whose picture did not come; the decoder then takes a new stream.
    /// Returns 1 when frames were emitted, 0 otherwise.
    int flush();

private:
    /// Emits `error` (code 1) for each image held back with a tag below `olderThanTag`, and forgets it.
    void failHeldImages(uint64_t olderThanTag);

    struct Private;
    std::unique_ptr<Private> d;
};

}  // namespace tarn

Q_DECLARE_METATYPE(tarn::Image)
Q_DECLARE_METATYPE(tarn::VideoFrame)
