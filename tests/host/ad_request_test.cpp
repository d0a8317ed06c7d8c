// The advertising configuration request against a local HTTPS server (tests/host/ad_server.py)
// that makes its own certificates: every kind of answer, and what the saved keys say after it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/stage.h"
#include "engine/store/store.h"
#include "host/ad_network.h"
#include "host/comman_bridge.h"
#include "host/stand_in_ads.h"
#include "tests/engine/net/fifo_trap.h"
#include "tests/support/game_fixture.h"

// POSIX leaves this declaration to the program; posix_spawnp takes it so that the server starts
// with the environment of the test process.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// The sequences in force when no answer has been applied. The failing cases below expect them in
// memory and in the store, and expect the reward sequence to equal the second list.
const Names kDefaultBanner = {"APPLOVIN", "STARTAPP", "ADMOB"};
const Names kDefaultIntertial = {"UNITY", "APPLOVIN", "STARTAPP", "ADMOB"};

// One server for the whole suite; it answers by the first part of the path.
struct TestServer {
    // Zero means there is no child to stop. The teardown checks for it because kill() with pid 0
    // would signal the whole process group, tests included.
    pid_t pid = 0;
    std::string folder;
    int port = 0;

    std::string base(const std::string& answer) const {
        return "https://127.0.0.1:" + std::to_string(port) + "/" + answer;
    }
    std::string trusted() const { return folder + "/server.pem"; }
    std::string untrusted() const { return folder + "/other.pem"; }
    // Reads the server's log from the start on each call, one JSON object a line. A line that does
    // not parse becomes a discarded value instead of an exception, so the size still equals the
    // number of lines; with no file the result is empty.
    std::vector<nlohmann::json> received() const {
        std::vector<nlohmann::json> out;
        std::ifstream in(folder + "/received");
        for (std::string line; std::getline(in, line);)
            out.push_back(nlohmann::json::parse(line, nullptr, false));
        return out;
    }
};
TestServer gServer;

// A port on which nothing listens.
int closedPort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}

