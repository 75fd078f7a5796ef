// Decoder: codec selection and the decode calls of the exported front end.

#include <tarn/decoder.h>

#include <cctype>
#include <cstring>

#include <tarn/util/timers.h>

#include "codecs/backends/codec_decoder.h"
#include "codecs/decoding/decoder_access.h"
#include "codecs/host/log_client.h"

namespace {

// The four-byte Annex B start code put in front of H.265 units.
constexpr unsigned char kStartCode[4] = {0x00, 0x00, 0x00, 0x01};

// The unit handed to the back end. H.265 payloads arrive without their Annex B start code, which FFmpeg's
// parser needs, so they get one in front (a copy); all other kinds wrap the caller's bytes untouched.
std::unique_ptr<tarncodecs::EncodedFrame> makeUnit(tarncodecs::CodecKind kind, unsigned char* data, int size)
{
    std::unique_ptr<tarncodecs::Buffer> buffer;
    if (kind == tarncodecs::H265) {
        // `size` is non-negative here, since decodeTagged refuses negative sizes first. A null
        // data() means the allocation failed, and no unit is made.
        buffer = tarncodecs::Buffer::allocate(static_cast<uint32_t>(size) + 4);
        if (!buffer->data())
            return nullptr;
        std::memcpy(buffer->data(), kStartCode, sizeof kStartCode);
        if (size > 0)
            std::memcpy(buffer->data() + 4, data, static_cast<size_t>(size));
    } else {
        buffer = tarncodecs::Buffer::wrap(data, static_cast<uint32_t>(size));
    }
    return std::make_unique<tarncodecs::EncodedFrame>(std::move(buffer), kind);
}

}  // namespace

// Each Decoder writes through its own log client, even a copy.
Decoder::Decoder() : m_log(std::make_unique<tarn::LogClient>(tarn::tlog::kModuleDecoding)) {}

Decoder::Decoder(unsigned char format, int n) : Decoder()
{
    init(format, n);
}

// The copy shares the same back end through QSharedPointer, so both decode through one codec
// state.
Decoder::Decoder(const Decoder& other)
    : m_codec(other.m_codec),
      m_useHardware(other.m_useHardware),
      m_log(std::make_unique<tarn::LogClient>(tarn::tlog::kModuleDecoding))
{
}

const Decoder& Decoder::operator=(const Decoder& other)
{
    m_codec = other.m_codec;
    m_useHardware = other.m_useHardware;
    return *this;
}

Decoder::~Decoder() = default;

// `n` is not used.
bool Decoder::init(unsigned char format, int /*n*/)
{
    if (!tarncodecs::isImageType(format)) {
        m_log->error("Decoder::init", this, "Couldn't find decoder for format %c", format);
        return false;
    }
    const tarncodecs::CodecKind kind = tarncodecs::codecKindOfLetter(format);
    // The same kind keeps the existing back end and its state. Any other kind releases the old one
    // first, so a failed creation leaves the decoder uninitialized.
    if (m_codec && m_codec->kind() == kind)
        return true;

    m_codec.reset();
    if (std::unique_ptr<tarncodecs::CodecDecoder> created = tarncodecs::createCodecDecoder(kind, m_useHardware)) {
        // The hardware flag reaches both the factory and the created decoder.
        created->setUseHardware(m_useHardware);
        m_codec = QSharedPointer<tarncodecs::CodecDecoder>(created.release());
    }
    if (!m_codec)
        m_log->debug("Decoder::init", this, "Couldn't init decoder");
    return !m_codec.isNull();
}

bool Decoder::isFormat(unsigned char format, int n)
{
    if (!m_codec || !tarncodecs::isImageType(format))
        return false;
    const int wanted = std::tolower(format);
    if (wanted != std::tolower(static_cast<unsigned char>(tarncodecs::letterOfCodecKind(m_codec->kind()))))
        return false;
    const bool wavelet = wanted == 'n' || wanted == 'p';
    // Letters compare case-insensitively. For 'n' and 'p' only n == 1 matches, and other kinds
    // ignore n.
    return !wavelet || n == 1;
}

unsigned char Decoder::getFormat()
{
    return m_codec ? static_cast<unsigned char>(tarncodecs::letterOfCodecKind(m_codec->kind())) : ' ';
}

bool Decoder::isInitialized()
{
    return !m_codec.isNull();
}

