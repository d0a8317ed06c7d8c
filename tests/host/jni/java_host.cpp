/*
 * Runs one Java VM inside the test process and gives C++ tests plain functions for the Java test
 * classes. The VM starts on the first testVm() call, and testEnv() fetches the calling thread's
 * environment for each helper. JavaRecorder installs a recording activity for as long as it lives
 * and reads back what that received. JvmTest encloses each test: SetUp skips without a VM and
 * drops old output, TearDown fails on a pending exception or any new output. The helpers delete
 * their local references themselves, because a native thread has no return to Java that would free
 * them.
 */
#include "tests/host/jni/java_host.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "host/jni_host.h"

namespace {

// The VM may print from any of its threads while a test reads the text, so both sides take this
// lock.
std::mutex messagesMutex;
std::string messageText;

// The JVM's own output, kept for the tests (and still shown).
jint JNICALL keepMessage(FILE* stream, const char* format, va_list args) {
    // Stands in for vfprintf, so it returns the full length even when the text is cut to the 2047
    // characters that fit. One call need not be one line; the pieces are joined here and split in
    // takeJvmMessages.
    char line[2048];
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(line, sizeof line, format, copy);
    va_end(copy);
    std::fputs(line, stream);
    std::lock_guard<std::mutex> lock(messagesMutex);
    messageText += line;
    return n;
}

// Either vm is set, or it is null and whyNot says why.
struct Vm {
    JavaVM* vm = nullptr;
    std::string whyNot;
};

Vm start() {
    Vm out;
    // The first option points into this string, so it has to live until JNI_CreateJavaVM returns.
    std::string classPath = std::string("-Djava.class.path=") + WG_JNI_CLASS_PATH;
    JavaVMOption options[] = {
        {const_cast<char*>(classPath.c_str()), nullptr},
        // The test process keeps its own signals (ctest's timeouts, the sanitizers' reports).
        {const_cast<char*>("-Xrs"), nullptr},
        {const_cast<char*>("-Xcheck:jni"), nullptr},
        {const_cast<char*>("-Xmx64m"), nullptr},
        {const_cast<char*>("vfprintf"), reinterpret_cast<void*>(keepMessage)},
    };
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(std::size(options));
    args.options = options;
    // An option the VM does not know makes the start fail instead of being dropped silently.
    args.ignoreUnrecognized = JNI_FALSE;
    JNIEnv* env = nullptr;
    // Success also attaches the calling thread, which is why testEnv() works on it without a
    // further step.
    const jint rc = JNI_CreateJavaVM(&out.vm, reinterpret_cast<void**>(&env), &args);
    if (rc != JNI_OK) {
        out.vm = nullptr;
        out.whyNot = "JNI_CreateJavaVM failed with " + std::to_string(rc);
    }
    return out;
}

// The name is written with slashes. A class that is not found leaves a Java exception, which is
// turned into a test failure here, and the result is null.
jclass testClass(const char* name) {
    JNIEnv* env = testEnv();
    jclass c = env->FindClass(name);
    expectNoPendingException(name);
    return c;
}

// Takes over the local reference to the array and deletes it; the caller must not use it again. A
// null array gives an empty list.
std::vector<std::string> stringArray(jobjectArray array) {
    JNIEnv* env = testEnv();
    std::vector<std::string> out;
    if (!array) return out;
    for (jsize i = 0; i < env->GetArrayLength(array); ++i) {
        // Not GetStringUTFChars: its modified UTF-8 differs outside the basic plane.
        auto s = static_cast<jstring>(env->GetObjectArrayElement(array, i));
        std::u16string units(static_cast<size_t>(env->GetStringLength(s)), u'\0');
        env->GetStringRegion(s, 0, static_cast<jsize>(units.size()), reinterpret_cast<jchar*>(units.data()));
        out.push_back(utf8FromUtf16(units));
        // Freed in each round, or a long array would pile up one local reference per element.
        env->DeleteLocalRef(s);
    }
    env->DeleteLocalRef(array);
    return out;
}

// Also takes over its reference. The bytes stay in JNI's modified UTF-8, which equals ordinary
// UTF-8 for plain text without NUL or characters outside the basic plane.
std::string plainString(jstring s) {
    if (!s) return "(null)";
    JNIEnv* env = testEnv();
    const char* chars = env->GetStringUTFChars(s, nullptr);
    std::string out(chars);
    env->ReleaseStringUTFChars(s, chars);
    env->DeleteLocalRef(s);
    return out;
}

}  // namespace

