/*
 * Calls Metrica's static event functions and reads back the JSON lines that the analytics and
 * attribution SDKs write into a temporary directory. Level events reach the analytics file at
 * once, while the others wait in a buffer until it is sent, fills up or the SDK is deactivated; a
 * purchase goes to both SDKs. The SDKs are process-wide, so the fixture activates them before a
 * test and deactivates them after it. Since a writer puts the lines in the file, tests flush it
 * before they read.
 */
#include "game/services/Metrica.h"

#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/platform/Analytics.h"
#include "engine/platform/Network.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sstream>

namespace jm {
namespace {

class MetricaTest : public ::testing::Test {
protected:
    void SetUp() override {
        Analytics::Activate(dir.Path() / "analytics.jsonl");
        Attribution::Activate(dir.Path() / "attribution.jsonl");
    }
    void TearDown() override {
        // Some tests have already deactivated Analytics by now, so this can be the second call in
        // a row.
        Analytics::Deactivate();
        Attribution::Deactivate();
        // The override is process-wide too and would otherwise reach the next test.
        Network::SetReachabilityOverride(std::nullopt);
    }

    std::vector<OrderedJson> Lines(const char* file) const {
        std::vector<OrderedJson> lines;
        // A file that does not exist reads as empty text, so it gives no events just like an empty
        // one.
        std::istringstream in(ReadFile(dir.Path() / file).value_or(""));
        for (std::string line; std::getline(in, line);)
            lines.push_back(OrderedJson::parse(line));
        return lines;
    }
    // What the writer has put in the file by now (once it has done what it was handed).
    std::vector<OrderedJson> Sent() const {
        // Flush waits for lines already handed to the writer but does not send the buffer, so
        // buffered events stay unseen here. Without an SDK the file is read as it is.
        if (Analytics* sdk = Analytics::Instance()) sdk->Flush();
        return Lines("analytics.jsonl");
    }
    // Sends what is buffered and returns the last event written.
    OrderedJson Last() {
        // Needs active analytics, as the instance is used unchecked. The buffer is handed over
        // first, then Sent waits for the writer; the order cannot be swapped.
        Analytics::Instance()->SendEventsBuffer();
        auto lines = Sent();
        return lines.empty() ? OrderedJson() : lines.back();
    }
    // OrderedJson keeps the keys in the order they were added, so comparing text fixes the order
    // as well as the types: numbers sent as text show quotes, booleans do not.
    static std::string Dump(const OrderedJson& j) { return j.dump(); }

    test::TempDir dir;
};

TEST_F(MetricaTest, LevelEventsAreSentAtOnce) {
    Metrica::StartLevelEvent(1);
    auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    const OrderedJson& e = sent[0];
    std::vector<std::string> keys;
    for (auto it = e.begin(); it != e.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"time", "name", "parameters"}));
    EXPECT_EQ(e["name"], "level_start");
    EXPECT_EQ(Dump(e["parameters"]), R"({"level_number":"1"})") << "numbers go as text";
    const std::string time = e["time"];
    // Ten characters of date, the T, twelve of time with milliseconds and the Z make 24.
    EXPECT_EQ(time.size(), 24u) << time; // 2024-05-01T12:00:00.123Z
    EXPECT_EQ(time.back(), 'Z');

    Metrica::EndLevelEvent(20, 12);
    // The arguments are not in the order of the output: 2 is level_count and 1 is level_loop,
    // which is written only after the result and the time. The 7 serves as both level_number and
    // level_name.
    Metrica::SkipLevelEvent(7, 2, 1, LevelResult::preparedTheCarForSale, 95, 40, LevelType::bonus);
    sent = Sent();
    // The file is only appended to, so the first event is still at index 0.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1]["name"], "level_finish");
    EXPECT_EQ(Dump(sent[1]["parameters"]), R"({"level_number":"20","time":"12"})");
    EXPECT_EQ(sent[2]["name"], "level_skipped");
    EXPECT_EQ(Dump(sent[2]["parameters"]),
              R"({"level_number":"7","level_name":"7","level_count":"2","result":"preparedTheCarForSale",)"
              R"("time":"95","level_loop":"1","progress":"40","level_type":"bonus"})");
}

TEST_F(MetricaTest, OtherEventsWaitInTheBuffer) {
    Metrica::RateUsEvent(RateUsReason::new_player, RateUsResultType::Rate);
    // Empty although the writer was flushed: the event is in the buffer, as the next check shows.
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Analytics::Instance()->BufferedLines().size(), 1u);
    const OrderedJson e = Last();
    EXPECT_EQ(e["name"], "rate_us");
    EXPECT_EQ(Dump(e["parameters"]), R"({"show_reason":"new_player","rate_result":"5"})")
        << "the reason by name, the result by value";
    EXPECT_TRUE(Analytics::Instance()->BufferedLines().empty());
}

