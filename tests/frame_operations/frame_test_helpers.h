#pragma once

// Small frames with recognisable planes for the frame operation tests.

#include <tarn/video_frame.h>
#include <tarn/video_frame_qt.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QtGlobal>

namespace tarn::frametest {

using F = PixelFormats;
using SampleFunction = std::function<uint8_t(int x, int y)>;

/// The plane's visible samples, row by row (the frame must be mapped).
inline std::vector<uint8_t> planeSamples(const QVideoFrame& plane)
{
    std::vector<uint8_t> out;
    for (int y = 0; y < plane.height(); ++y)
        for (int x = 0; x < plane.width(); ++x)
            out.push_back(plane.bits()[y * plane.bytesPerLine() + x]);
    return out;
}

inline uint8_t sampleAt(const QVideoFrame& plane, int x, int y)
{
    return plane.bits()[y * plane.bytesPerLine() + x];
}

inline void setPlane(QVideoFrame plane, const SampleFunction& value)
{
    for (int y = 0; y < plane.height(); ++y)
        for (int x = 0; x < plane.width(); ++x)
            plane.bits()[y * plane.bytesPerLine() + x] = value(x, y);
}

/// A separate-plane frame of four allocated planes (alpha included) whose samples come from the
/// functions; unmapped on return.
inline VideoFrame makeFrame(int width, int height, TarnPixelFormat format, const SampleFunction& y,
                            const SampleFunction& u, const SampleFunction& v,
                            const SampleFunction& a = [](int, int) { return uint8_t{255}; },
                            const BufferProperties& properties = BufferProperties(16))
{
    VideoFrame frame(width, height, format, properties);
    frame.map(VideoFrame::ReadWrite);
    VideoFrameQt* impl = frame.impl();
    setPlane(impl->qVideoFrameY(), y);
    setPlane(impl->qVideoFrameU(), u);
    setPlane(impl->qVideoFrameV(), v);
    setPlane(impl->qVideoFrameA(), a);
    frame.unmap();
    return frame;
}

/// A frame whose samples encode their own position (distinct per plane).
inline VideoFrame makePatternFrame(int width, int height, TarnPixelFormat format)
{
    return makeFrame(
        width, height, format, [](int x, int y) { return static_cast<uint8_t>(10 + x + 16 * y); },
        [](int x, int y) { return static_cast<uint8_t>(100 + x + 8 * y); },
        [](int x, int y) { return static_cast<uint8_t>(200 - x - 8 * y); });
}

/// A frame of one colour.
inline VideoFrame makeFlatFrame(int width, int height, TarnPixelFormat format, uint8_t y, uint8_t u, uint8_t v)
{
    return makeFrame(
        width, height, format, [y](int, int) { return y; }, [u](int, int) { return u; },
        [v](int, int) { return v; });
}

/// A frame of three planes without alpha plane.
inline VideoFrame withoutAlpha(const VideoFrame& frame)
{
    VideoFrameQt* impl = frame.impl();
    return VideoFrame(impl->qVideoFrameY(), impl->qVideoFrameU(), impl->qVideoFrameV(), frame.pixelFormat());
}

/// Collects the messages written through Qt's debug stream while it lives.
class DebugMessages {
public:
    DebugMessages()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&DebugMessages::collect);
    }
    ~DebugMessages()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    DebugMessages(const DebugMessages&) = delete;
    DebugMessages& operator=(const DebugMessages&) = delete;
    const std::vector<std::string>& messages() const { return m_messages; }

private:
    static void collect(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        if (s_current)
            s_current->m_messages.push_back(text.toStdString());
    }
    inline static DebugMessages* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    std::vector<std::string> m_messages;
};

}  // namespace tarn::frametest
