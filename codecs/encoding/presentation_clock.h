#pragma once

// Time stamps for already-encoded pictures that arrive in decode order without any: which picture is shown
// when (pts) and a decode time (dts) that rises by one tick per picture and never passes the pts.

#include <cstddef>
#include <cstdint>
#include <climits>
#include <deque>

namespace tarn::encoding {

/// What a parser can tell about one picture.
struct PictureFacts {
    /// A bidirectionally predicted picture (B), shown before the reference picture that precedes it in
    /// decode order. Used only for streams that give no picture order numbers.
    bool bidirectional = false;
    /// A picture a decoder can start from.
    bool key = false;
    /// The picture order number of the bitstream (H.264/H.265 picture order count): presentation order
    /// within a run that starts at a key picture; 0 when the bitstream has none.
    int order = 0;
};

/// The time stamps of one picture, in pictures (one tick per picture).
struct PictureStamps {
    int64_t pts = 0;
    int64_t dts = 0;
};

/// Presentation order of pictures given in decode order.
///
/// Pictures get presentation numbers 0, 1, 2 ... in the order they are shown: by picture order number
/// within each run (a key picture whose order number does not exceed the run's latest starts a new run),
/// or, when the stream gives no order numbers, by the classic rule that a B picture is shown at once and
/// any other picture when the next non-B picture arrives. A picture's number is settled once no picture
/// still to come can be shown before it: at once without reordering, after `reorderWindow` more pictures
/// otherwise (the largest picture buffer of H.264/H.265 is 16 pictures), or at `finish`.
///
/// The decode time is the decode index minus the reorder delay, measured on the first pictures (all of
/// the first window); a stream that later reorders deeper gets pts = dts for the pictures concerned, so
/// that every file stays valid. At most `kMaxHeld` pictures wait, whatever the input says.
class PresentationClock {
public:
    static constexpr size_t kMaxHeld = 64;

    /// `reorderWindow` 0: the codec never reorders, every picture is shown in decode order.
    explicit PresentationClock(int reorderWindow);

    /// The next picture in decode order.
    void add(const PictureFacts& facts);
    /// No more pictures: every picture's number is settled.
    void finish();
    /// Whether the oldest picture not yet taken has its stamps.
    bool ready() const;
    /// The stamps of the oldest picture not yet taken; only when `ready()`.
    PictureStamps take();
    /// Pictures added and not yet taken.
    size_t held() const { return m_pictures.size(); }
    /// One past the latest pts taken so far.
    int64_t presentationEnd() const { return m_ptsEnd; }

private:
    struct Picture {
        int64_t decodeIndex = 0;
        int64_t run = 0;
        int order = 0;
        bool bidirectional = false;
        int64_t anchorKey = -1;  ///< order-number-free rule: 2 × decode index for B, known later for others
        int64_t pts = -1;        ///< -1 until settled
    };

    bool settleOne(bool force);
    bool precedes(const Picture& a, const Picture& b) const;
    Picture* earliestUnsettled();
    void settle();
    int64_t reorderDelay() const;
    Picture* held(int64_t decodeIndex);

    int m_window;
    bool m_finished = false;
    bool m_useOrder = false;  ///< the stream gives picture order numbers
    int64_t m_added = 0;
    int64_t m_run = 0;
    int m_runLatestOrder = 0;
    bool m_runEmpty = true;
    int64_t m_lastAnchor = -1;  ///< decode index of the latest non-B picture (order-number-free rule)
    int64_t m_nextPts = 0;
    int64_t m_ptsEnd = 0;
    int64_t m_delay = -1;  ///< decided when the first picture is taken
    size_t m_unsettled = 0;
    std::deque<Picture> m_pictures;  ///< decode order; taken from the front
};

}  // namespace tarn::encoding
