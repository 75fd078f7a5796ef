#pragma once

// Running libswscale into memory the caller does not lay out for it.
//
// When libswscale converts (rather than copying same-format planes) it writes each output row up to the
// next multiple of 16 pixels past the requested width. Frame planes and images are laid out exactly, so a
// direct write could clobber pixels right of the target rectangle or step past the end of the last row.
// scaleWithRowSlack writes directly only into planes that have room for that overshoot and otherwise
// converts into a padded temporary and copies the visible rectangle.

#include <cstdint>
#include <memory>

extern "C" {
#include <libavutil/pixfmt.h>
}

struct SwsContext;

namespace tarn::frameops {

/// Bytes past the visible row that must be writable for a direct conversion (16 pixels of up to 4 bytes).
constexpr int kSwsRowSlackBytes = 64;

/// One output plane: where row 0 starts, bytes from row to row, and how many bytes are writable from
/// `data` on (for the slack test; a negative value means "only the visible rows").
struct SwsTargetPlane {
    uint8_t* data = nullptr;
    int stride = 0;
    int64_t writableBytes = -1;
};

/// Whether AVPixelFormat `format` is a known format that libswscale accepts as input / output.
bool swsCanRead(int format);
bool swsCanWrite(int format);

/// Runs sws_scale over `sourceRows` rows of the source slices into an output of `targetWidth` x
/// `targetHeight` in `targetFormat`, the planes given in `target` (as many as the format has). Returns
/// false when the format is unknown, an argument is out of range or the temporary cannot be allocated.
bool scaleWithRowSlack(SwsContext* context, const uint8_t* const source[4], const int sourceStride[4],
                       int sourceRows, AVPixelFormat targetFormat, int targetWidth, int targetHeight,
                       const SwsTargetPlane target[4]);

/// A copy of a packed source picture with kSwsRowSlackBytes of room after every row: libswscale's
/// vector loads read up to 16 bytes past the end of a row, which past the last row of a caller's image
/// would be outside its memory. Empty (data() null) when the copy cannot be allocated.
class PaddedSource {
public:
    PaddedSource(const uint8_t* data, int stride, int rowBytes, int rows);
    const uint8_t* data() const { return m_memory.get(); }
    int stride() const { return m_stride; }

private:
    struct Free {
        void operator()(uint8_t* memory) const;
    };
    std::unique_ptr<uint8_t, Free> m_memory;
    int m_stride = 0;
};

/// Bytes per row for a padded image of `width` pixels of `bytesPerPixel` each: room for the overshoot,
/// rounded to 64.
int paddedStride(int width, int bytesPerPixel);

}  // namespace tarn::frameops
