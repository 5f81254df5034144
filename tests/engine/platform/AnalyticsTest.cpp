#include "engine/platform/Analytics.h"

#include "engine/core/Files.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace jm {
namespace {

namespace fs = std::filesystem;

// The event names in the file, in order.
std::vector<std::string> NamesIn(const fs::path& file) {
    std::vector<std::string> names;
    std::istringstream in(ReadFile(file).value_or(""));
    for (std::string line; std::getline(in, line);) {
        const std::size_t at = line.find("\"name\":\"");
        names.push_back(at == std::string::npos ? line
                                                : line.substr(at + 8, line.find('"', at + 8) - at - 8));
    }
    return names;
}

// The writer appends each send in the order the events were reported; what it cannot write goes
// back in front of the events reported meanwhile and is written by a later send; the instance's end
// writes whatever is left.
TEST(AnalyticsTest, SendsKeepTheOrderAndAFailedWriteIsKeptForTheNext) {
    test::TempDir dir;
    const fs::path blocker = dir.Path() / "folder";
    ASSERT_TRUE(AtomicWriteFile(blocker, "a file where the folder should be"));
    const fs::path file = blocker / "analytics.jsonl";
    test::LogCapture log;
    {
        Analytics sdk(file);
        sdk.ReportEvent("a", {});
        sdk.ReportEvent("b", {{"flag", true}});
        sdk.SendEventsBuffer();
        sdk.ReportEvent("c", {});
        sdk.Flush();
        EXPECT_TRUE(log.Contains("analytics: cannot open"));
        const std::vector<std::string> waiting = sdk.BufferedLines();
        ASSERT_EQ(waiting.size(), 3u);
        EXPECT_NE(waiting[0].find("\"name\":\"a\""), std::string::npos);
        EXPECT_NE(waiting[2].find("\"name\":\"c\""), std::string::npos);

        fs::remove(blocker);
        sdk.SendEventsBuffer();
        sdk.Flush();
        EXPECT_TRUE(sdk.BufferedLines().empty());
        EXPECT_EQ(NamesIn(file), (std::vector<std::string>{"a", "b", "c"}));

        sdk.ReportEvent("d", {});
        sdk.SendEventsBuffer();
        sdk.ReportEvent("e", {}); // not sent: the instance's end writes it
    }
    EXPECT_EQ(NamesIn(file), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

} // namespace
} // namespace jm
