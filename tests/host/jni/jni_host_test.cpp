// The JNI host against a real JVM: every host method reaches the Java host class by its name and
// signature with its arguments, the answers come back, and a missing or throwing method, or a
// thread new to the VM, never leaves the game stuck or an exception pending.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>

#include "engine/core/log.h"
#include "host/comman_bridge.h"
#include "host/jni_host.h"
#include "tests/host/jni/java_host.h"

namespace {

using nlohmann::json;
using Strings = std::vector<std::string>;

// Drives a JniHost with method names and JSON arguments, then checks what the recording activity
// was asked, what came back and which warnings were logged. SetUp opens a bridge on the running
// VM, puts a recorder in place as the activity, builds a host on the bridge and routes the log
// into a list that the tests count by substring. TearDown takes this apart before the base class
// looks at what the JVM reported. The UTF conversions at the end are tested as plain functions and
// need no VM.
class JniHostTest : public JvmTest {
  protected:
    void SetUp() override {
        JvmTest::SetUp();
        // A skip inside the base SetUp returns only from that function, so without this check the
        // setup would go on with no VM.
        if (IsSkipped()) return;
        eng::log::resetOnce();
        eng::log::setSink([this](eng::log::Level level, const std::string& message) {
            // A message can come from a thread a test starts itself, so the list is guarded here
            // and in warningsWith.
            std::lock_guard<std::mutex> lock(mutex_);
            if (level >= eng::log::Level::Warning) warnings_.push_back(message);
        });
        bridge_ = JniBridge::open(testVm(), CommanBridge::settings().hostClass);
        ASSERT_NE(bridge_, nullptr);
        recorder_ = std::make_unique<JavaRecorder>();
        host_ = std::make_unique<JniHost>(*bridge_);
    }
    void TearDown() override {
        // A test may have installed a host built on bridge_, so that one has to go before the
        // bridge is released.
        eng::Host::install(nullptr);
        host_.reset();
        recorder_.reset();
        bridge_.reset();
        // The sink captures this fixture and must not outlive it.
        eng::log::setSink({});
        // Last, so that a JNI misuse while the recorder and the bridge are released still fails
        // the test.
        JvmTest::TearDown();
    }
    // Counts the kept messages that contain the text; errors count too, since the sink keeps
    // everything from Warning upwards.
    int warningsWith(const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<int>(std::count_if(warnings_.begin(), warnings_.end(), [&](const std::string& w) {
            return w.find(text) != std::string::npos;
        }));
    }
    // Arguments the signature asks for.
    static json argsFor(const HostMethod& m) {
        // As a std::string, the signature is compared by its characters below.
        const std::string signature = m.signature;
        if (signature == "(Ljava/lang/String;)V") return json::array({"/data/Saved_Image.png"});
        if (signature == "(Z)V") return json::array({true});
        return json::array();
    }

