/*
 * Encodes caller-supplied sample planes losslessly into a raw code stream held in memory. An
 * OpenJPEG image is built from the planes, the encoder is set up for one lossless layer with no
 * component transform, and output goes through a Sink that the write, skip and seek callbacks
 * share. The Sink grows as writes pass its end, while seeks and skips only move its position, so
 * later writes can overwrite earlier bytes. Any failing step returns an empty vector.
 */
#include "jpeg2000/lossless_encode.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <openjpeg.h>

#include "platform/ajpeg2000/src/openjpeg_ptr.h"

namespace tarn::test {
namespace {

/// The encoder's output: bytes written at a position that seeks may move back.
struct Sink {
    std::vector<uint8_t> bytes;
    size_t position = 0;
};

OPJ_SIZE_T writeBytes(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    // The vector grows only when a write passes its current end; after a backward seek, writes
    // overwrite in place. For example, with size 100, position 40 and count 10, nothing is
    // resized.
    if (sink->bytes.size() < sink->position + count)
        sink->bytes.resize(sink->position + count);
    std::memcpy(sink->bytes.data() + sink->position, buffer, count);
    sink->position += count;
    return count;
}

OPJ_OFF_T skipBytes(OPJ_OFF_T count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    // A skip may move past the end. The next write then resizes, and the gap is zero-filled by
    // resize.
    sink->position = static_cast<size_t>(static_cast<OPJ_OFF_T>(sink->position) + count);
    return count;
}

OPJ_BOOL seekTo(OPJ_OFF_T position, void* user)
{
    // A seek never resizes; the bytes change only on the next write.
    static_cast<Sink*>(user)->position = static_cast<size_t>(position);
    return OPJ_TRUE;
}

}  // namespace

std::vector<uint8_t> encodeLossless(uint32_t width, uint32_t height, const std::vector<std::vector<uint16_t>>& planes,
                                    uint32_t precision)
{
    // Every component is full resolution with the same size and precision. The memset leaves the
    // remaining fields, such as sgnd, at zero, which makes the samples unsigned.
    std::vector<opj_image_cmptparm_t> parameters(planes.size());
    for (auto& component : parameters) {
        std::memset(&component, 0, sizeof component);
        component.dx = component.dy = 1;
        component.w = width;
        component.h = height;
        component.prec = precision;
    }
    ajpeg2000::ImagePtr image(
        opj_image_create(static_cast<OPJ_UINT32>(planes.size()), parameters.data(), OPJ_CLRSPC_UNSPECIFIED));
    if (!image)
        return {};
    image->x1 = width;
    image->y1 = height;
    // Each plane must hold at least width x height samples; this is not checked here.
    for (size_t c = 0; c < planes.size(); ++c)
        std::copy(planes[c].begin(), planes[c].end(), image->comps[c].data);

    opj_cparameters_t settings;
    opj_set_default_encoder_parameters(&settings);
    settings.tcp_numlayers = 1;
    // A rate of 0 with distortion allocation gives lossless coding. tcp_mct 0 keeps grey, RGB and
    // index planes as given.
    settings.tcp_rates[0] = 0;  // lossless
    settings.cp_disto_alloc = 1;
    settings.tcp_mct = 0;
    settings.numresolution = 1;
    // Adds resolutions while the smaller side still survives the shift, up to 6. For a smaller
    // side of 31 this gives 15, 7, 3, 1 and then 0, so the loop stops at 5; a side of 1 stays at
    // 1.
    while (settings.numresolution < 6 && (std::min(width, height) >> settings.numresolution) > 0)
        ++settings.numresolution;

    ajpeg2000::CodecPtr codec(opj_create_compress(OPJ_CODEC_J2K));
    if (!codec || !opj_setup_encoder(codec.get(), &settings, image.get()))
        return {};
    Sink sink;
    // OPJ_FALSE makes this an output stream.
    ajpeg2000::StreamPtr stream(opj_stream_create(1u << 16, OPJ_FALSE));
    // No free function is given, since the sink lives on this stack frame and outlives the stream.
    opj_stream_set_user_data(stream.get(), &sink, nullptr);
    opj_stream_set_write_function(stream.get(), writeBytes);
    opj_stream_set_skip_function(stream.get(), skipBytes);
    opj_stream_set_seek_function(stream.get(), seekTo);
    if (!opj_start_compress(codec.get(), image.get(), stream.get()) || !opj_encode(codec.get(), stream.get()) ||
        !opj_end_compress(codec.get(), stream.get()))
        return {};
    // The byte count is the farthest position any write reached.
    return std::move(sink.bytes);
}

}  // namespace tarn::test
