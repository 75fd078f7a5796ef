#pragma once

// Calling the JPEG 2000 library directly in tests: an owned handle, caller planes between guard zones,
// the decoding call with every output, and a whole decode that sizes its planes from the header.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <ajpeg2000.h>

namespace tarn::test::ajpeg2000 {

/// A committed fixture under tests/data/jpeg2000.
std::vector<uint8_t> fixtureBytes(const std::string& name);

struct HandleCloser {
    void operator()(aj2k_context* handle) const { aj2k_deinitjp2(handle); }
};
using Handle = std::unique_ptr<aj2k_context, HandleCloser>;

/// A new handle (a failed open fails the test).
Handle openHandle();

/// Three planes for a w x h 4:2:2 picture, each between guard zones that must stay untouched.
class GuardedPlanes {
public:
    static constexpr size_t kGuard = 64;
    static constexpr uint8_t kGuardByte = 0xA5;

    GuardedPlanes(uint32_t width, uint32_t height, uint8_t fill = 0);
    bool guardsIntact() const;
    std::vector<uint8_t> plane(int i) const;

    std::array<uint8_t*, 3> pointers{};

private:
    std::array<std::vector<uint8_t>, 3> m_storage;
    std::array<size_t, 3> m_sizes{};
};

struct Outputs {
    static constexpr uint32_t kUnset = 0xDEADBEEF;
    std::array<uint32_t, 6> planeSizes{kUnset, kUnset, kUnset, kUnset, kUnset, kUnset};
    uint32_t width = kUnset, height = kUnset, precision = kUnset, components = kUnset;
};

int decodeInto(aj2k_context* handle, const std::vector<uint8_t>& data, uint32_t reduction, GuardedPlanes& planes,
               Outputs& out, int flags = AJ2K_INPUT_DETECT);

uint32_t evenUp(uint32_t value);

/// A whole decode: the status of the first call that failed, the planes on success.
struct Decoded {
    int status = AJ2K_OK;
    uint32_t width = 0, height = 0;
    std::array<std::vector<uint8_t>, 3> planes;
};
Decoded decodeWhole(aj2k_context* handle, const std::vector<uint8_t>& data, uint32_t reduction = 0);

}  // namespace tarn::test::ajpeg2000
