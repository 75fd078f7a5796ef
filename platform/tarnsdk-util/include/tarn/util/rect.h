#pragma once

namespace tarn {

/// A plain rectangle: position and size in pixels.
struct Rect {
    int x = 0;       ///< left column
    int y = 0;       ///< top row
    int width = 0;   ///< columns; the library's fills treat values below 1 as "to the edge"
    int height = 0;  ///< rows; the same
};

}  // namespace tarn