class AdRequest : public GameFixture {
  protected:
    // The order matters: the folder has to exist before the script gets it as its argument, and
    // the port can be read only once the server has written it there. Each ASSERT leaves the
    // function at once, with gServer holding what the teardown has to clean up.
    static void SetUpTestSuite() {
        std::string pattern = (fs::temp_directory_path() / "whirligo-ad-server-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern holds the real folder name from here on.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        gServer.folder = pattern;
        const std::string script = std::string(WG_SOURCE_DIR) + "/tests/host/ad_server.py";
        std::vector<std::string> argv = {"python3", script, gServer.folder};
        // posix_spawnp wants a null-terminated array of char*. These pointers refer to the strings
        // in argv, which therefore must not change or go away before the spawn.
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        ASSERT_EQ(posix_spawnp(&gServer.pid, "python3", nullptr, nullptr, args.data(), environ), 0)
            << "python3 is needed for the test server";
        // Certificates first, then the port: bounded so that a broken server fails instead of hanging.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The port file is the sign that the server is ready. Meanwhile waitpid with WNOHANG
        // returns 0 while the child runs and its pid once it has ended, so an early exit is
        // reported without waiting out the 60 s.
        while (!fs::exists(gServer.folder + "/port") && std::chrono::steady_clock::now() < until) {
            if (waitpid(gServer.pid, nullptr, WNOHANG) == gServer.pid) {
                // That waitpid has already reaped the child, and the system may give its pid to
                // another process, so the teardown must not signal it.
                gServer.pid = 0;
                FAIL() << "the test server stopped (are python3 and openssl installed?)";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // After a timeout there is no file to open, the extraction leaves port at 0, and the
        // assertion below reports it.
        std::ifstream in(gServer.folder + "/port");
        in >> gServer.port;
        ASSERT_GT(gServer.port, 0) << "the test server did not start";
    }
    static void TearDownTestSuite() {
        if (gServer.pid > 0) {
            kill(gServer.pid, SIGTERM);
            // Waits for the process to end before its folder is removed, and leaves no zombie. The
            // error_code overload below keeps a failed removal from throwing.
            waitpid(gServer.pid, nullptr, 0);
            gServer.pid = 0;
        }
        std::error_code ec;
        fs::remove_all(gServer.folder, ec);
    }

    void SetUp() override {
        GameFixture::SetUp();
        // The settings are shared by the whole process. Each test may change them through the
        // reference, and TearDown puts this copy back.
        saved_ = AdNetwork::settings();
    }
    void TearDown() override {
        AdNetwork::settings() = saved_;
        GameFixture::TearDown();
    }

    // Launches with the server at `base`, starts the services and waits for the answer.
    void requestFrom(const std::string& base, const std::string& ca) {
        // Both options are set before the launch that is to use them. The ASSERTs below leave only
        // this helper, not the test that called it, so the tests check configuration() again
        // themselves.
        options().extra["ad-server"] = base;
        options().extra["ad-ca"] = ca;
        ASSERT_TRUE(startScene("Main_Scrren"));
        AdNetwork::getInstance()->initServices();
        // The answer must not take effect inside initServices: the state stays Pending until the
        // frames run by waitForAnswer let it in.
        ASSERT_EQ(AdNetwork::getInstance()->configuration(), AdNetwork::Configuration::Pending);
        waitForAnswer();
    }
    // The answer comes over a real socket, so real time has to pass, but it is applied only by
    // running frames; the loop does both in turn. When the 60 s run out it simply returns, and the
    // caller's check of configuration() fails on Pending.
    void waitForAnswer() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (AdNetwork::getInstance()->configuration() == AdNetwork::Configuration::Pending &&
               std::chrono::steady_clock::now() < until) {
            frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // A sequence is saved as a count and entries numbered from 1. After the good answer
    // bannerAdSequence_counter is 2, bannerAdSequence_1 is STARTAPP and bannerAdSequence_2 is
    // ADMOB. A count of 0 gives an empty list.
    Names savedSequence(eng::Store& store, const std::string& name) {
        Names names;
        const int n = store.intFor(name + "_counter");
        for (int i = 1; i <= n; ++i) names.push_back(store.stringFor(name + "_" + std::to_string(i)));
        return names;
    }

    AdNetwork::Settings saved_;
};

TEST_F(AdRequest, EachAnswerLeavesTheSavedKeysAsItSays) {
    struct Case {
        const char* name;
        std::string base;
        bool trusted;
        double totalTimeout;
        AdNetwork::Configuration outcome;
        int interval;
        Names banner, intertial, reward;
    };
    using C = AdNetwork::Configuration;
    const std::string refused = "https://127.0.0.1:" + std::to_string(closedPort()) + "/good";
    const Case cases[] = {
        {"good", gServer.base("good"), true, 20, C::Applied, 60, {"STARTAPP", "ADMOB"}, {"ADMOB"}, {"UNITY"}},
        {"empty body", gServer.base("empty"), true, 20, C::Kept, 25, kDefaultBanner, kDefaultIntertial,
         kDefaultIntertial},
        {"404", gServer.base("404"), true, 20, C::Kept, 25, kDefaultBanner, kDefaultIntertial,
         kDefaultIntertial},
        {"500", gServer.base("500"), true, 20, C::Kept, 25, kDefaultBanner, kDefaultIntertial,
         kDefaultIntertial},
        {"invalid JSON", gServer.base("invalid"), true, 20, C::Kept, 25, kDefaultBanner, kDefaultIntertial,
         kDefaultIntertial},
        {"no ads", gServer.base("noads"), true, 20, C::Kept, 25, kDefaultBanner, kDefaultIntertial,
         kDefaultIntertial},
        // "adTimer" a number: read as well as text; sequences that are not arrays stay; elements
        // without a text name are names of no network.
        {"wrong types",
         gServer.base("wrongtypes"),
         true,
         20,
         C::Applied,
         60,
         {"ad_name Not Set", "ad_name Not Set"},
         kDefaultIntertial,
         kDefaultIntertial},
        {"huge body", gServer.base("huge"), true, 20, C::Kept, 25, kDefaultBanner, kDefaultIntertial,
         kDefaultIntertial},
        {"slower than the timeout", gServer.base("slow"), true, 1, C::Kept, 25, kDefaultBanner,
         kDefaultIntertial, kDefaultIntertial},
        {"refused connection", refused, true, 20, C::Kept, 25, kDefaultBanner, kDefaultIntertial,
         kDefaultIntertial},
        {"untrusted certificate", gServer.base("good"), false, 20, C::Kept, 25, kDefaultBanner,
         kDefaultIntertial, kDefaultIntertial},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        AdNetwork::settings().totalTimeout = c.totalTimeout;
        requestFrom(c.base, c.trusted ? gServer.trusted() : gServer.untrusted());
        AdNetwork* ads = AdNetwork::getInstance();
        EXPECT_EQ(ads->configuration(), c.outcome);
        EXPECT_EQ(ads->AD_SHOW_COUNTER(), c.interval);
        EXPECT_EQ(ads->bannerAdSequence(), c.banner);
        EXPECT_EQ(ads->intertialAdSequence(), c.intertial);
        auto saved = eng::Store::open(dataDir());
        EXPECT_EQ(saved->intFor("AD_SHOW_COUNTER"), c.interval);
        EXPECT_EQ(savedSequence(*saved, "bannerAdSequence"), c.banner);
        EXPECT_EQ(savedSequence(*saved, "intertialAdSequence"), c.intertial);
        EXPECT_EQ(savedSequence(*saved, "rewardAdSequence"), c.reward);
    }
}

TEST_F(AdRequest, OneFormPostALaunchAndTheNextLaunchWithoutNetworkUsesTheAnswer) {
    const size_t before = gServer.received().size();
    options().extra["ads"] = "all";
    requestFrom(gServer.base("good"), gServer.trusted());
    ASSERT_EQ(AdNetwork::getInstance()->configuration(), AdNetwork::Configuration::Applied);
    AdNetwork::getInstance()->loadServices();
    AdNetwork::getInstance()->initServices();
    advance(1);
    const auto received = gServer.received();
    ASSERT_EQ(received.size(), before + 1);
    EXPECT_EQ(received.back()["path"], "/good/advertisement/ads/list");
    EXPECT_EQ(received.back()["type"], "application/x-www-form-urlencoded");
    EXPECT_EQ(received.back()["body"], "platform=android&package_name=com.zelmoria.cricket.crestvale.cupwyn");

    // The answer is in force at once: 60 s from the start of the services, then only AdMob.
    ASSERT_TRUE(runner().start("Light_Repair"));  // a level played: past the way into the first one
    AdNetwork::getInstance()->showFullAd();
    EXPECT_EQ(AdNetwork::getInstance()->requests().back().result, "too soon");
    advance(60);
    AdNetwork::getInstance()->showFullAd();
    EXPECT_EQ(AdNetwork::getInstance()->requests().back().network, "ADMOB");
    EXPECT_EQ(AdNetwork::getInstance()->requests().back().result, "shown");

    options().extra.erase("ad-server");
    ASSERT_TRUE(startScene("Main_Scrren"));
    AdNetwork* ads = AdNetwork::getInstance();
    ads->loadServices();
    advance(1);
    EXPECT_EQ(ads->configuration(), AdNetwork::Configuration::NotSent);
    EXPECT_EQ(ads->AD_SHOW_COUNTER(), 60);
    EXPECT_EQ(ads->bannerAdSequence(), (Names{"STARTAPP", "ADMOB"}));
    ASSERT_TRUE(runner().start("Light_Repair"));
    ads->showFullAd();
    EXPECT_EQ(ads->requests().back().result, "too soon");
    advance(60);
    ads->showFullAd();
    EXPECT_EQ(ads->requests().back().network, "ADMOB");
    EXPECT_EQ(ads->requests().back().result, "shown");
    advance(6);  // it closes after 5 s
    advance(55);
    ads->showFullAd();
    EXPECT_EQ(ads->requests().back().result, "too soon");
    advance(5);
    ads->showFullAd();
    EXPECT_EQ(ads->requests().back().result, "shown");
}

// Only an interval between 10 s and a day is taken from the answer; any other keeps the stored one
// (or the default), with a warning, and is not saved.
TEST_F(AdRequest, AnAnswersIntervalIsUsedOnlyWithinASaneRange) {
    struct Case {
        const char* adTimer;  // JSON text, or "absent"
        int stored;           // saved before the launch, 0 for nothing
        int interval;         // in force after the answer, and saved
        bool warns;
    } cases[] = {
        {R"("45")", 40, 45, false},
        {"45", 40, 45, false},
        {"45.9", 40, 45, false},
        {R"("10")", 40, 10, false},
        {"86400", 40, 86400, false},
        {R"("0")", 40, 40, true},
        {"0", 40, 40, true},
        {"0", 0, 25, true},
        {R"("9")", 40, 40, true},
        {R"("-5")", 40, 40, true},
        {"-5", 40, 40, true},
        {"86401", 40, 40, true},
        {R"("99999999999999999999")", 40, 40, true},
        {"1e30", 40, 40, true},
        {R"("soon")", 40, 40, true},
        {"true", 40, 40, true},
        {"null", 40, 40, true},
        {R"({"seconds": 45})", 40, 40, true},
        {"absent", 40, 40, true},
    };
    std::vector<std::string> warnings;
    eng::log::setSink([&](eng::log::Level level, const std::string& message) {
        if (level == eng::log::Level::Warning && message.find("adTimer") != std::string::npos)
            warnings.push_back(message);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("adTimer ") + c.adTimer + ", stored " + std::to_string(c.stored));
        TearDown();
        SetUp();
        if (c.stored) presetStore([&](eng::Store& store) { store.setInt("AD_SHOW_COUNTER", c.stored); });
        warnings.clear();
        requestFrom(gServer.base("timer/" + urlEncode(c.adTimer)), gServer.trusted());
        AdNetwork* ads = AdNetwork::getInstance();
        ASSERT_EQ(ads->configuration(), AdNetwork::Configuration::Applied);
        EXPECT_EQ(ads->AD_SHOW_COUNTER(), c.interval);
        EXPECT_EQ(eng::Store::open(dataDir())->intFor("AD_SHOW_COUNTER"), c.interval);
        EXPECT_EQ(warnings.size(), c.warns ? 1u : 0u);
        // The rest of the answer is applied all the same.
        EXPECT_EQ(ads->intertialAdSequence(), Names{"ADMOB"});
    }
    eng::log::setSink({});
}

// A FIFO named as the authorities file neither blocks the request's worker nor, through it, the next
// launch: the request fails at once, naming the file, and the stored configuration stays.
TEST_F(AdRequest, AFifoAsTheAuthoritiesFileFailsTheRequestAtOnce) {
    FifoTrap fifo;
    ASSERT_FALSE(fifo.path().empty());
    std::vector<std::string> warnings;
    eng::log::setSink([&](eng::log::Level level, const std::string& message) {
        if (level == eng::log::Level::Warning) warnings.push_back(message);
    });
    requestFrom(gServer.base("good"), fifo.path());
    EXPECT_EQ(AdNetwork::getInstance()->configuration(), AdNetwork::Configuration::Kept);
    EXPECT_EQ(AdNetwork::getInstance()->AD_SHOW_COUNTER(), 25);
    ASSERT_TRUE(startScene("Main_Scrren"));  // the next launch drops this launch's mediation
    AdNetwork::getInstance()->initServices();
    eng::log::setSink({});
    EXPECT_FALSE(fifo.sprung()) << "the request waited on the FIFO";
    const auto named = std::find_if(warnings.begin(), warnings.end(), [&](const std::string& w) {
        return w.find("\"" + fifo.path() + "\" is not a regular file") != std::string::npos;
    });
    EXPECT_NE(named, warnings.end()) << "no warning names the FIFO";
}

// The answer replaces the banner sequence (APPLOVIN, STARTAPP, ADMOB) by a shorter one (STARTAPP,
// ADMOB) while AppLovin, first of the old, is loading: when it fails, the walk starts the new
// sequence from its start, and StartApp, which fills, shows; its place in the old one (the second)
// would have skipped StartApp and left the launch without a banner.
TEST_F(AdRequest, AnAnswerArrivingInTheMiddleOfABannerWalkRestartsItInTheNewSequence) {
    options().extra["ad-server"] = gServer.base("slow");  // the good answer, 4 s late
    options().extra["ad-ca"] = gServer.trusted();
    options().extra["ads"] = "STARTAPP=banner:100";
    ASSERT_TRUE(startScene("Main_Scrren"));
    AdNetwork* ads = AdNetwork::getInstance();
    ads->initServices();
    ads->loadServices();
    ASSERT_EQ(ads->configuration(), AdNetwork::Configuration::Pending);
    EXPECT_EQ(ads->requests()[2].network, "APPLOVIN");
    EXPECT_EQ(ads->requests()[2].result, "waiting");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Frames only when something was handed over, so the banner attempt stays where it is.
    while (ads->configuration() == AdNetwork::Configuration::Pending &&
           std::chrono::steady_clock::now() < until) {
        if (eng::Stage::shared().tasks().pending() > 0) {
            frames(1);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ASSERT_EQ(ads->configuration(), AdNetwork::Configuration::Applied);
    ASSERT_EQ(ads->bannerAdSequence(), (Names{"STARTAPP", "ADMOB"}));
    ASSERT_TRUE(StandInAds::current().bannersUp().empty()) << "AppLovin is still loading";
    advance(1.2);  // AppLovin fails; StartApp loads and shows
    EXPECT_EQ(StandInAds::current().bannersUp(), (Names{"STARTAPP"}));
    EXPECT_EQ(ads->requests()[2].network, "STARTAPP");
    EXPECT_EQ(hostCalls("appLovinBannerLoad"), 1);
    EXPECT_EQ(hostCalls("startAppBannerLoad"), 1);
}

}  // namespace
