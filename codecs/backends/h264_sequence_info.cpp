/*
 * Finds NAL units after 00 00 01 start codes in Annex B payloads. h264SequenceMayReorder takes the
 * first sequence parameter set, cuts its payload at the next start code or zero triple, and parses
 * it with BitReader up to pic_order_cnt_type. h264HasIdrSlice only checks each NAL header's type.
 * The parser skips the chroma and scaling-list fields of the larger profiles and rejects values
 * out of range, so a damaged set gives false rather than a guess.
 */
#include "codecs/backends/h264_sequence_info.h"

#include <vector>

namespace tarncodecs::_private {
namespace {

constexpr int kIdrSlice = 5;
constexpr int kSequenceParameterSet = 7;
constexpr int kBaselineProfile = 66;
// The fields up to pic_order_cnt_type fit in far fewer bytes, scaling lists included.
constexpr size_t kMostBytesRead = 4096;

// Reads the bits of a NAL unit's payload with the emulation prevention bytes (00 00 03) removed.
class BitReader {
public:
    // Each 03 that follows two or more zeros is dropped and the zero count restarts, so 00 00 03
    // 01 reads as 00 00 01. At most kMostBytesRead unescaped bytes are kept.
    BitReader(const uint8_t* data, size_t size)
    {
        int zeros = 0;
        for (size_t i = 0; i < size && m_bytes.size() < kMostBytesRead; ++i) {
            if (zeros >= 2 && data[i] == 3) {
                zeros = 0;
                continue;
            }
            zeros = data[i] == 0 ? zeros + 1 : 0;
            m_bytes.push_back(data[i]);
        }
    }