    std::unique_ptr<JniBridge> bridge_;
    std::unique_ptr<JavaRecorder> recorder_;
    std::unique_ptr<JniHost> host_;
    std::mutex mutex_;
    Strings warnings_;
};

TEST_F(JniHostTest, EveryHostMethodReachesTheActivityWithItsArguments) {
    struct Case {
        const char* method;
        json args;
        const char* reached;  // what the recording activity was asked
    };
    const Case cases[] = {
        {"showExitPop", json::array(), "showExitDialog"},
        {"showLoadingBar", json::array(), "showBusyIndicator"},
        {"sharePhoto", json::array({"/data/user/0/files/Saved_Image.png"}),
         "sharePicture /data/user/0/files/Saved_Image.png"},
        {"showNetworkErrorMessage", json::array(), "showNetworkError"},
        {"isConnected", json::array(), "isConnected"},
        {"setChildDirected", json::array({true}), "setChildDirected true"},
        {"setChildDirected", json::array({false}), "setChildDirected false"},
        {"appLovinBannerLoad", json::array(), "loadBanner APPLOVIN"},
        {"appLovinBannerUnLoad", json::array(), "removeBanner APPLOVIN"},
        {"startAppBannerLoad", json::array(), "loadBanner STARTAPP"},
        {"startAppBannerUnLoad", json::array(), "removeBanner STARTAPP"},
        {"showApplovinFullAd", json::array(), "showInterstitial APPLOVIN"},
        {"showStartAppFullAd", json::array(), "showInterstitial STARTAPP"},
    };
    // A method added to kHostMethods without a row in the table fails here by name.
    for (const HostMethod& m : kHostMethods) {
        EXPECT_TRUE(std::any_of(std::begin(cases), std::end(cases),
                                [&](const Case& c) { return std::string(c.method) == m.name; }))
            << m.name << " has no case";
    }
    for (const Case& c : cases) {
        const size_t before = recorder_->calls().size();
        host_->call(c.method, c.args);
        expectNoPendingException(c.method);
        const Strings calls = recorder_->calls();
        // Exactly one request per call: a dropped call and a doubled one both fail, and back()
        // below has something to read.
        ASSERT_EQ(calls.size(), before + 1) << c.method;
        EXPECT_EQ(calls.back(), c.reached);
    }
    EXPECT_EQ(warningsWith("host"), 0);
}

TEST_F(JniHostTest, AnswersComeBackAsTheActivityGivesThem) {
    struct Case {
        const char* method;
        const char* answer;  // the recording activity's field behind it
    };
    const Case cases[] = {
        {"isConnected", "connected"},
        {"showApplovinFullAd", "appLovinFills"},
        {"showStartAppFullAd", "startAppFills"},
    };
    for (const Case& c : cases) {
        // Both values are tried, so an answer that is fixed or left over from the call before
        // cannot pass.
        for (bool value : {true, false}) {
            recorder_->answer(c.answer, value);
            EXPECT_EQ(host_->call(c.method, json::array()), json(value)) << c.method;
        }
    }
    recorder_->answer("connected", true);
    EXPECT_TRUE(host_->isConnected());
    // A method that returns nothing answers with JSON null, not false.
    EXPECT_EQ(host_->call("showExitPop", json::array()), json(nullptr));

    // Links go to the host too; one it cannot open reads false.
    const std::string mail = "mailto:support@zelmoria.example?subject=Whirligo%20Review";
    recorder_->answer("linksOpen", false);
    EXPECT_FALSE(host_->openURL(mail));
    recorder_->answer("linksOpen", true);
    EXPECT_TRUE(host_->openURL(mail));
    EXPECT_EQ(recorder_->calls().back(), "openLink " + mail);
}

// JNI's own string functions speak modified UTF-8, which garbles characters outside the basic
// plane; the path must reach Java as the same characters.
TEST_F(JniHostTest, TheSharePathCrossesAsTheSameCharacters) {
    struct Case {
        std::string path;
        std::u16string reached;
    };
    // In the last row 0xFF can start no character and 0xC3 is followed by a slash instead of a
    // continuation byte, so each becomes one U+FFFD and the slash survives.
    const Case cases[] = {
        {"/data/user/0/files/Saved_Image.png", u"/data/user/0/files/Saved_Image.png"},
        {"/sdcard/Bilder Ünïcødé/日本/Saved_Image.png", u"/sdcard/Bilder Ünïcødé/日本/Saved_Image.png"},
        {"/sdcard/😀 Fotos/Saved_Image.png", u"/sdcard/😀 Fotos/Saved_Image.png"},
        {"/sdcard/bad\xff\xc3/Saved_Image.png", u"/sdcard/bad\uFFFD\uFFFD/Saved_Image.png"},
    };
    for (const Case& c : cases) {
        host_->call("sharePhoto", json::array({c.path}));
        expectNoPendingException("sharePhoto");
        EXPECT_TRUE(recorder_->lastPath() == c.reached) << c.path;
    }
    // An argument that does not fit the signature is not passed on.
    const size_t before = recorder_->calls().size();
    // A wrong type and a missing argument are both refused before Java is reached, and nothing is
    // converted: the number 1 does not pass for true. Each refusal warns, even when the message is
    // the same as the last.
    host_->call("sharePhoto", json::array({42}));
    host_->call("sharePhoto", json::array());
    host_->call("setChildDirected", json::array({"yes"}));
    host_->call("setChildDirected", json::array({1}));
    EXPECT_EQ(recorder_->calls().size(), before);
    EXPECT_EQ(warningsWith("sharePhoto"), 2);
    EXPECT_EQ(warningsWith("argument 1 of setChildDirected is not a boolean"), 2);
}

TEST_F(JniHostTest, AHostClassWithoutSomeMethodsSkipsThemAndWarnsOncePerName) {
    auto partial = JniBridge::open(testVm(), "org/whirligo/game/test/PartialActivity");
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(partial->registeredEntryPoints(), 1);
    EXPECT_EQ(warningsWith("does not declare the native"), 1);
    expectNoPendingException("registering the entry points");
    JniHost host(*partial);
    // The second round shows that the methods found are called again, giving six requests in all,
    // while the warnings for the missing ones do not repeat.
    for (int round = 0; round < 2; ++round) {
        for (const HostMethod& m : kHostMethods) {
            const json answer = host.call(m.name, argsFor(m));
            expectNoPendingException(m.name);
            // A signature ends in its return type, and Z is JNI's boolean. A question the class
            // cannot answer must read false, so only showApplovinFullAd gives true.
            if (std::string(m.signature).back() == 'Z') {
                EXPECT_EQ(answer, json(m.name == std::string("showApplovinFullAd"))) << m.name;
            }
        }
    }
    EXPECT_FALSE(host.isConnected()) << "a method of another signature is not the game's";
    EXPECT_EQ(partialActivityCalls(),
              (Strings{"showExitPop", "sharePhoto /data/Saved_Image.png", "showApplovinFullAd", "showExitPop",
                       "sharePhoto /data/Saved_Image.png", "showApplovinFullAd"}));
    EXPECT_EQ(warningsWith("has no static method"), 9) << "the nine missing names, once each";
    // Asked three times by now, twice in the rounds and once through isConnected(), yet warned
    // about once.
    EXPECT_EQ(warningsWith("has no static method isConnected ()Z"), 1);
    EXPECT_EQ(callFromHostThread("partialVolumeOff"), "") << "the native it declares is the game's";

    // An unknown class gives a null bridge and a warning.
    EXPECT_EQ(JniBridge::open(testVm(), "org/whirligo/game/NoSuchActivity"), nullptr);
    EXPECT_EQ(warningsWith("cannot find the host class org/whirligo/game/NoSuchActivity"), 1);
}

TEST_F(JniHostTest, AMethodThatThrowsIsLoggedAndClearedAndTheGameGoesOn) {
    // CommanBridge goes through the installed host, so host_ alone would not be reached.
    eng::Host::install(std::make_unique<JniHost>(*bridge_));
    // With the answer set to true, the false below can only come from the exception.
    recorder_->answer("connected", true);
    recorder_->throwIn("showExitDialog");
    recorder_->throwIn("isConnected");
    CommanBridge* bridge = CommanBridge::getInstance();
    bridge->showExitDialog();
    expectNoPendingException("showExitPop");
    EXPECT_EQ(warningsWith("the host broke in showExitDialog"), 1);
    EXPECT_FALSE(bridge->isInternetConnected()) << "a question whose method threw reads false";
    expectNoPendingException("isConnected");
    EXPECT_EQ(warningsWith("the host broke in isConnected"), 1);
    // The recorder goes on throwing for this request, so a second failure and a second warning are
    // due.
    bridge->showExitDialog();
    EXPECT_EQ(warningsWith("the host broke in showExitDialog"), 2) << "every failure is logged";
    bridge->showLoadingBar();
    EXPECT_EQ(recorder_->calls().back(), "showBusyIndicator");
}

// On a phone the game's thread is not the one that loaded it; the VM must let go of it when it
// ends (a thread that ends attached aborts the process on Android).
TEST_F(JniHostTest, AThreadNewToTheVmIsAttachedForItsCallsAndDetachedWhenItEnds) {
    recorder_->answer("connected", true);
    json answer;
    bool stillAlive = false;
    // The lambda's results are read only after join(), which makes its writes visible to the test
    // thread.
    std::thread game([&] {
        host_->call("showExitPop", json::array());
        answer = host_->call("isConnected", json::array());
        // Asked after two calls, from inside the thread: the attachment lasts between calls and is
        // not undone after each.
        stillAlive = javaThreadAlive("whirligo");
    });
    game.join();
    EXPECT_EQ(answer, json(true));
    EXPECT_EQ(recorder_->lastThread(), "whirligo");
    EXPECT_TRUE(stillAlive);
    EXPECT_FALSE(javaThreadAlive("whirligo"));
    EXPECT_EQ(recorder_->calls(), (Strings{"showExitDialog", "isConnected"}));
}

TEST_F(JniHostTest, ABridgeThatIsGoneNoLongerTakesCallbacks) {
    // Shows that the natives are bound while the bridge is open, so that the failure below is due
    // to its release.
    EXPECT_EQ(callFromHostThread("resetviewscale1"), "");
    bridge_.reset();
    host_.reset();
    // Releasing the bridge unbinds the natives: Java gets an UnsatisfiedLinkError, which comes
    // back here as text, instead of calling into a bridge that no longer exists.
    EXPECT_NE(callFromHostThread("volumeOff").find("UnsatisfiedLinkError"), std::string::npos);
}

TEST(Utf16, MalformedBytesBecomeOneReplacementEach) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    // A sequence that is cut short or encodes a forbidden value is replaced as a whole, so the
    // three bytes of the surrogate give one U+FFFD, while continuation bytes with no lead byte
    // give one each. The byte that cuts a sequence short is kept, as the x shows.
    const Case cases[] = {
        {"", u""},
        {"Zürich 😀", u"Zürich 😀"},
        {"a\xc3", u"a\uFFFD"},            // cut short at the end
        {"\xe2\x82x", u"\uFFFDx"},        // cut short before an ASCII byte
        {"\xc0\xaf", u"\uFFFD"},          // overlong
        {"\xed\xa0\x80", u"\uFFFD"},      // a surrogate
        {"\xf4\x90\x80\x80", u"\uFFFD"},  // past U+10FFFF
        {"\x80\xbf", u"\uFFFD\uFFFD"},    // stray continuations
    };
    for (const Case& c : cases) EXPECT_TRUE(utf16FromUtf8(c.utf8) == c.utf16) << c.utf8;
    EXPECT_EQ(utf8FromUtf16(u"Zürich 😀"), "Zürich 😀");
    // The other direction follows the same rule: the unpaired surrogate becomes U+FFFD, which is
    // EF BF BD in UTF-8, and the x after it stays.
    EXPECT_EQ(utf8FromUtf16(u"\xD800x"), "\xef\xbf\xbdx");  // a lone surrogate
}

}  // namespace