TEST_F(MetricaTest, VideoAdsCarryNamesAndTheConnection) {
    // The connection is looked up when the event is made, so the override has to be in place
    // before the call.
    Network::SetReachabilityOverride(NetworkReachability::NotReachable);
    Metrica::VideoAdsAvailableEvent(ADSType::rewarded, PlacementType::rwd_add_3_keys, ADSResult::too_early);
    OrderedJson e = Last();
    EXPECT_EQ(e["name"], "video_ads_available");
    EXPECT_EQ(
        Dump(e["parameters"]),
        R"({"ad_type":"rewarded","placement":"rwd_add_3_keys","result":"too_early","connection":false})");

    Network::SetReachabilityOverride(NetworkReachability::ReachableViaCarrierDataNetwork);
    Metrica::VideoAdsStartedEvent(ADSType::interstitial, PlacementType::none, ADSResult::start);
    e = Last();
    EXPECT_EQ(e["name"], "video_ads_started");
    EXPECT_EQ(e["parameters"]["connection"], true);
    Metrica::VideoAdsWatchEvent(ADSType::interstitial, static_cast<PlacementType>(42), ADSResult::watched);
    e = Last();
    EXPECT_EQ(e["name"], "video_ads_watch");
    EXPECT_EQ(e["parameters"]["placement"], "42") << "a value without a member goes as its number";
}

TEST_F(MetricaTest, PurchaseGoesToBothSdks) {
    Metrica::AppPurchaseEvent(0.99f, "USD", "no_ads");
    const OrderedJson e = Last();
    EXPECT_EQ(e["name"], "payment_succeed");
    EXPECT_EQ(Dump(e["parameters"]),
              R"({"inapp_id":"no_ads","currency":"USD","price":"0.99","inapp_type":"disable_ads"})");
    // Read without a flush, unlike the analytics file.
    const auto attribution = Lines("attribution.jsonl");
    ASSERT_EQ(attribution.size(), 1u) << "attribution events are written at once";
    EXPECT_EQ(attribution[0]["name"], "af_purchase");
    EXPECT_EQ(Dump(attribution[0]["parameters"]),
              R"({"af_currency":"USD","af_revenue":"0.99","af_content_id":"no_ads"})");
}

TEST_F(MetricaTest, WithoutAnalyticsThePurchaseStillReachesAttribution) {
    Analytics::Deactivate();
    Metrica::AppPurchaseEvent(4.5f, "EUR", "pack");
    Metrica::StartLevelEvent(3); // nowhere to go; nothing happens
    // With no instance, Sent skips the flush and reads the file directly.
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Lines("attribution.jsonl").size(), 1u);
}

TEST_F(MetricaTest, BufferIsWrittenWhenFullAndWhenTheSdkGoes) {
    // Stops one short of the limit: with a limit of N this adds N - 1 events. Adding 1 to i avoids
    // subtracting from an unsigned count.
    for (std::size_t i = 0; i + 1 < Analytics::AutoSendCount; ++i)
        Metrica::RateUsEvent(RateUsReason::after_pause_retry, RateUsResultType::Close);
    EXPECT_TRUE(Sent().empty());
    // The Nth event fills the buffer and sends all N with no explicit call.
    Metrica::RateUsEvent(RateUsReason::after_pause_retry, RateUsResultType::NoRate);
    EXPECT_EQ(Sent().size(), Analytics::AutoSendCount);
    Metrica::RateUsEvent(RateUsReason::new_player, RateUsResultType::Close);
    // The single event left in the buffer has to be in the file when Deactivate returns, since
    // Sent no longer has an instance to flush.
    Analytics::Deactivate();
    EXPECT_EQ(Sent().size(), Analytics::AutoSendCount + 1);
}

TEST(MetricaFormats, NumbersAsText) {
    EXPECT_EQ(Metrica::IntText(-12), "-12");
    EXPECT_EQ(Metrica::IntText(2147483647), "2147483647");
    // The float is written in short form, not as its exact value 0.9900000095..., and a whole
    // number such as 100 gets no decimal point.
    EXPECT_EQ(Metrica::FloatText(0.99f), "0.99");
    EXPECT_EQ(Metrica::FloatText(100.0f), "100");
    EXPECT_EQ(Metrica::FloatText(-2.5f), "-2.5");
    EXPECT_EQ(Metrica::FloatText(1e20f), "1E+20");
    EXPECT_EQ(ToString(RateUsReason::after_pause_retry), "after_pause_retry");
    EXPECT_EQ(ToString(LevelResult::soldAfterRenovation), "soldAfterRenovation");
    // This enum goes out by value, so renumbering Rate would change the rate_result that is sent.
    EXPECT_EQ(static_cast<int>(RateUsResultType::Rate), 5);
    EXPECT_EQ(static_cast<int>(PlacementType::rwd_skip_level), 11);
}

} // namespace
} // namespace jm
