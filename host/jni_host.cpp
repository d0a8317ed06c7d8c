/*
 * Carries calls both ways between the game and a Java activity class. Going out, a JniHost method
 * picks a HostMethod and JniBridge::call checks the arguments against the parsed signature,
 * resolves the method id, makes the call inside a local reference frame and turns a Java exception
 * into a log line and a failed answer. Coming in, the table of native functions is registered on
 * the class, and each of them runs an AppActivity function behind a C++ exception barrier. The
 * global class reference must exist before registration and before the first call; the id cache is
 * the state that calling threads share, under a mutex. Strings cross as UTF-16 through the two
 * converters at the end.
 */
#include "host/jni_host.h"

#include <exception>
#include <type_traits>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/stage.h"
#include "host/game_hosts.h"

namespace {

constexpr jint kJniVersion = JNI_VERSION_1_6;
// Takes the place of a malformed UTF-8 sequence in one direction and of a lone surrogate in the
// other, so both conversions always produce well-formed text.
constexpr char16_t kReplacement = 0xFFFD;

// ---- Threads ----

// Detaches a thread that the bridge attached, when the thread ends (the VM keeps a Java thread
// object for every attached thread until then).
struct ThreadDetacher {
    // Stays null on a thread that was already attached when it reached the bridge, so the
    // destructor leaves such a thread to whoever attached it.
    JavaVM* vm = nullptr;
    ~ThreadDetacher() {
        if (vm) vm->DetachCurrentThread();
    }
};
// One per thread. JniBridge::env arms it after a successful attach.
thread_local ThreadDetacher detacher;

// Android's jni.h types the out-parameter as JNIEnv**, the JDK's as void**.
template <class Vm>
jint attachThread(Vm* vm, JNIEnv** env, JavaVMAttachArgs* args) {
    // The test has to sit in a template: the branch not taken is then never instantiated, and a
    // call that does not match this platform's jni.h cannot break the build.
    if constexpr (std::is_invocable_v<decltype(&Vm::AttachCurrentThread), Vm*, JNIEnv**, void*>) {
        return vm->AttachCurrentThread(env, args);
    } else {
        return vm->AttachCurrentThread(reinterpret_cast<void**>(env), args);
    }
}

// ---- Strings ----

jstring javaString(JNIEnv* env, const std::string& text) {
    // NewString takes a count of UTF-16 units, so an embedded zero does not cut the text short.
    // When the VM cannot allocate, the result is null with an exception pending, which the caller
    // has to check for.
    const std::u16string units = utf16FromUtf8(text);
    return env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
}

// A null reference reads as "". GetStringRegion copies into the buffer sized here, so there are no
// pinned characters to release afterwards.
std::string gameString(JNIEnv* env, jstring text) {
    if (!text) return {};
    std::u16string units(static_cast<size_t>(env->GetStringLength(text)), u'\0');
    env->GetStringRegion(text, 0, static_cast<jsize>(units.size()), reinterpret_cast<jchar*>(units.data()));
    return utf8FromUtf16(units);
}

// The pending exception's text, cleared; "" when nothing was pending.
std::string takeException(JNIEnv* env) {
    if (!env->ExceptionCheck()) return {};
    jthrowable thrown = env->ExceptionOccurred();
    // Cleared before the lookups below, because JNI forbids most calls while an exception is
    // pending. The local reference in thrown keeps the object reachable.
    env->ExceptionClear();
    // Kept when toString cannot be found, throws or returns null, so the caller still has
    // something to log.
    std::string text = "an exception";
    jclass type = env->GetObjectClass(thrown);
    jmethodID toString = env->GetMethodID(type, "toString", "()Ljava/lang/String;");
    if (toString) {
        auto described = static_cast<jstring>(env->CallObjectMethod(thrown, toString));
        if (!env->ExceptionCheck() && described) text = gameString(env, described);
        if (described) env->DeleteLocalRef(described);
    }
    env->ExceptionClear();  // a toString that throws in turn says no more
    // Lookups outside a call's local frame must not pile up references on a thread that stays native.
    env->DeleteLocalRef(type);
    env->DeleteLocalRef(thrown);
    return text;
}

// ---- Signatures ----

enum class Kind { Boolean, String, Void, Unsupported };

// The default result doubles as the failure mark: returning an empty Signature means the text
// could not be parsed.
struct Signature {
    std::vector<Kind> params;
    Kind result = Kind::Unsupported;
};

// The kinds the host table uses (string and boolean arguments; no answer or a boolean one);
// anything else marks the signature unsupported.
Signature parseSignature(const std::string& signature) {
    // Example: "(Ljava/lang/String;Z)V" has 22 characters. The string type is 18 long, so i goes
    // from 1 to 19, the Z takes it to 20, where ')' stands, and 20 + 2 equals the length, so the V
    // at 21 is read as the result.
    static const std::string kString = "Ljava/lang/String;";
    Signature out;
    if (signature.empty() || signature[0] != '(') return out;
    size_t i = 1;
    while (i < signature.size() && signature[i] != ')') {
        if (signature[i] == 'Z') {
            out.params.push_back(Kind::Boolean);
            ++i;
            continue;
        }
        // Near the end of the text, compare looks at the characters that are left and reports a
        // difference, so a truncated type name is refused without reading past the end.
        if (signature.compare(i, kString.size(), kString) != 0) return {};
        out.params.push_back(Kind::String);
        i += kString.size();
    }
    // Exactly one character may follow the ')'. This also refuses a list that was never closed,
    // where i has reached the size, and object results such as a returned string.
    if (i + 2 != signature.size()) return {};
    switch (signature[i + 1]) {
        case 'V':
            out.result = Kind::Void;
            break;
        case 'Z':
            out.result = Kind::Boolean;
            break;
        default:
            return {};
    }
    return out;
}

nlohmann::json failedAnswer(Kind result) {
    return result == Kind::Boolean ? nlohmann::json(false) : nlohmann::json(nullptr);
}

// ---- Entry points ----

// No C++ exception may unwind into the VM.
template <class Fn>
void guarded(const char* name, Fn&& fn) {
    // The handlers log and swallow, so Java sees an ordinary return. The second one is needed for
    // thrown values that do not derive from std::exception.
    try {
        fn();
    } catch (const std::exception& e) {
        eng::log::warn("host: the entry point %s failed: %s", name, e.what());
    } catch (...) {
        eng::log::warn("host: the entry point %s failed", name);
    }
}

// Both the game function and the conversion run under the guard. If either throws, out is still
// null and Java receives a null string.
jstring guardedString(JNIEnv* env, const char* name, std::string (*fn)()) {
    jstring out = nullptr;
    guarded(name, [&] { out = javaString(env, fn()); });
    return out;
}

// The natives below belong to static Java methods, hence a jclass as second argument rather than
// an object. They run on whichever thread the host calls from.
void JNICALL volumeOff(JNIEnv*, jclass) {
    guarded("volumeOff", [] { AppActivity::volumeOff(); });
}
void JNICALL volumeOn(JNIEnv*, jclass) {
    guarded("volumeOn", [] { AppActivity::volumeOn(); });
}
void JNICALL saveShareCallback(JNIEnv*, jclass) {
    guarded("saveShareCallback", [] { AppActivity::saveShareCallback(); });
}
void JNICALL whenCloseFullAd(JNIEnv*, jclass) {
    guarded("whenCloseFullAd", [] { AppActivity::whenCloseFullAd(); });
}
void JNICALL failedToLoadBanner(JNIEnv*, jclass) {
    guarded("failedToLoadBanner", [] { AppActivity::failedToLoadBanner(); });
}
void JNICALL resetviewscale(JNIEnv*, jclass, jfloat bannerHeightPixels) {
    guarded("resetviewscale", [=] { AppActivity::resetviewscale(bannerHeightPixels); });
}
void JNICALL resetviewscale1(JNIEnv*, jclass) {
    guarded("resetviewscale1", [] { AppActivity::resetviewscale1(); });
}
jstring JNICALL initScaleVal(JNIEnv* env, jclass) {
    return guardedString(env, "initScaleVal", &AppActivity::initScaleVal);
}
jstring JNICALL initStartApp(JNIEnv* env, jclass) {
    return guardedString(env, "initStartApp", &AppActivity::initStartApp);
}

// The signature must agree with the C++ parameters and result of the function, for example "(F)V"
// with a jfloat and void. The cast to void* hides a mismatch from the compiler, and the VM checks
// the name and signature against the Java class alone.
struct EntryPoint {
    const char* name;
    const char* signature;
    void* function;
};

const EntryPoint kEntryPoints[] = {
    {"volumeOff", "()V", reinterpret_cast<void*>(volumeOff)},
    {"volumeOn", "()V", reinterpret_cast<void*>(volumeOn)},
    {"saveShareCallback", "()V", reinterpret_cast<void*>(saveShareCallback)},
    {"whenCloseFullAd", "()V", reinterpret_cast<void*>(whenCloseFullAd)},
    {"failedToLoadBanner", "()V", reinterpret_cast<void*>(failedToLoadBanner)},
    {"resetviewscale", "(F)V", reinterpret_cast<void*>(resetviewscale)},
    {"resetviewscale1", "()V", reinterpret_cast<void*>(resetviewscale1)},
    {"initScaleVal", "()Ljava/lang/String;", reinterpret_cast<void*>(initScaleVal)},
    {"initStartApp", "()Ljava/lang/String;", reinterpret_cast<void*>(initStartApp)},
};

}  // namespace

