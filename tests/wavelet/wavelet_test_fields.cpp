/*
 * Builds test fields as the little-endian bytes of 32-bit words: it converts between words and
 * bytes, makes a fixed 88-word field of empty blocks, writes fields block by block through
 * Adv601Stream, finds block headers by walking delimiters, and encodes sample pictures.
 */
#include "wavelet_test_fields.h"

#include "codecs/wavelet/sample_picture.h"
#include "codecs/wavelet/wavelet_encoder.h"

namespace tarn::test {

using tarncodecs::_private::Adv601Stream;

std::vector<uint8_t> wordsToBytes(const std::vector<uint32_t>& words)
{
    std::vector<uint8_t> bytes;
    for (uint32_t w : words) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
    }
    return bytes;
}

uint32_t wordAt(const std::vector<uint8_t>& bytes, size_t index)
{
    uint32_t w = 0;
    // Assembles the word from the highest byte down, the reverse of wordsToBytes; at() throws
    // std::out_of_range for an index past the data.
    for (int i = 3; i >= 0; --i)
        w = (w << 8) | bytes.at(index * 4 + static_cast<size_t>(i));
    return w;
}

void setWordAt(std::vector<uint8_t>& bytes, size_t index, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        bytes.at(index * 4 + static_cast<size_t>(i)) = static_cast<uint8_t>(word >> (8 * i));
}

std::vector<uint8_t> smallestField()
{
    // A delimiter, the frame header word, three zero words and the first empty block come first,
    // then 41 delimiter and empty-block pairs: 6 + 82 = 88 words.
    std::vector<uint32_t> words = {0xFFFFFFFF, 0x40000000, 0, 0, 0, 0x8F000000};
    for (int i = 0; i < 41; ++i) {
        words.push_back(0xFFFFFFFF);
        words.push_back(0x8F000000);
    }
    return wordsToBytes(words);
}

std::vector<uint8_t> buildField(const BlockCoder& coder, uint32_t capacityWords)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(capacityWords) * 4, 0);
    Adv601Stream stream;
    stream.set_buffer(bytes.data(), 0, capacityWords);
    stream.write_frame_header(0);
    for (int p = 0; p < 42; ++p) {
        if (!coder(p, stream))
            stream.write_empty_block();
    }
    stream.write_end_of_frame();
    // Trimming to word_index drops the unwritten zeroed capacity.
    bytes.resize(static_cast<size_t>(stream.word_index()) * 4);
    return bytes;
}

size_t blockHeaderWord(const std::vector<uint8_t>& bytes, int position)
{
    const size_t count = bytes.size() / 4;
    // Position 0 is word 5; each later position steps past the current header and scans to an
    // all-ones word whose successor is not all ones, so position 1 of smallestField is word 7.
    size_t index = 5;
    for (int p = 0; p < position; ++p) {
        ++index;
        while (index + 1 < count && !(wordAt(bytes, index) == 0xFFFFFFFF && wordAt(bytes, index + 1) != 0xFFFFFFFF))
            ++index;
        ++index;  // over the delimiter
    }
    return index;
}

std::vector<uint8_t> sampleField(uint32_t height, float quantiser)
{
    const auto picture = tarncodecs::_private::make_sample_picture(720, height);
    tarncodecs::_private::WaveletEncoder encoder(720, height);
    tarncodecs::_private::WaveletEncoderOptions options;
    options.quantiser = quantiser;
    return encoder.encode(picture.y.data(), 720, picture.u.data(), picture.chromaWidth(), picture.v.data(),
                          picture.chromaWidth(), options);
}

}  // namespace tarn::test
