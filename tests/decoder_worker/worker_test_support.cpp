#include "tests/decoder_worker/worker_test_support.h"

#include "common/test_support.h"
#include "tools/sample-media/sample_media.h"

namespace workertest {

const std::vector<QByteArray>& baselineUnits()
{
    static const std::vector<QByteArray> units = [] {
        std::vector<QByteArray> result;
        for (const std::vector<uint8_t>& packet :
             tarnsamples::readPackets(tarn::test::dataPath("h264_baseline_62x34.h264")).packets)
            result.emplace_back(reinterpret_cast<const char*>(packet.data()), static_cast<int>(packet.size()));
        return result;
    }();
    return units;
}

tarn::Image makeImage(unsigned char type, const QByteArray& payload, uint64_t id, unsigned char flags)
{
    tarn::Image image;
    image.setType(type);
    image.setPayload(payload);
    image.setId(id);
    image.setFlags(flags);
    image.setStreamId(7);
    image.setChannel(5);
    image.setTime(1234);
    image.setImageSize(4321);
    image.setIFrame(true);
    image.setAttachedData(QByteArray("side-data"));
    return image;
}

LogCapture::LogCapture() : m_debugBefore(tarn::tlog::LG_debug_enabled), m_traceBefore(tarn::tlog::LG_trace_enabled)
{
    tarn::tlog::LG_debug_enabled = true;
    tarn::tlog::LG_trace_enabled = true;
    tarn::tlog::LogManager::instance()->setSink([this](const tarn::tlog::LogItem& item) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back({item.function().toStdString(), item.message().toStdString()});
    });
}

LogCapture::~LogCapture()
{
    tarn::tlog::LogManager::instance()->setSink({});
    tarn::tlog::LG_debug_enabled = m_debugBefore;
    tarn::tlog::LG_trace_enabled = m_traceBefore;
}

bool LogCapture::contains(const std::string& text, const std::string& function) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Entry& entry : m_entries) {
        if (entry.message == text && (function.empty() || entry.function == function))
            return true;
    }
    return false;
}

std::vector<std::string> LogCapture::messages() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> result;
    for (const Entry& entry : m_entries)
        result.push_back(entry.message);
    return result;
}

}  // namespace workertest