// ---- JniBridge ----

std::unique_ptr<JniBridge> JniBridge::open(JavaVM* vm, const std::string& classPath) {
    if (!vm) {
        eng::log::warn("host: no Java VM; the host activity cannot be reached");
        return nullptr;
    }
    // Built before the class lookup because env() is a member. On the early returns below class_
    // is still null, so the destructor has nothing to undo.
    std::unique_ptr<JniBridge> bridge(new JniBridge(vm, classPath));
    JNIEnv* env = bridge->env();
    if (!env) return nullptr;
    jclass found = env->FindClass(classPath.c_str());
    if (!found) {
        const std::string why = takeException(env);
        eng::log::warn("host: cannot find the host class %s: %s", classPath.c_str(), why.c_str());
        return nullptr;
    }
    // FindClass gives a local reference, tied to this thread and this native call. Later calls
    // come from other threads, so the bridge needs a global one, and registerEntryPoints already
    // uses it.
    bridge->class_ = static_cast<jclass>(env->NewGlobalRef(found));
    env->DeleteLocalRef(found);
    bridge->registerEntryPoints(env);
    return bridge;
}

JniBridge::~JniBridge() {
    if (!class_) return;
    // Destroying the bridge on a thread unknown to the VM attaches that thread first. If that
    // fails, neither the natives nor the reference can be released.
    if (JNIEnv* e = env()) {
        // The host must not reach the game through entry points of a bridge that is gone.
        if (registered_ > 0) e->UnregisterNatives(class_);
        // Comes last, since UnregisterNatives still needs the reference.
        e->DeleteGlobalRef(class_);
    }
}

