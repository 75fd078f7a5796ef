#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace ajpeg2000 {

/// Working memory of one handle: per output channel, a table from sample value (or palette index) to
/// 8 bits and one converted row. Kept between calls when the handle reuses its memory, released after
/// each call otherwise.
struct Workspace {
    struct Component {
        std::vector<uint8_t> table;
        uint32_t tablePrecision = 0;  ///< 0: no sample table (a palette table is rebuilt on every use)
        bool tableSigned = false;
        std::vector<uint8_t> row;
    };
    std::array<Component, 3> components;

    void release()
    {
        for (auto& component : components)
            component = Component{};
    }
};

}  // namespace ajpeg2000
