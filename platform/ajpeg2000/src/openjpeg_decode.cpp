#include "openjpeg_decode.h"

#include "ajpeg2000.h"
#include "memory_stream.h"

namespace ajpeg2000 {
namespace {

// The library prints nothing: OpenJPEG's messages are dropped; failures show in the status.
void ignoreMessage(const char*, void*) {}

}  // namespace

int decodeWithOpenJpeg(const DecodeRequest& request, ImagePtr& image)
{
    image.reset();
    CodecPtr codec(opj_create_decompress(request.kind == InputKind::JP2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    if (!codec)
        return AJ2K_ERR_MEMORY;
    opj_set_info_handler(codec.get(), ignoreMessage, nullptr);
    opj_set_warning_handler(codec.get(), ignoreMessage, nullptr);
    opj_set_error_handler(codec.get(), ignoreMessage, nullptr);

    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    // The library applies palettes and channel definitions itself, to the channels it outputs only.
    parameters.flags |= OPJ_DPARAMETERS_IGNORE_PCLR_CMAP_CDEF_FLAG;
    if (!opj_setup_decoder(codec.get(), &parameters))
        return AJ2K_ERR_MEMORY;
    opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE);
    if (request.threads > 1 && opj_has_thread_support())
        opj_codec_set_threads(codec.get(), request.threads);

    MemorySource source{request.data, request.size, 0};
    StreamPtr stream = openMemoryStream(source);
    if (!stream)
        return AJ2K_ERR_MEMORY;

    opj_image_t* header = nullptr;
    const bool headerRead = opj_read_header(stream.get(), codec.get(), &header);
    ImagePtr decoded(header);
    if (!headerRead || !decoded)
        return AJ2K_ERR_HEADER;
    // After the header, so that a reduction beyond the image's resolution levels is told apart.
    if (request.reduction > 0 && !opj_set_decoded_resolution_factor(codec.get(), request.reduction))
        return AJ2K_ERR_REDUCTION;
    // Components the output does not read are not decoded (OpenJPEG still reads their packets).
    const auto wanted = static_cast<OPJ_UINT32>(request.components.size());
    if (wanted < decoded->numcomps &&
        !opj_set_decoded_components(codec.get(), wanted, request.components.data(), OPJ_FALSE))
        return AJ2K_ERR_HEADER;
    if (!opj_decode(codec.get(), stream.get(), decoded.get()) || !opj_end_decompress(codec.get(), stream.get()))
        return AJ2K_ERR_DECODE;
    image = std::move(decoded);
    return AJ2K_OK;
}

}  // namespace ajpeg2000