    bool bit(uint32_t& value)
    {
        if (m_position >= m_bytes.size() * 8)
            return false;
        // Bits are read most significant first: position 10 is byte 1, shifted right by 7 - 2 = 5.
        value = (m_bytes[m_position / 8] >> (7 - m_position % 8)) & 1;
        ++m_position;
        return true;
    }
    bool bits(int count, uint32_t& value)
    {
        // On running out, false is returned and `value` keeps only the bits read so far.
        value = 0;
        for (int i = 0; i < count; ++i) {
            uint32_t b = 0;
            if (!bit(b))
                return false;
            value = (value << 1) | b;
        }
        return true;
    }
    // Unsigned Exp-Golomb code; values beyond 32 bits are refused.
    bool unsignedCode(uint32_t& value)
    {
        int zeros = 0;
        uint32_t b = 0;
        while (true) {
            if (!bit(b))
                return false;
            if (b)
                break;
            if (++zeros > 31)
                return false;
        }
        uint32_t rest = 0;
        if (!bits(zeros, rest))
            return false;
        // The leading zeros, a 1, then as many bits again: 00111 has 2 zeros and rest 3, giving
        // 2^2 - 1 + 3 = 6. The cap of 31 zeros keeps the result within 32 bits.
        value = uint32_t((uint64_t(1) << zeros) - 1 + rest);
        return true;
    }
    bool signedCode(int32_t& value)
    {
        uint32_t code = 0;
        if (!unsignedCode(code))
            return false;
        // Odd codes map to positive values and even codes to negative ones: 1 → 1, 2 → -1, 3 → 2,
        // 4 → -2.
        value = code & 1 ? int32_t((code + 1) / 2) : -int32_t(code / 2);
        return true;
    }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_position = 0;
};

// The profile_idc values whose sets carry the chroma format, bit depth and scaling-matrix fields
// that readMayReorder must skip.
bool hasChromaFormatFields(uint32_t profile)
{
    switch (profile) {
    case 100: case 110: case 122: case 244: case 44: case 83: case 86: case 118: case 128: case 138: case 139:
    case 134: case 135:
        return true;
    default:
        return false;
    }
}

bool skipScalingList(BitReader& reader, int size)
{
    int32_t last = 8;
    int32_t next = 8;
    // Once `next` reaches 0, the remaining entries repeat `last` and read no bits. For example,
    // last 8 and delta -8 give next 0.
    for (int j = 0; j < size; ++j) {
        if (next != 0) {
            int32_t delta = 0;
            if (!reader.signedCode(delta) || delta < -128 || delta > 127)
                return false;
            next = (last + delta + 256) % 256;
        }
        last = next == 0 ? last : next;
    }
    return true;
}

// The sequence parameter set's payload after the NAL header byte.
bool readMayReorder(const uint8_t* data, size_t size, bool& mayReorder)
{
    BitReader reader(data, size);
    uint32_t profile = 0, ignored = 0, sequenceId = 0, pocType = 0;
    // profile_idc, then 16 bits of constraint flags and level, then seq_parameter_set_id, which
    // must be at most 31.
    if (!reader.bits(8, profile) || !reader.bits(16, ignored) || !reader.unsignedCode(sequenceId) || sequenceId > 31)
        return false;
    if (hasChromaFormatFields(profile)) {
        uint32_t chromaFormat = 0, scalingMatrix = 0;
        if (!reader.unsignedCode(chromaFormat) || chromaFormat > 3)
            return false;
        if (chromaFormat == 3 && !reader.bit(ignored))
            return false;
        // The luma and chroma bit depths, the transform bypass flag, then the scaling matrix flag.
        if (!reader.unsignedCode(ignored) || !reader.unsignedCode(ignored) || !reader.bit(ignored) ||
            !reader.bit(scalingMatrix))
            return false;
        if (scalingMatrix) {
            // 4:4:4 carries 12 lists, other formats 8. The first six are 4x4 (16 entries) and the
            // rest 8x8 (64 entries).
            const int lists = chromaFormat == 3 ? 12 : 8;
            for (int i = 0; i < lists; ++i) {
                uint32_t present = 0;
                if (!reader.bit(present))
                    return false;
                if (present && !skipScalingList(reader, i < 6 ? 16 : 64))
                    return false;
            }
        }
    }
    // log2_max_frame_num_minus4 may be at most 12 and pic_order_cnt_type at most 2.
    if (!reader.unsignedCode(ignored) || ignored > 12 || !reader.unsignedCode(pocType) || pocType > 2)
        return false;
    mayReorder = profile != kBaselineProfile && pocType != 2;
    return true;
}

}  // namespace

bool h264SequenceMayReorder(const uint8_t* data, size_t size, bool& mayReorder)
{
    if (!data)
        return false;
    // Each NAL unit starts after a 00 00 01 start code (a longer one ends in the same three bytes).
    for (size_t i = 0; i + 3 < size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1)
            continue;
        const size_t start = i + 3;
        // Other NAL types are skipped: i += 2 plus the loop's ++i resumes at the header byte.
        if ((data[start] & 0x1f) != kSequenceParameterSet) {
            i += 2;
            continue;
        }
        size_t end = start + 1;
        // The payload ends at the next 00 00 01 or 00 00 00. With neither before the last two
        // bytes, it runs to the end of the data.
        while (end + 2 < size && !(data[end] == 0 && data[end + 1] == 0 && (data[end + 2] == 1 || data[end + 2] == 0)))
            ++end;
        if (end + 2 >= size)
            end = size;
        // Only the first parameter set is read, without its header byte. If it fails to parse, no
        // later set is tried.
        return readMayReorder(data + start + 1, end - start - 1, mayReorder);
    }
    return false;
}

}  // namespace tarncodecs::_private

namespace tarncodecs::_private {

bool h264HasIdrSlice(const uint8_t* data, size_t size)
{
    if (!data)
        return false;
    for (size_t i = 0; i + 3 < size; ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            // Only bytes that follow a start code are taken as NAL headers.
            if ((data[i + 3] & 0x1f) == kIdrSlice)
                return true;
            i += 2;
        }
    }
    return false;
}

}  // namespace tarncodecs::_private
