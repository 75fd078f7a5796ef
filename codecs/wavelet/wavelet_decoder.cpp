/*
 * init sizes and allocates every buffer once for a field size and decimation level. decode
 * attaches the compressed bytes and reads the frame header. It then decodes each block in
 * transmission order into one float array that holds the Y, U and V coefficient planes, and runs
 * the selected synthesis kernels into the 8-bit outputs. decode_blocks and synthesise expose these
 * two halves separately and share that array, so synthesise transforms whatever the last block
 * decode left there. A block error is printed, the stream resynchronises, the region is zeroed,
 * and decoding goes on with the next block.
 */
#include "codecs/wavelet/wavelet_decoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "codecs/wavelet/modeller.h"
#include "codecs/wavelet/synthesis_order.h"

namespace tarncodecs::_private {
namespace {

// Nothrow new yields null instead of throwing, so init can test each buffer and release them all
// on failure.
template <typename T>
std::unique_ptr<T[]> allocateArray(size_t count)
{
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

}  // namespace

WaveletDecoder::WaveletDecoder() = default;

WaveletDecoder::WaveletDecoder(uint32_t fieldWidth, uint32_t fieldHeight, uint32_t decimationLevel)
{
    init(fieldWidth, fieldHeight, decimationLevel);
}

WaveletDecoder::~WaveletDecoder() = default;

void WaveletDecoder::release()
{
    m_coefficients.reset();
    m_scratch.reset();
    m_blockArray.reset();
    m_levels.reset();
    m_tables.reset();
    m_uPlane = m_vPlane = m_yEnd = m_uEnd = m_vEnd = nullptr;
    m_initialised = 0;
}

bool WaveletDecoder::init(uint32_t fieldWidth, uint32_t fieldHeight, uint32_t decimationLevel)
{
    // The same sizes keep the existing buffers; different sizes free them before allocating again.
    if (m_initialised) {
        if (fieldWidth == m_fieldWidth && fieldHeight == m_fieldHeight && decimationLevel == m_decimationLevel)
            return true;
        release();
    }
    // The stream and block state are reset before the size check, so a rejected init leaves the
    // decoder uninitialised with decimation level 0 and no buffer attached.
    m_uPlane = m_vPlane = nullptr;
    m_decimationLevel = 0;
    m_stream.reset();
    m_stream.set_buffer(nullptr, 0, 0);
    m_blocks.restore();

    // Block descriptors hold 16-bit positions and coefficient indexes are 32-bit: far beyond any
    // camera field, but bounded.
    if (fieldWidth == 0 || fieldHeight == 0 || fieldWidth > kMaxFieldSide || fieldHeight > kMaxFieldSide)
        return false;

    m_fieldWidth = fieldWidth;
    m_fieldHeight = fieldHeight;
    // At most 8192 × 8192 = 67,108,864, so the area fits in 32 bits.
    m_fieldArea = fieldWidth * fieldHeight;
    m_decimationLevel = decimationLevel;
    decodedSize(fieldWidth, fieldHeight, decimationLevel, m_decodedWidth, m_decodedHeight);
    m_decodedArea = m_decodedWidth * m_decodedHeight;

    m_blocks.initialise(fieldWidth, fieldHeight, decimationLevel);
    // 120,000 levels and floats hold the largest block of a PAL or NTSC field; larger fields get
    // arrays that hold their largest block, so no block is ever decoded past the end.
    uint32_t largestBlock = 0;
    // Only blocks that are not left out count toward the largest block, because only those are
    // decoded into these arrays.
    for (int b = 0; b < Block::kBlocks; ++b) {
        if (!m_blocks.descriptor(b).leftOut())
            largestBlock = std::max(largestBlock, m_blocks.descriptor(b).count());
    }
    m_blockArrayLength = std::max(kBlockArrayFloats, largestBlock);
    m_levelArrayLength = std::max(kLevelArrayValues, largestBlock);

    m_tables = std::make_unique<htable>(true);
    // Y takes decodedArea floats, and U and V take half that each: with a decoded area of 1000, U
    // starts at 1000, V at 1500, and the array ends at 2000.
    const size_t coefficients = 2 * static_cast<size_t>(m_decodedArea);
    m_coefficients = allocateArray<float>(coefficients);
    // The 1,234 floats of scratch cover PAL and NTSC; taller or wider fields get what their lines need.
    const uint32_t scratch = std::max(kScratchFloats, synthesis_scratch_floats(fieldWidth, fieldHeight));
    m_scratch = allocateArray<float>(scratch);
    m_blockArray = allocateArray<float>(m_blockArrayLength);
    m_levels = allocateArray<int16_t>(m_levelArrayLength);
    if (!m_coefficients || !m_scratch || !m_blockArray || !m_levels) {
        release();
        return false;
    }
    // Zeroing means that regions no block writes, such as left-out blocks and levels skipped by
    // decimation, enter the transform as zero.
    std::fill_n(m_coefficients.get(), coefficients, 0.0f);
    m_uPlane = m_coefficients.get() + m_decodedArea;
    m_vPlane = m_coefficients.get() + 3ull * m_decodedArea / 2;
    m_yEnd = m_uPlane;
    m_uEnd = m_vPlane;
    m_vEnd = m_coefficients.get() + coefficients;

    // A table chosen by set_kernels before init is kept, including across re-initialisation, since
    // release does not reset it.
    if (!m_kernels)
        m_kernels = &best_synthesis();
    m_initialised = 1;
    return true;
}

void WaveletDecoder::reportBlockError(uint32_t code, int position, const BlockDescriptor& block)
{
    const int number = m_blocks.block_at(position);
    switch (code) {
    case HUFFMAN_ERROR: std::fprintf(stderr, "HUFFMAN_ERROR error in mallat block %d\n", number); break;
    case UNEXPECTED_DELIMITER:
        std::fprintf(stderr, "UNEXPECTED_DELIMITER error in mallat block %d\n", number);
        break;
    case MISSING_DELIMITER: std::fprintf(stderr, "MISSING_DELIMITER error in mallat block %d\n", number); break;
    case UNEXPECTED_EOF: std::fprintf(stderr, "UNEXPECTED_EOF error in mallat block %d\n", number); break;
    case MODELLER_ERROR: std::fprintf(stderr, "MODELLER_ERROR error in mallat block %d\n", number); break;
    case BAD_BLOCK_ERROR: std::fprintf(stderr, "BAD_BLOCK_ERROR error in mallat block %d\n", number); break;
    default:
        std::fprintf(stderr, "ERROR %ld detected in mallat block %d\n", static_cast<long>(code), number);
        return;
    }
    // After end of data there is nothing to resynchronise to. Unknown codes also return before
    // this point, so their block is neither skipped nor cleared. The last block has no following
    // delimiter to skip to.
    if (code == UNEXPECTED_EOF)
        return;
    // Resynchronise at the next delimiter; the damaged block's region is concealed as zeros (the
    // field is reported failed, so it is never shown through the back end).
    if (position != Block::kBlocks - 1)
        m_stream.skip_to_delimiter();
    if (!block.leftOut())
        Block::clear(block, m_coefficients.get(), coefficientFloats());
}

bool WaveletDecoder::attachAndReadHeader(const uint8_t* data, uint32_t length, uint32_t& err)
{
    // The stream counts 32-bit words, so a length of 1003 bytes gives 250 words and the 3 trailing
    // bytes are not read; null data gives an empty buffer.
    m_stream.set_buffer(const_cast<uint8_t*>(data), 0, data ? length / 4 : 0);
    m_stream.set_check_delimiters(true);
    m_stream.rewind();
    uint32_t field = 0;
    return m_stream.read_frame_header(field, err) && err == WAVELET_OK;
}

uint32_t WaveletDecoder::decode_blocks(const uint8_t* data, uint32_t length, bool& failed)
{
    failed = false;
    uint32_t err = WAVELET_OK;
    // Fails without touching the coefficients when init has not run or the header is bad, and
    // returns the header's error code.
    if (!m_initialised || !attachAndReadHeader(data, length, err)) {
        failed = true;
        return err;
    }
    return decodeBlockLoop(failed);
}

uint32_t WaveletDecoder::decodeBlockLoop(bool& failed)
{
    uint32_t err = WAVELET_OK;
    // p is the transmission position; block_at maps it to the block number whose descriptor gives
    // the region, level and component.
    for (int p = 0; p < Block::kBlocks; ++p) {
        const BlockDescriptor& block = m_blocks.descriptor(m_blocks.block_at(p));
        uint32_t empty = 0;
        uint32_t flag = 0;
        uint8_t model = 0;
        float binWidth = 0.0f;
        const bool last = p == Block::kBlocks - 1;
        if (last)
            m_stream.set_check_delimiters(false);  // inside the last block all-ones words are data

        if (!m_stream.read_block_header(p == 0, model, binWidth, empty, flag, err)) {
            // A header read that fails without a code counts as BAD_BLOCK_ERROR. End of data stops
            // the loop; any other error moves on to the next block once reportBlockError has
            // resynchronised.
            if (err == WAVELET_OK)
                err = BAD_BLOCK_ERROR;
            reportBlockError(err, p, block);
            failed = true;
            if (err == UNEXPECTED_EOF)
                break;
            continue;
        }
        // Left-out blocks and blocks below the decimation level are read past but never written,
        // so their region keeps its current contents.
        if (block.leftOut() || static_cast<uint32_t>(block.level) < m_decimationLevel) {
            if (!last)
                m_stream.skip_to_delimiter();
        } else if (empty) {
            Block::clear(block, m_coefficients.get(), coefficientFloats());
            if (!last)
                m_stream.skip_to_delimiter();
        } else {
            // The table is switched for this block's model and component before its count() levels
            // are demodelled.
            m_tables->switch_htable(model, block.component);
            demodel_block(model, m_levels.get(), block.count(), m_stream, *m_tables, err);
            if (err != WAVELET_OK) {
                reportBlockError(err, p, block);
                failed = true;
                if (err == UNEXPECTED_EOF)
                    break;
                continue;
            }
            // The levels become floats scaled by binWidth in the block array, and are then placed
            // into the block's region of the coefficient planes.
            Block::dequantise(block, binWidth, m_levels.get(), m_blockArray.get());
            Block::place(block, m_coefficients.get(), coefficientFloats(), m_blockArray.get(), m_blockArrayLength);
        }
    }
    // The result is err as the last block left it; decode uses it to decide whether to run the
    // transform.
    return err;
}

bool WaveletDecoder::synthesise(uint8_t* yOut, uint8_t* uOut, uint8_t* vOut, const uint8_t* yEnd,
                                const uint8_t* uEnd, const uint8_t* vEnd)
{
    const CoefficientPlanes planes{m_coefficients.get(), m_uPlane, m_vPlane, m_yEnd, m_uEnd, m_vEnd,
                                   m_decodedWidth, m_decodedWidth / 2};
    const OutputPlanes output{yOut, uOut, vOut, yEnd, uEnd, vEnd};
    return run_synthesis(m_blocks, planes, output, m_scratch.get(), *m_kernels);
}

bool WaveletDecoder::decode(const uint8_t* data, uint32_t length, uint8_t* yOut, uint8_t* uOut, uint8_t* vOut,
                            const uint8_t* yEnd, const uint8_t* uEnd, const uint8_t* vEnd)
{
    if (!m_initialised)
        return false;
    uint32_t err = WAVELET_OK;
    if (!attachAndReadHeader(data, length, err))
        return false;  // no line of its own: the back end reports the failed field
    bool failed = false;
    err = decodeBlockLoop(failed);
    // A nonzero err means the last step failed, so no picture is written and the outputs keep what
    // they held.
    if (err != WAVELET_OK) {
        std::fprintf(stderr, "error while decoding in WaveletDecoder::decode ");
        return false;
    }
    // A picture the transform did not write (a decimation level it has no steps for, planes too small
    // for a level's region) is a failure: the output planes may still hold an older picture.
    if (!synthesise(yOut, uOut, vOut, yEnd, uEnd, vEnd))
        return false;
    // A damaged earlier block still yields a written picture, but the result is false.
    return !failed;
}

}  // namespace tarncodecs::_private
