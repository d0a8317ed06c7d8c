// Reading the configuration answer: the interval's leading digits and the caps on what it holds.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <climits>
#include <optional>
#include <string>

#include "engine/platform/command_line.h"
#include "host/ad_answer.h"

namespace {

// Leading spaces and a sign are accepted, reading stops at the first character that is not a
// digit, and text without a number gives 0. Values outside the range stop at its ends instead of
// wrapping: 2147483648 is one more than INT_MAX and gives INT_MAX. Negative values pass through
// unchanged.
TEST(AdAnswer, TheIntervalIsTheLeadingIntegerHeldWithinAnInt) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"60", 60},
        {"  42s", 42},
        {"-1", -1},
        {"+7", 7},
        {"abc", 0},
        {"", 0},
        {"99999999999999999999", INT_MAX},
        {"-99999999999999999999", INT_MIN},
        {"2147483648", INT_MAX},
    };
    for (const Case& c : cases) EXPECT_EQ(leadingInt(c.text), c.value) << c.text;
}

TEST(AdAnswer, TheIntervalIsReadFromTextOrANumber) {
    struct Case {
        // Pasted into the body as it stands, so the quotes decide between text and a number.
        // Fractions are cut toward zero, making -60.9 into -60. A value of another type leaves the
        // timer empty, but the answer as a whole is still read.
        const char* adTimer;  // JSON
        std::optional<int> value;
    } cases[] = {
        {R"("60")", 60}, {"60", 60},        {"60.9", 60},       {"-60.9", -60},
        {"0", 0},        {"1e30", INT_MAX}, {"-1e30", INT_MIN}, {"18446744073709551615", INT_MAX},
        {"true", {}},    {"null", {}},      {R"(["60"])", {}},  {R"({"s": 60})", {}},
    };
    for (const Case& c : cases) {
        const auto config = readAdAnswer(std::string(R"({"ads": {"adTimer": )") + c.adTimer + "}}");
        ASSERT_TRUE(config) << c.adTimer;
        EXPECT_EQ(config->adTimer, c.value) << c.adTimer;
    }
}

TEST(AdAnswer, ALongSequenceIsCutAtTheCapAndAbsentFieldsKeepTheirDefaults) {
    nlohmann::json ads = {{"bannerAdSequence", nlohmann::json::array()}};
    for (int i = 0; i < 5000; ++i) ads["bannerAdSequence"].push_back({{"ad_name", "ADMOB"}});
    ads["intertialAdSequence"] = nlohmann::json::array();
    const auto config = readAdAnswer(nlohmann::json({{"ads", ads}}).dump());
    ASSERT_TRUE(config);
    EXPECT_FALSE(config->adTimer);
    // A list that is present but empty stays distinct from an absent one: the first holds an empty
    // sequence, the second holds no value.
    ASSERT_TRUE(config->bannerAdSequence);
    EXPECT_EQ(config->bannerAdSequence->size(), kMaxAdSequence);
    ASSERT_TRUE(config->intertialAdSequence);
    EXPECT_TRUE(config->intertialAdSequence->empty());
    EXPECT_FALSE(config->rewardAdSequence);
    // Unparsable text, a root that is not an object and an ads value that is not an object give no
    // configuration at all, rather than one filled with defaults.
    for (const char* body : {"[1, 2]", "\"ads\"", "{\"ads\": [1]}", "{\"ads\": null}", "{", "\xff\xfe"}) {
        EXPECT_FALSE(readAdAnswer(body)) << body;
    }
}

TEST(AdRunOptions, TheGamesOptionsAreReadFromTheCommandLine) {
    const char* argv[] = {
        "--headless", "--script",   "x.wgs", "--ads", "ADMOB=full:2", "--ad-server", "https://127.0.0.1:4443",
        "--ad-ca",    "/tmp/ca.pem"};
    eng::CommandLine cl;
    std::string error;
    // The array holds no program name, and the count must match its entries by hand.
    ASSERT_TRUE(eng::parseCommandLine(9, const_cast<char**>(argv), cl, &error)) << error;
    EXPECT_EQ(cl.run.extra["ads"], "ADMOB=full:2");
    EXPECT_EQ(cl.run.extra["ad-server"], "https://127.0.0.1:4443");
    EXPECT_EQ(cl.run.extra["ad-ca"], "/tmp/ca.pem");
    // An option that needs a value is refused when the line ends right after it.
    const char* missing[] = {"--ads"};
    EXPECT_FALSE(eng::parseCommandLine(1, const_cast<char**>(missing), cl, &error));
    // A stand-in configuration that does not read is refused with the rest of the command line,
    // not warned of once the game runs.
    const char* bogus[] = {"--headless", "--script", "x.wgs", "--ads", "bogus"};
    EXPECT_FALSE(eng::parseCommandLine(5, const_cast<char**>(bogus), cl, &error));
    EXPECT_NE(error.find("--ads bogus: unknown network 'bogus'"), std::string::npos) << error;
    EXPECT_NE(eng::usageText().find("--ad-server URL"), std::string::npos);
}

}  // namespace