void Decoder::useHardwareAcceleration(bool useHardware)
{
    if (m_codec)
        m_codec->setUseHardware(useHardware);
    // Stored so that back ends created by later init calls get the same flag.
    m_useHardware = useHardware;
}

// Moves each valid decoded picture into a new frame stamped with the call's decoding time; `tags`, when
// given, receives each appended frame's unit tag.
static void appendFrames(tarn::LogClient& log, const Decoder* self, tarncodecs::_private::DecodedFrames decoded,
                         int64_t elapsedNSecs, std::vector<tarn::VideoFrame>& frames, std::vector<uint64_t>* tags)
{
    for (auto& picture : decoded) {
        if (!picture || !picture->isValid())
            continue;
        // The tag is read before the picture is moved into the frame.
        const uint64_t tag = picture->tag();
        tarn::VideoFrame frame(std::move(*picture));
        log.debug("Decoder::decode", self, "[DECODE] Finished decoding image, id: %llu", frame.id());
        // Every frame from one call gets the same time: that of the whole back-end call.
        frame.setDecodingDurationNanoSecs(elapsedNSecs);
        frames.push_back(std::move(frame));
        if (tags)
            tags->push_back(tag);
    }
}

bool DecoderAccess::decodeTagged(Decoder& decoder, unsigned char* data, int size, uint64_t tag,
                                 std::vector<tarn::VideoFrame>& frames, std::vector<uint64_t>* tags, bool* heldBack)
{
    // Cleared first, so that every early return reports false.
    if (heldBack)
        *heldBack = false;
    if (!decoder.m_codec) {
        decoder.m_log->error("Decoder::decode", &decoder, "Decoder not intialized");
        return false;
    }
    decoder.m_log->debug("Decoder::decode", &decoder, "[DECODE] About to decode");
    tarn::ElapsedTimer timer;
    timer.start();

    // A negative size or a missing payload is an undecodable unit, not a crash.
    if (size < 0 || (size > 0 && !data))
        return !frames.empty();
    std::unique_ptr<tarncodecs::EncodedFrame> unit = makeUnit(decoder.m_codec->kind(), data, size);
    if (!unit)
        return !frames.empty();
    unit->tag = tag;

    tarncodecs::_private::DecodedFrames decoded = decoder.m_codec->decode(std::move(unit));
    const int64_t elapsed = timer.elapsedNSecs();
    if (heldBack)
        *heldBack = decoder.m_codec->backend().heldBackLastPicture();
    appendFrames(*decoder.m_log, &decoder, std::move(decoded), elapsed, frames, tags);
    return !frames.empty();
}

bool DecoderAccess::flushTagged(Decoder& decoder, std::vector<tarn::VideoFrame>& frames, std::vector<uint64_t>* tags)
{
    if (!decoder.m_codec)
        return false;
    tarn::ElapsedTimer timer;
    timer.start();
    tarncodecs::_private::DecodedFrames decoded = decoder.m_codec->flush();
    const int64_t elapsed = timer.elapsedNSecs();
    // Unlike decodeTagged, flushing reports only frames this call added.
    const size_t before = frames.size();
    appendFrames(*decoder.m_log, &decoder, std::move(decoded), elapsed, frames, tags);
    return frames.size() > before;
}

bool Decoder::decode(unsigned char* data, int size, std::vector<tarn::VideoFrame>& frames, bool /*keyFrame*/)
{
    // Untagged: tag 0, with neither tags nor the held-back flag returned.
    return DecoderAccess::decodeTagged(*this, data, size, 0, frames, nullptr, nullptr);
}

bool Decoder::decode(unsigned char format, unsigned char* data, int size, std::vector<tarn::VideoFrame>& frames,
                     int n, bool keyFrame)
{
    // A different format re-creates the back end, so switching formats loses what the old decoder
    // held.
    if (!init(format, n))
        return false;
    return decode(data, size, frames, keyFrame);
}

std::vector<tarn::VideoFrame> Decoder::decode2videoframe(unsigned char* data, int size, bool* ok, bool keyFrame)
{
    std::vector<tarn::VideoFrame> frames;
    const bool decoded = decode(data, size, frames, keyFrame);
    // `ok` receives decode's own result.
    if (ok)
        *ok = decoded;
    return frames;
}

bool Decoder::flush(std::vector<tarn::VideoFrame>& frames)
{
    return DecoderAccess::flushTagged(*this, frames, nullptr);
}
