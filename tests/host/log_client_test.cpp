/*
 * Tests LogClient against the log manager. The fixture installs a sink that copies every delivered
 * item, and saves and restores the global debug and trace switches and the enabled-module mask.
 * Trace and debug calls are delivered only when their own switch is on and the client's module is
 * in the mask, while the tested error calls pass regardless of either. Each item carries level,
 * module, submodule, names, object and the formatted message. Messages of any length must arrive
 * whole, including those needing a second formatting pass.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codecs/host/log_client.h"

namespace {

using tarn::LogClient;
namespace tlog = tarn::tlog;

// A copy of one log item with its strings converted, so it stays readable after the sink returns.
struct CapturedItem {
    tlog::LogLevel level;
    tlog::Module module;
    unsigned submodule;
    std::string moduleName;
    std::string location;
    std::string function;
    const void* object;
    std::string message;
    std::string tags;
};

// Captures every log item and restores the manager's switches afterwards.
class LogClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These switches and the mask are process-wide; saving them here and restoring them in
        // TearDown keeps one test's settings from reaching the next.
        m_savedMask = tlog::LogManager::instance()->enabledModules();
        m_savedDebug = tlog::LG_debug_enabled;
        m_savedTrace = tlog::LG_trace_enabled;
        // The sink captures this fixture's vector, so it must be removed before the fixture is
        // destroyed.
        tlog::LogManager::instance()->setSink([this](const tlog::LogItem& item) {
            items.push_back({item.level(), item.module(), item.submodule(), item.moduleName().toStdString(),
                             item.location().toStdString(), item.function().toStdString(), item.object(),
                             item.message().toStdString(), item.tags().toStdString()});
        });
    }
    void TearDown() override
    {
        // Cleared first, so logging after this point cannot write into the fixture's vector.
        tlog::LogManager::instance()->setSink(nullptr);
        tlog::LogManager::instance()->setEnabledModules(m_savedMask);
        tlog::LG_debug_enabled = m_savedDebug;
        tlog::LG_trace_enabled = m_savedTrace;
    }

    std::vector<CapturedItem> items;

private:
    uint64_t m_savedMask = 0;
    bool m_savedDebug = false;
    bool m_savedTrace = false;
};

TEST_F(LogClientTest, GuardsFollowLevelSwitchAndModuleMask)
{
    struct Case {
        tlog::LogLevel level;
        bool traceOn;
        bool debugOn;
        uint64_t mask;
        bool delivered;
    };
    const uint64_t decodingOnly = tlog::kModuleDecoding;
    const uint64_t encodingOnly = tlog::kModuleEncoding;
    // Trace follows only the trace switch and debug only the debug switch, each ignoring the
    // other; both also need the decoding module in the mask, while error ignores the switches and
    // the mask (even 0).
    const Case cases[] = {
        {tlog::LL_trace, false, true, decodingOnly, false},
        {tlog::LL_trace, true, false, decodingOnly, true},
        {tlog::LL_trace, true, true, encodingOnly, false},
        {tlog::LL_debug, true, false, decodingOnly, false},
        {tlog::LL_debug, false, true, decodingOnly, true},
        {tlog::LL_debug, false, true, encodingOnly, false},
        {tlog::LL_error, false, false, 0, true},
        {tlog::LL_error, false, false, encodingOnly, true},
    };
    // One client reused across cases, so only the global switches and mask change between them.
    const LogClient client(tlog::kModuleDecoding);
    for (const Case& c : cases) {
        items.clear();
        tlog::LG_trace_enabled = c.traceOn;
        tlog::LG_debug_enabled = c.debugOn;
        tlog::LogManager::instance()->setEnabledModules(c.mask);
        switch (c.level) {
        case tlog::LL_trace: client.trace("tarn::Test::guards", nullptr, "x"); break;
        case tlog::LL_debug: client.debug("tarn::Test::guards", nullptr, "x"); break;
        default: client.error("tarn::Test::guards", nullptr, "x"); break;
        }
        EXPECT_EQ(items.size(), c.delivered ? 1u : 0u)
            << "level " << c.level << " trace " << c.traceOn << " debug " << c.debugOn << " mask " << c.mask;
        // enabled(level) must agree with whether the call at that level was actually delivered.
        EXPECT_EQ(client.enabled(c.level), c.delivered);
    }
}

TEST_F(LogClientTest, ItemCarriesEveryField)
{
    const LogClient client(tlog::kModuleEncoding);
    const int object = 0;
    client.error("tarn::AVEncoder::open", &object, "code %d: %s", -22, "Invalid argument");
    // log() with an explicit submodule of 7 and no object, in contrast with error(), which uses
    // kDefaultSubmodule.
    client.log(tlog::LL_error, 7, "tarn::AVEncoder::close", nullptr, "closed");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].level, tlog::LL_error);
    EXPECT_EQ(items[0].module, tlog::kModuleEncoding);
    EXPECT_EQ(items[0].submodule, LogClient::kDefaultSubmodule);
    EXPECT_EQ(items[0].moduleName, "codecs-encoding");
    EXPECT_EQ(items[0].location, "tarn::AVEncoder::open");
    // The single name passed in fills both the location and the function.
    EXPECT_EQ(items[0].function, "tarn::AVEncoder::open");
    EXPECT_EQ(items[0].object, &object);
    EXPECT_EQ(items[0].message, "code -22: Invalid argument");
    EXPECT_EQ(items[0].tags, "");
    EXPECT_EQ(items[1].submodule, 7u);
    EXPECT_EQ(items[1].object, nullptr);
}

TEST_F(LogClientTest, UnknownModuleKeepsItsPlaceholderName)
{
    // A module value with no known name reports the placeholder rather than failing.
    const LogClient client(64);
    EXPECT_EQ(client.moduleName(), "Unknown");
    EXPECT_EQ(LogClient(tlog::kModuleDecoding).moduleName(), "codecs-decoding");
}

// The first attempt formats into 1024 bytes (1023 characters and the terminator); longer messages are
// formatted a second time into a larger array. Lengths around both limits must come out whole.
TEST_F(LogClientTest, MessagesOfEveryLengthAreDeliveredWhole)
{
    const LogClient client(tlog::kModuleDecoding);
    // 0 and 1 cover the empty and shortest messages; 1022 to 1025 and 2047/2048 sit on both sides
    // of the buffer edges; 4000 and 16384 go far past them.
    for (int length : {0, 1, 1022, 1023, 1024, 1025, 2047, 2048, 4000, 16384}) {
        items.clear();
        std::string text;
        // Cycling letters, so a dropped or repeated chunk changes the content and not just the
        // length.
        for (int i = 0; i < length; ++i)
            text.push_back(static_cast<char>('a' + i % 26));
        client.error("tarn::Test::long", nullptr, "%s", text.c_str());
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].message.size(), static_cast<size_t>(length));
        EXPECT_EQ(items[0].message, text) << "length " << length;
    }
}

TEST_F(LogClientTest, LongMessageWithSeveralArgumentsIsFormattedAgainCompletely)
{
    const LogClient client(tlog::kModuleDecoding);
    const std::string head(1500, 'h');
    // The result is 1500 + 14 characters, past the first buffer, so the second pass must reapply
    // all four arguments; 3.25 as %05.1f is expected as 003.2.
    client.error("tarn::Test::args", nullptr, "%s|%d|%s|%05.1f", head.c_str(), 42, "tail", 3.25);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].message, head + "|42|tail|003.2");
}

}  // namespace
