#pragma once

// A contact sheet: the first picture of each input scaled into a tile, with a caption blended over the
// bottom of the tile, all in one 4:2:0 frame written as an image file.

#include <string>
#include <vector>

namespace tarntool {

struct SheetInput {
    std::string path;
    unsigned char letter = 0;  ///< image type; 0 picks it from the stream
};

struct SheetResult {
    int tiles = 0;                    ///< inputs that gave a picture
    std::vector<std::string> errors;  ///< one line per input that did not
    bool written = false;             ///< the image file exists
};

/// Decodes each input through the library's Decoder, scales its first picture into a tile (keeping its
/// display aspect, scale factors included) and saves the sheet to `outPath` (format from the suffix).
SheetResult writeContactSheet(const std::vector<SheetInput>& inputs, const std::string& outPath);

/// The image type of a file the stream reader cannot demux by itself: 'p' for a wavelet field
/// (".field"), else 0.
unsigned char letterForFile(const std::string& path);

}  // namespace tarntool