JNIEnv* JniBridge::env() {
    JNIEnv* env = nullptr;
    // GetEnv has three outcomes here: the thread is attached and env is filled in, it is detached
    // and gets attached below, or something else such as an unsupported version, which falls
    // through to the warning.
    const jint got = vm_->GetEnv(reinterpret_cast<void**>(&env), kJniVersion);
    if (got == JNI_OK) return env;
    if (got == JNI_EDETACHED) {
        // The version, the name the VM gives the thread, and no particular thread group.
        JavaVMAttachArgs args{kJniVersion, const_cast<char*>("whirligo"), nullptr};
        if (attachThread(vm_, &env, &args) == JNI_OK) {
            // Set after success only, so a failed attach does not lead to a detach at thread end.
            detacher.vm = vm_;
            return env;
        }
    }
    eng::log::warn("host: this thread cannot reach the Java VM");
    return nullptr;
}

void JniBridge::registerEntryPoints(JNIEnv* env) {
    // One at a time, so a class that declares only some entry points still gets those.
    std::string missing;
    for (const EntryPoint& e : kEntryPoints) {
        JNINativeMethod method{const_cast<char*>(e.name), const_cast<char*>(e.signature), e.function};
        if (env->RegisterNatives(class_, &method, 1) == JNI_OK) {
            ++registered_;
        } else {
            // A name the class lacks leaves NoSuchMethodError pending. It must be cleared before
            // the next round makes another JNI call.
            takeException(env);
            missing += missing.empty() ? "" : ", ";
            missing += e.name;
        }
    }
    if (!missing.empty()) {
        eng::log::warn("host: the host class %s does not declare the native %s", classPath_.c_str(),
                       missing.c_str());
    }
}

