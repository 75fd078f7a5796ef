/*
 * Helpers that drive the library's C API directly. A handle is opened and owned by a unique_ptr,
 * and three output planes are allocated with guard bytes on both sides. The splanes decoding call
 * is made with every output written into an Outputs record. decodeWhole reads the dimensions
 * first, so that the planes are sized before decodeInto writes into them, and then checks that the
 * guards are untouched.
 */
#include "jpeg2000/library_calls.h"

#include <cstring>

#include <gtest/gtest.h>

#include "common/test_support.h"

namespace tarn::test::ajpeg2000 {

std::vector<uint8_t> fixtureBytes(const std::string& name)
{
    return tarn::test::readFile(tarn::test::dataPath("jpeg2000/" + name));
}

Handle openHandle()
{
    aj2k_context* handle = nullptr;
    // A failed init only records a test failure, and the returned Handle may then wrap null.
    EXPECT_EQ(aj2k_initjp2(&handle, AJ2K_API_VERSION), AJ2K_OK);
    return Handle(handle);
}

GuardedPlanes::GuardedPlanes(uint32_t width, uint32_t height, uint8_t fill)
{
    // The casts to size_t come before the multiply. For 62 x 32 the sizes are Y 1984 and U, V 31 x
    // 32 = 992 each.
    const size_t sizes[3] = {size_t(width) * height, size_t(width / 2) * height, size_t(width / 2) * height};
    for (int i = 0; i < 3; ++i) {
        m_sizes[i] = sizes[i];
        // The whole buffer is filled with the guard byte, then the middle is overwritten with
        // fill, and pointers[i] skips the leading guard.
        m_storage[i].assign(sizes[i] + 2 * kGuard, kGuardByte);
        std::memset(m_storage[i].data() + kGuard, fill, sizes[i]);
        pointers[i] = m_storage[i].data() + kGuard;
    }
}

bool GuardedPlanes::guardsIntact() const
{
    for (int i = 0; i < 3; ++i) {
        for (size_t k = 0; k < kGuard; ++k) {
            // Checks the leading guard, which is the kGuard bytes before the plane, and the
            // trailing guard, which is the kGuard bytes after it.
            if (m_storage[i][k] != kGuardByte || m_storage[i][kGuard + m_sizes[i] + k] != kGuardByte)
                return false;
        }
    }
    return true;
}

std::vector<uint8_t> GuardedPlanes::plane(int i) const
{
    return std::vector<uint8_t>(m_storage[i].begin() + kGuard, m_storage[i].begin() + kGuard + m_sizes[i]);
}

int decodeInto(aj2k_context* handle, const std::vector<uint8_t>& data, uint32_t reduction, GuardedPlanes& planes,
               Outputs& out, int flags)
{
    // The call takes the address of each plane pointer, so a local copy is passed and
    // planes.pointers itself is never handed out.
    auto p = planes.pointers;
    return aj2k_jp2memtoraw_splanes(handle, data.data(), static_cast<uint32_t>(data.size()), flags, &p[0],
                                    &out.planeSizes[0], &out.planeSizes[1], &p[1], &out.planeSizes[2],
                                    &out.planeSizes[3], &p[2], &out.planeSizes[4], &out.planeSizes[5], &out.width,
                                    &out.height, &out.precision, &out.components, reduction, 8);
}

uint32_t evenUp(uint32_t value)
{
    // Rounds odd values up by one: 641 becomes 642, and 642 stays 642.
    return value + (value & 1u);
}

Decoded decodeWhole(aj2k_context* handle, const std::vector<uint8_t>& data, uint32_t reduction)
{
    Decoded decoded;
    uint32_t width = 0, height = 0;
    decoded.status = aj2k_jp2memgetdims(handle, data.data(), static_cast<uint32_t>(data.size()), AJ2K_INPUT_DETECT,
                                        &width, &height, nullptr);
    if (decoded.status != AJ2K_OK)
        return decoded;
    // Each reduction level halves a side by the shift before evening it. For 61 x 31 at reduction
    // 1 the planes are 30 x 16.
    decoded.width = evenUp(width >> reduction);
    decoded.height = evenUp(height >> reduction);
    GuardedPlanes planes(decoded.width, decoded.height);
    Outputs out;
    decoded.status = decodeInto(handle, data, reduction, planes, out);
    // The guards are checked even when the decode failed.
    EXPECT_TRUE(planes.guardsIntact());
    // On failure the planes stay empty and only the status is reported.
    if (decoded.status == AJ2K_OK) {
        for (int i = 0; i < 3; ++i)
            decoded.planes[i] = planes.plane(i);
    }
    return decoded;
}

}  // namespace tarn::test::ajpeg2000
