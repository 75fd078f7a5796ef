#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace tarncodecs::_private {

/// One canonical Huffman code: left-justified (decoding layout) or right-justified (coding layout).
struct HuffmanEntry {
    uint16_t code = 0;
    uint8_t length = 0;
    uint8_t symbol = 0;
};

/// A built code table: the number of entries and up to 256 entries.
struct HuffmanTable {
    uint32_t count = 0;
    std::array<HuffmanEntry, 256> entries{};
};

/// The three code tables of the wavelet field: table 0 (model 0, every component), table 1 (model 1,
/// luma) and table 2 (model 1, chroma).
///
/// Built for decoding, entries stand in code order with left-justified codes, and each table has a
/// 65,536-entry lookup from a 16-bit bit window to the entry whose code prefixes it. Built for coding,
/// the entry of a symbol stands at the symbol's index with a right-justified code, and the lookups stay
/// zero. Immutable after construction apart from the selection made by switch_htable; one thread at a
/// time.
class htable {
public:
    static constexpr int kTables = 3;
    static constexpr uint32_t kLookupSize = 65536;

    explicit htable(bool forDecoding);
    virtual ~htable();
    htable(const htable&) = delete;
    htable& operator=(const htable&) = delete;

    bool for_decoding() const { return m_forDecoding; }
    const HuffmanTable& table(int index) const { return m_tables[static_cast<size_t>(index)]; }
    const uint8_t* lookup(int index) const { return m_lookups[static_cast<size_t>(index)].get(); }

    /// Selects the table for a model and component: model 0 → table 0; model 1 → table 1 for luma
    /// (component 0), table 2 otherwise. Any other model prints "switch_htable error: model = %d\n" to
    /// standard error and clears the current table.
    void switch_htable(uint32_t model, uint32_t component);

    const HuffmanTable* current_table() const { return m_currentTable; }
    const uint8_t* current_lookup() const { return m_currentLookup; }

private:
    void build(int index, const uint8_t* counts, const uint8_t* symbols);

    bool m_forDecoding;
    std::array<HuffmanTable, kTables> m_tables{};
    std::array<std::unique_ptr<uint8_t[]>, kTables> m_lookups;
    const uint8_t* m_currentLookup = nullptr;
    const HuffmanTable* m_currentTable = nullptr;
};

}  // namespace tarncodecs::_private