jmethodID JniBridge::methodId(JNIEnv* env, const HostMethod& method) {
    // Name and signature together, as in "openURL(Ljava/lang/String;)Z", so overloads of one name
    // get separate entries.
    const std::string key = std::string(method.name) + method.signature;
    {
        // The lock covers the map and not the JNI lookup. Two threads may both miss and look the
        // same method up, which is harmless as they store the same id. A stored null counts as a
        // hit too, so a missing method is not searched for again.
        std::lock_guard<std::mutex> lock(mutex_);
        if (auto it = ids_.find(key); it != ids_.end()) return it->second;
    }
    jmethodID id = env->GetStaticMethodID(class_, method.name, method.signature);
    if (!id) {
        takeException(env);  // NoSuchMethodError
        eng::log::warnOnce("host-method:" + classPath_ + "." + key,
                           eng::log::format("host: %s has no static method %s %s; its calls are skipped",
                                            classPath_.c_str(), method.name, method.signature));
    }
    std::lock_guard<std::mutex> lock(mutex_);
    ids_[key] = id;
    return id;
}

nlohmann::json JniBridge::call(const HostMethod& method, const nlohmann::json& args) {
    const Signature signature = parseSignature(method.signature);
    if (signature.result == Kind::Unsupported) {
        eng::log::warnOnce(std::string("host-signature:") + method.name,
                           eng::log::format("host: cannot call %s: unsupported signature %s", method.name,
                                            method.signature));
        return nullptr;
    }
    // Arguments that are not an array count as an empty list, so a lone string passed to a
    // one-argument method is refused by the count check below.
    const nlohmann::json list = args.is_array() ? args : nlohmann::json::array();
    // The counts must match because the JNI calls below read one jvalue per parameter in the
    // signature and have no length to check against.
    if (list.size() != signature.params.size()) {
        eng::log::warn("host: %s takes %zu arguments, not %zu", method.name, signature.params.size(),
                       list.size());
        return failedAnswer(signature.result);
    }
    JNIEnv* env = this->env();
    if (!env) return failedAnswer(signature.result);
    jmethodID id = methodId(env, method);
    if (!id) return failedAnswer(signature.result);

    // A thread the bridge attached never returns to Java to free its local references.
    if (env->PushLocalFrame(static_cast<jint>(list.size()) + 8) != JNI_OK) {
        // The failed push left an exception pending but no frame, so this path must not pop one.
        takeException(env);
        return failedAnswer(signature.result);
    }
    // A jvalue is a union without a type tag: the z or l member written below must be the one the
    // signature calls for.
    std::vector<jvalue> values(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const bool boolean = signature.params[i] == Kind::Boolean;
        // Types are matched strictly; a number or a null is refused rather than converted.
        if (boolean ? !list[i].is_boolean() : !list[i].is_string()) {
            // The replace handler matters: with the default one, dump throws on a string holding
            // invalid UTF-8, and the warning itself would fail.
            eng::log::warn("host: argument %zu of %s is not a %s: %s", i + 1, method.name,
                           boolean ? "boolean" : "string",
                           list[i].dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
            // Once the frame is pushed, each way out has to pop it. This also frees the strings
            // made for earlier arguments.
            env->PopLocalFrame(nullptr);
            return failedAnswer(signature.result);
        }
        if (boolean) {
            values[i].z = list[i].get<bool>() ? JNI_TRUE : JNI_FALSE;
            continue;
        }
        values[i].l = javaString(env, list[i].get<std::string>());
        if (env->ExceptionCheck()) break;  // out of memory: the call is not made
    }

    nlohmann::json answer = nullptr;
    // Skips the call when building an argument failed, as no Java method may be called with an
    // exception pending.
    if (!env->ExceptionCheck()) {
        if (signature.result == Kind::Boolean) {
            answer = env->CallStaticBooleanMethodA(class_, id, values.data()) == JNI_TRUE;
        } else {
            env->CallStaticVoidMethodA(class_, id, values.data());
        }
    }
    // A boolean method that threw has no meaningful result, so whatever was stored in answer is
    // replaced by the failure value.
    if (const std::string thrown = takeException(env); !thrown.empty()) {
        eng::log::warn("host: %s failed in the host: %s", method.name, thrown.c_str());
        answer = failedAnswer(signature.result);
    }
    // Frees the argument strings in one go. The answer is a C++ value and does not depend on the
    // frame.
    env->PopLocalFrame(nullptr);
    return answer;
}

// ---- JniHost ----

nlohmann::json JniHost::call(const std::string& method, const nlohmann::json& args) {
    // Comes before the lookup, so unknown names and calls that later fail are recorded as well.
    record(method, args);
    for (const HostMethod& m : kHostMethods) {
        if (method == m.name) return bridge_.call(m, args);
    }
    eng::log::warnOnce("host-unknown:" + method,
                       eng::log::format("host: %s is not a method of the host; skipped", method.c_str()));
    return nullptr;
}

// Goes straight to the bridge without record, unlike the other two methods. A failed call reads as
// not connected.
bool JniHost::isConnected() const {
    const nlohmann::json answer = bridge_.call(host_method::isConnected, nlohmann::json::array());
    return answer.is_boolean() && answer.get<bool>();
}

bool JniHost::openURL(const std::string& url) {
    // The url is wrapped in a one-element array because the bridge takes its arguments as a list.
    record(kOpenURLMethod.name, nlohmann::json::array({url}));
    const nlohmann::json answer = bridge_.call(kOpenURLMethod, nlohmann::json::array({url}));
    return answer.is_boolean() && answer.get<bool>();
}

GameApplication::Hosts jniGameHosts(JniBridge& bridge) {
    GameApplication::Hosts hosts = gameHosts();
    // Nothing is installed until this function is run. The opener looks up eng::Host::shared()
    // when a link is opened, so it reaches the host in place at that moment.
    hosts.install = [&bridge] {
        eng::Host::install(std::make_unique<JniHost>(bridge));
        eng::Stage::shared().setURLOpener(
            [](const std::string& url) { return eng::Host::shared().openURL(url); });
    };
    return hosts;
}

// ---- UTF-8 and UTF-16 ----

std::u16string utf16FromUtf8(const std::string& text) {
    std::u16string out;
    // Enough for any input: a UTF-16 result never has more units than the UTF-8 has bytes.
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char lead = s[i];
        int extra = 0;
        char32_t code = 0, least = 0;
        // The lead byte gives the number of continuation bytes, its own payload bits and, in
        // least, the smallest code point that needs this length.
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, code = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, code = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, code = lead & 0x07, least = 0x10000;
        } else {
            // A continuation byte without a lead, or a byte from 0xF8 up. One replacement per
            // byte, then decoding resumes at the next.
            out += kReplacement;
            ++i;
            continue;
        }
        size_t k = 1;
        // Stops early at the end of the text or at a byte that is no continuation. Afterwards k
        // counts the bytes taken, lead included.
        for (; k <= static_cast<size_t>(extra) && i + k < n && (s[i + k] & 0xC0) == 0x80; ++k) {
            code = (code << 6) | (s[i + k] & 0x3F);
        }
        // Refuses truncated, overlong, out-of-range and surrogate codes. C0 80 decodes to 0, below
        // the least 0x80, and becomes one U+FFFD. In E2 82 41 the loop ends with k = 2 instead of
        // 3: one U+FFFD, and 41 is then read as "A".
        if (k != static_cast<size_t>(extra) + 1 || code < least || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF)) {
            out += kReplacement;
            i += k;  // the lead and the continuation bytes it took
            continue;
        }
        i += k;
        // Codes above 0xFFFF need a surrogate pair. For U+1F600 the remainder is 0xF600: its upper
        // ten bits 0x3D give D83D, its lower ten 0x200 give DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
    }
    return out;
}

std::string utf8FromUtf16(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        // The bounds check comes before the look at the next unit, so a high surrogate at the very
        // end falls to the branch for lone ones.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // The reverse of the split above: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            // The extra step of i uses up the low half.
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            // Surrogate codes have no valid UTF-8 form, so a half without its partner cannot be
            // kept.
            code = kReplacement;
        }
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}
