/*
 * Keeps waiting units in a deque in sequence order. add appends and evicts the oldest entry beyond
 * kMostWaiting. take and waiting search it linearly by sequence number.
 */
#include "codecs/backends/unit_tags.h"

#include <algorithm>

namespace tarncodecs::_private {

int64_t UnitTags::add(uint64_t tag)
{
    const int64_t sequence = m_next++;
    m_waiting.emplace_back(sequence, tag);
    // The 65th add drops sequence 1, so take(1) then returns 0.
    if (m_waiting.size() > kMostWaiting)
        m_waiting.pop_front();
    return sequence;
}

void UnitTags::dropLast()
{
    if (!m_waiting.empty())
        m_waiting.pop_back();
}

uint64_t UnitTags::take(int64_t sequence)
{
    const auto entry = std::find_if(m_waiting.begin(), m_waiting.end(),
                                    [sequence](const auto& waiting) { return waiting.first == sequence; });
    if (entry == m_waiting.end())
        return 0;
    const uint64_t tag = entry->second;
    m_waiting.erase(entry);
    return tag;
}

bool UnitTags::waiting(int64_t sequence) const
{
    return std::any_of(m_waiting.begin(), m_waiting.end(),
                       [sequence](const auto& waiting) { return waiting.first == sequence; });
}

}  // namespace tarncodecs::_private
