/*
 * Adapts the wavelet field decoder to the frame-decoder interface. init sizes the decoder for one
 * PAL or NTSC field at decimation level 0. decode allocates a studio-range YUV 4:2:0 frame of the
 * decoded size and passes the three plane buffers, together with their end pointers, to the field
 * decoder. The frame is returned only when the field decodes; otherwise the list is empty.
 */
#include "codecs/wavelet/decoder_wavelet.h"

#include <iostream>

namespace tarncodecs::_private {

DecoderWavelet::DecoderWavelet(CodecKind kind) : AbstractDecoder(kind) {}

DecoderWavelet::~DecoderWavelet() = default;

std::vector<DecodedPixelFormat> DecoderWavelet::supportedOutputFormats() const
{
    return {PixelYUV420P};
}

bool DecoderWavelet::init()
{
    // The field height depends on the codec kind, and decimation level 0 keeps the full field
    // size.
    return m_decoder.init(kFieldWidth, kind() == WAVELET_NTSC ? kNtscFieldHeight : kPalFieldHeight, 0);
}

bool DecoderWavelet::isInitialized() const
{
    return m_decoder.initialised();
}

DecodedFrames DecoderWavelet::decode(std::unique_ptr<EncodedFrame> unit)
{
    DecodedFrames frames;
    if (!m_decoder.initialised()) {
        std::cerr << "Error: WaveletDecoder::decompress called for not intialized WaveletDecoder." << std::endl;
        return frames;
    }
    // The frame is sized from the decoder, so decode must only run after init has succeeded.
    auto frame = std::make_unique<DecodedFrame>(m_decoder.decoded_width(), m_decoder.decoded_height(), PixelYUV420P);
    frame->setColorRange(tarn::ColorRange::Studio);  // wavelet fields carry studio-range video
    Buffer* planes[3] = {frame->plane(0).data.get(), frame->plane(1).data.get(), frame->plane(2).data.get()};
    const Buffer* input = unit && unit->data ? unit->data.get() : nullptr;
    const uint32_t size = input ? input->size() : 0;
    bool decoded = false;
    if (planes[0]->data() && planes[1]->data() && planes[2]->data()) {
        // Each plane's end pointer bounds the decoder's writes. A missing input unit is passed as
        // null with size 0.
        decoded = m_decoder.decode(input ? input->data() : nullptr, size, planes[0]->data(), planes[1]->data(),
                                   planes[2]->data(), planes[0]->data() + planes[0]->size(),
                                   planes[1]->data() + planes[1]->size(), planes[2]->data() + planes[2]->size());
    }
    if (!decoded) {
        std::cerr << "DecoderWavelet::decode/  wavelet decoding failed buflen=" << size << std::endl;
        return frames;
    }
    frames.push_back(std::move(frame));
    return frames;
}

}  // namespace tarncodecs::_private
