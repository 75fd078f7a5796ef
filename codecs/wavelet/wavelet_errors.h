#pragma once

#include <cstdint>

namespace tarncodecs::_private {

/// Error codes of the wavelet field reader and modeller (an out-parameter of every read).
/// Codes 4 and 5 are not defined.
enum WaveletError : uint32_t {
    WAVELET_OK = 0,
    HUFFMAN_ERROR = 1,         ///< named in reports; nothing raises it
    UNEXPECTED_DELIMITER = 2,  ///< a delimiter word was loaded while delimiters are checked
    MISSING_DELIMITER = 3,     ///< a block header (not the first) without its delimiter
    UNEXPECTED_EOF = 6,        ///< a read needed a word at or past the end
    MODELLER_ERROR = 7,        ///< coefficient data without meaning or running past the block
    BAD_BLOCK_ERROR = 8,       ///< unknown block type, or a header read failed without a code
};

}  // namespace tarncodecs::_private
