#pragma once

// The units a decoder has taken and not yet handed out as pictures. Each unit gets a sequence number,
// which goes to libavcodec as the packet's time stamp: libavcodec copies it onto the frame decoded from
// that packet, however late the frame comes out, so the picture finds its unit's tag again.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>

namespace tarncodecs::_private {

class UnitTags {
public:
    /// More units than any decoder holds back (16 frames, as fields 32 units) with room to spare:
    /// older entries belong to units whose picture never came and are forgotten.
    static constexpr size_t kMostWaiting = 64;

    /// Registers a unit with the caller's tag; returns its sequence number (1, 2, 3 ...).
    int64_t add(uint64_t tag);
    /// Forgets the unit registered last (the decoder refused it).
    void dropLast();
    /// The caller's tag of the unit with this sequence number, whose entry goes; 0 when unknown.
    uint64_t take(int64_t sequence);
    /// Whether the unit with this sequence number still waits for its picture.
    bool waiting(int64_t sequence) const;
    /// Forgets every waiting unit (the decoder was drained or reset); numbering goes on.
    void clear() { m_waiting.clear(); }

private:
    std::deque<std::pair<int64_t, uint64_t>> m_waiting;  // sequence number, tag; oldest first
    int64_t m_next = 1;
};

}  // namespace tarncodecs::_private
