#include "codecs/encoding/presentation_clock.h"

#include <algorithm>
#include <vector>

namespace tarn::encoding {

PresentationClock::PresentationClock(int reorderWindow) : m_window(std::max(0, reorderWindow)) {}

PresentationClock::Picture* PresentationClock::held(int64_t decodeIndex)
{
    if (m_pictures.empty() || decodeIndex < m_pictures.front().decodeIndex)
        return nullptr;
    const auto offset = static_cast<size_t>(decodeIndex - m_pictures.front().decodeIndex);
    return offset < m_pictures.size() ? &m_pictures[offset] : nullptr;
}

void PresentationClock::add(const PictureFacts& facts)
{
    Picture picture;
    picture.decodeIndex = m_added++;
    picture.order = facts.order;
    picture.bidirectional = facts.bidirectional;
    if (facts.order != 0)
        m_useOrder = true;

    // Order numbers start again at a key picture (an IDR picture restarts them at 0); a key picture that
    // continues the count (a recovery point, a CRA picture) stays in the run, with its leading pictures.
    if (facts.key && !m_runEmpty && facts.order <= m_runLatestOrder) {
        ++m_run;
        m_runLatestOrder = facts.order;
    } else {
        m_runLatestOrder = m_runEmpty ? facts.order : std::max(m_runLatestOrder, facts.order);
    }
    m_runEmpty = false;
    picture.run = m_run;

    // Without order numbers: a B picture is shown in its place, any other picture just before the B
    // pictures that follow the next non-B picture.
    if (facts.bidirectional) {
        picture.anchorKey = 2 * picture.decodeIndex;
    } else {
        if (Picture* previous = held(m_lastAnchor))
            previous->anchorKey = 2 * picture.decodeIndex - 1;
        m_lastAnchor = picture.decodeIndex;
    }

    m_pictures.push_back(picture);
    ++m_unsettled;
    settle();
}

void PresentationClock::finish()
{
    m_finished = true;
    settle();
}

bool PresentationClock::precedes(const Picture& a, const Picture& b) const
{
    if (m_window == 0)
        return a.decodeIndex < b.decodeIndex;
    if (m_useOrder) {
        if (a.run != b.run)
            return a.run < b.run;
        if (a.order != b.order)
            return a.order < b.order;
        return a.decodeIndex < b.decodeIndex;
    }
    const int64_t keyA = a.anchorKey < 0 ? INT64_MAX : a.anchorKey;
    const int64_t keyB = b.anchorKey < 0 ? INT64_MAX : b.anchorKey;
    if (keyA != keyB)
        return keyA < keyB;
    return a.decodeIndex < b.decodeIndex;
}

PresentationClock::Picture* PresentationClock::earliestUnsettled()
{
    Picture* earliest = nullptr;
    for (Picture& picture : m_pictures) {
        if (picture.pts < 0 && (!earliest || precedes(picture, *earliest)))
            earliest = &picture;
    }
    return earliest;
}

bool PresentationClock::settleOne(bool force)
{
    Picture* earliest = earliestUnsettled();
    if (!earliest)
        return false;
    bool settled = force || m_finished || m_window == 0;
    if (!settled && m_useOrder) {
        // A later run has begun, or more pictures wait than any decoder would hold back.
        settled = earliest->run < m_run || m_unsettled > static_cast<size_t>(m_window);
    } else if (!settled) {
        // A known key is final: every picture still to come, and the non-B picture still waiting for
        // its key, is shown after it.
        settled = earliest->anchorKey >= 0;
    }
    if (!settled)
        return false;
    earliest->pts = m_nextPts++;
    --m_unsettled;
    return true;
}

void PresentationClock::settle()
{
    while (settleOne(false)) {
    }
    // A stream whose oldest picture never comes due (hostile order numbers) must not pile up pictures.
    while (m_pictures.size() > kMaxHeld && m_pictures.front().pts < 0)
        settleOne(true);
}

bool PresentationClock::ready() const
{
    if (m_pictures.empty() || m_pictures.front().pts < 0)
        return false;
    // The reorder delay is measured over the first window of pictures before the first one goes out.
    return m_delay >= 0 || m_finished || m_added > m_window || m_pictures.size() >= kMaxHeld;
}

int64_t PresentationClock::reorderDelay() const
{
    // Pictures still unsettled get the numbers they would have if nothing else came.
    std::vector<const Picture*> unsettled;
    int64_t delay = 0;
    for (const Picture& picture : m_pictures) {
        if (picture.pts >= 0)
            delay = std::max(delay, picture.decodeIndex - picture.pts);
        else
            unsettled.push_back(&picture);
    }
    std::sort(unsettled.begin(), unsettled.end(),
              [this](const Picture* a, const Picture* b) { return precedes(*a, *b); });
    for (size_t rank = 0; rank < unsettled.size(); ++rank)
        delay = std::max(delay, unsettled[rank]->decodeIndex - (m_nextPts + static_cast<int64_t>(rank)));
    return delay;
}

PictureStamps PresentationClock::take()
{
    if (m_delay < 0)
        m_delay = reorderDelay();
    const Picture picture = m_pictures.front();
    m_pictures.pop_front();
    PictureStamps stamps;
    stamps.dts = picture.decodeIndex - m_delay;
    // Deeper reordering than the first pictures showed: keep the file valid (pts never before dts).
    stamps.pts = std::max(picture.pts, stamps.dts);
    m_ptsEnd = std::max(m_ptsEnd, stamps.pts + 1);
    return stamps;
}

}  // namespace tarn::encoding