JavaVM* testVm(std::string* whyNot) {
    // Started once, even when threads call at the same time. A failure is kept as well, so later
    // calls return null with the same reason and do not try again.
    static const Vm vm = start();
    if (whyNot) *whyNot = vm.whyNot;
    return vm.vm;
}

// Needs a running VM. A JNIEnv belongs to one thread, so it is asked for on each call instead of
// being stored; on a thread that is not attached the result is null.
JNIEnv* testEnv() {
    JNIEnv* env = nullptr;
    testVm()->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    return env;
}

// Empties the buffer and returns its lines without the blank ones: "a\n\nb" gives "a" and "b". A
// last line without a line break counts as complete.
std::vector<std::string> takeJvmMessages() {
    std::lock_guard<std::mutex> lock(messagesMutex);
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < messageText.size()) {
        size_t end = messageText.find('\n', from);
        if (end == std::string::npos) end = messageText.size();
        if (end > from) lines.push_back(messageText.substr(from, end - from));
        from = end + 1;
    }
    messageText.clear();
    return lines;
}

void expectNoPendingException(const char* where) {
    JNIEnv* env = testEnv();
    if (!env->ExceptionCheck()) return;
    env->ExceptionDescribe();
    // Few JNI functions may be called while an exception is pending, so it is cleared to let the
    // test go on after the failure.
    env->ExceptionClear();
    ADD_FAILURE() << "a Java exception is pending after " << where;
}

JavaRecorder::JavaRecorder() {
    JNIEnv* env = testEnv();
    jclass c = testClass("org/whirligo/game/test/RecordingActivity");
    jmethodID install = env->GetStaticMethodID(c, "install", "()Lorg/whirligo/game/test/RecordingActivity;");
    jobject local = env->CallStaticObjectMethod(c, install);
    expectNoPendingException("RecordingActivity.install");
    // A local reference is bound to this thread and its frame. The recorder is used for the
    // object's whole life, so it needs a global one, which the destructor gives back.
    recorder_ = env->NewGlobalRef(local);
    env->DeleteLocalRef(local);
    env->DeleteLocalRef(c);
}

JavaRecorder::~JavaRecorder() {
    JNIEnv* env = testEnv();
    jclass c = testClass("org/whirligo/game/test/RecordingActivity");
    env->CallStaticVoidMethod(c, env->GetStaticMethodID(c, "uninstall", "()V"));
    expectNoPendingException("RecordingActivity.uninstall");
    env->DeleteLocalRef(c);
    env->DeleteGlobalRef(recorder_);
}

std::vector<std::string> JavaRecorder::calls() {
    JNIEnv* env = testEnv();
    jclass c = env->GetObjectClass(recorder_);
    auto array = static_cast<jobjectArray>(
        env->CallObjectMethod(recorder_, env->GetMethodID(c, "calls", "()[Ljava/lang/String;")));
    expectNoPendingException("RecordingActivity.calls");
    env->DeleteLocalRef(c);
    return stringArray(array);
}

// Returns the raw UTF-16 units, so a test can compare characters outside the basic plane without
// any conversion in between.
std::u16string JavaRecorder::lastPath() {
    JNIEnv* env = testEnv();
    jclass c = env->GetObjectClass(recorder_);
    auto s = static_cast<jstring>(
        env->CallObjectMethod(recorder_, env->GetMethodID(c, "lastPath", "()Ljava/lang/String;")));
    expectNoPendingException("RecordingActivity.lastPath");
    env->DeleteLocalRef(c);
    if (!s) return u"(null)";
    std::u16string units(static_cast<size_t>(env->GetStringLength(s)), u'\0');
    env->GetStringRegion(s, 0, static_cast<jsize>(units.size()), reinterpret_cast<jchar*>(units.data()));
    env->DeleteLocalRef(s);
    return units;
}

