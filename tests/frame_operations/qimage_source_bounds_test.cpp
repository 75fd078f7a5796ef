// qimage2videoFrame never reads past the caller's image: the image's last row ends right before a page
// that cannot be read, so any read past it (libswscale's vector loads read up to 16 bytes past a row)
// would stop the test with a segmentation fault.

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <tarn/frame_conversion.h>

#include "frame_operations/frame_test_helpers.h"

namespace tarn {
namespace {

using namespace frametest;

struct GuardedImageMemory {
    explicit GuardedImageMemory(size_t bytes)
    {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        dataPages = (bytes + page - 1) / page * page;
        total = dataPages + page;
        base = static_cast<uint8_t*>(mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (base == MAP_FAILED) {
            base = nullptr;
            return;
        }
        mprotect(base + dataPages, page, PROT_NONE);
        bytesAtEnd = base + dataPages - bytes;
    }
    ~GuardedImageMemory()
    {
        if (base)
            munmap(base, total);
    }
    uint8_t* base = nullptr;
    uint8_t* bytesAtEnd = nullptr;
    size_t dataPages = 0;
    size_t total = 0;
};

TEST(QImageToFrame, ReadsNothingPastTheImagesLastRow)
{
    struct Case {
        int width, height;
        QImage::Format format;
        int bytesPerPixel;
    };
    const Case cases[] = {
        {1, 1, QImage::Format_RGB32, 4},
        {7, 5, QImage::Format_ARGB32, 4},
        {9, 3, QImage::Format_RGB888, 3},
        {33, 17, QImage::Format_RGB32, 4},
    };
    for (const Case& c : cases) {
        const int bytesPerLine = (c.width * c.bytesPerPixel + 3) / 4 * 4;
        const size_t bytes = static_cast<size_t>(bytesPerLine) * c.height;
        GuardedImageMemory memory(bytes);
        ASSERT_NE(memory.base, nullptr);
        std::fill(memory.bytesAtEnd, memory.bytesAtEnd + bytes, uint8_t{200});
        const QImage image(memory.bytesAtEnd, c.width, c.height, bytesPerLine, c.format);
        VideoFrame frame = makeFlatFrame(64, 32, F::Format_YUV420P, 0, 128, 128);
        EXPECT_TRUE(qimage2videoFrame(image, frame, 0, 0, false, 0, 1)) << c.width << "x" << c.height;
        EXPECT_TRUE(qimage2videoFrame(image, frame, 3, 2, true, 0, 1)) << c.width << "x" << c.height;
        ASSERT_TRUE(frame.map());
        // Grey 200 in RGB gives luma 188 in studio range.
        EXPECT_NEAR(sampleAt(frame.impl()->qVideoFrameY(), 0, 0), 188, 2);
        frame.unmap();
    }
}

}  // namespace
}  // namespace tarn
