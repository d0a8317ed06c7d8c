// The tests' Java side: one JVM for the test process, started at first use from the JDK's libjvm
// with the host classes the build compiled, and handles on the Java test classes (the recording
// activity, the host's callback thread).
//
// The JVM checks every JNI call (-Xcheck:jni); what it reports lands in `jvmMessages()`, so a test
// can fail on a misuse that would go unnoticed on a desktop VM and crash a phone.
#pragma once

#include <gtest/gtest.h>
#include <jni.h>

#include <string>
#include <vector>

// The VM, or null with the reason.
JavaVM* testVm(std::string* whyNot = nullptr);
// The calling thread's environment (the thread must be attached: the test thread is).
JNIEnv* testEnv();
// Every line the JVM printed since the last call, emptied.
std::vector<std::string> takeJvmMessages();
// Fails the test if an exception is pending on the test thread (and clears it).
void expectNoPendingException(const char* where);

// org.whirligo.game.test.RecordingActivity, installed as the host class's activity while it lives.
class JavaRecorder {
  public:
    JavaRecorder();
    ~JavaRecorder();
    JavaRecorder(const JavaRecorder&) = delete;
    JavaRecorder& operator=(const JavaRecorder&) = delete;

    // "name" or "name argument" per request, in order.
    std::vector<std::string> calls();
    std::u16string lastPath();
    std::string lastThread();
    // One of its answers: "connected", "linksOpen", "appLovinFills", "startAppFills".
    void answer(const char* field, bool value);
    void throwIn(const char* request);

  private:
    jobject recorder_ = nullptr;  // global reference
};

// org.whirligo.game.test.HostThread: calls a native on a Java thread of its own and waits.
std::string callFromHostThread(const char* native, float bannerHeightPixels = 0);
bool javaThreadAlive(const char* name);
// PartialActivity's requests so far.
std::vector<std::string> partialActivityCalls();

// Fails the test for a pending exception or anything the JVM reported since the last call.
void expectJvmQuiet();

// A test that needs the JVM: skipped (with the reason) when it cannot start; fails when the JVM
// reported a JNI misuse during the test.
class JvmTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
};