std::string JavaRecorder::lastThread() {
    JNIEnv* env = testEnv();
    jclass c = env->GetObjectClass(recorder_);
    auto s = static_cast<jstring>(
        env->CallObjectMethod(recorder_, env->GetMethodID(c, "lastThread", "()Ljava/lang/String;")));
    expectNoPendingException("RecordingActivity.lastThread");
    env->DeleteLocalRef(c);
    return plainString(s);
}

// Sets the boolean field of that name on the recorder, so the name must match the Java field
// exactly.
void JavaRecorder::answer(const char* field, bool value) {
    JNIEnv* env = testEnv();
    jclass c = env->GetObjectClass(recorder_);
    env->SetBooleanField(recorder_, env->GetFieldID(c, field, "Z"), value ? JNI_TRUE : JNI_FALSE);
    env->DeleteLocalRef(c);
    expectNoPendingException(field);
}

void JavaRecorder::throwIn(const char* request) {
    JNIEnv* env = testEnv();
    jclass c = env->GetObjectClass(recorder_);
    jstring name = env->NewStringUTF(request);
    env->CallVoidMethod(recorder_, env->GetMethodID(c, "throwIn", "(Ljava/lang/String;)V"), name);
    expectNoPendingException("RecordingActivity.throwIn");
    env->DeleteLocalRef(name);
    env->DeleteLocalRef(c);
}

std::string callFromHostThread(const char* native, float bannerHeightPixels) {
    JNIEnv* env = testEnv();
    jclass c = testClass("org/whirligo/game/test/HostThread");
    jstring name = env->NewStringUTF(native);
    // A float passed through variable arguments becomes a double, and JNI reads it as one although
    // the Java parameter is F; the cast spells that out.
    auto answer = static_cast<jstring>(env->CallStaticObjectMethod(
        c, env->GetStaticMethodID(c, "call", "(Ljava/lang/String;F)Ljava/lang/String;"), name,
        static_cast<jdouble>(bannerHeightPixels)));
    expectNoPendingException(native);
    env->DeleteLocalRef(name);
    env->DeleteLocalRef(c);
    return plainString(answer);
}

bool javaThreadAlive(const char* name) {
    JNIEnv* env = testEnv();
    jclass c = testClass("org/whirligo/game/test/HostThread");
    jstring s = env->NewStringUTF(name);
    const bool alive =
        env->CallStaticBooleanMethod(c, env->GetStaticMethodID(c, "alive", "(Ljava/lang/String;)Z"), s);
    expectNoPendingException("HostThread.alive");
    env->DeleteLocalRef(s);
    env->DeleteLocalRef(c);
    return alive;
}

std::vector<std::string> partialActivityCalls() {
    JNIEnv* env = testEnv();
    jclass c = testClass("org/whirligo/game/test/PartialActivity");
    auto array = static_cast<jobjectArray>(
        env->CallStaticObjectMethod(c, env->GetStaticMethodID(c, "calls", "()[Ljava/lang/String;")));
    expectNoPendingException("PartialActivity.calls");
    env->DeleteLocalRef(c);
    return stringArray(array);
}

// testVm comes first because starting the VM may print. Those lines are dropped with the rest, so
// TearDown judges only what this test caused.
void JvmTest::SetUp() {
    std::string whyNot;
    if (!testVm(&whyNot)) GTEST_SKIP() << "no Java VM: " << whyNot;
    takeJvmMessages();
}

void expectJvmQuiet() {
    // TearDown also runs after a skipped SetUp, and without a VM testEnv() cannot be used.
    if (!testVm()) return;
    expectNoPendingException("the test");
    const std::vector<std::string> lines = takeJvmMessages();
    if (!lines.empty())
        ADD_FAILURE() << "the JVM reported: " << lines.front() << " (" << lines.size() << " lines)";
}

void JvmTest::TearDown() {
    expectJvmQuiet();
}
