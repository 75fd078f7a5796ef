#pragma once

namespace tarn {

/// A plain rectangle: position and size in pixels.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

}  // namespace tarn
