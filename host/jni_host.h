// The host activity across JNI: the activity class's static methods (host/host_interface.h's
// table) called by name and signature, and the game's native entry points registered on that
// class, so the host's own threads can call back into the game.
//
// - `JniBridge` holds the VM and the host class (a global reference, found once) and lives as long
//   as the game's library; it is opened where the class can be seen: on a phone, in JNI_OnLoad on
//   the thread that loads the library (threads attached later only see the system's classes).
// - Any thread may call: one not attached to the VM is attached at its first call and detached
//   when it ends.
// - A method the class lacks (or has with another signature) is skipped with one warning per
//   name; a Java exception thrown inside a host method is logged and cleared. Either way the call
//   reads as failed: false for a method with an answer. Nothing is ever left pending.
// - `JniHost` is the engine's host on top of a bridge; the game's calls arrive there by name.
#pragma once

#include <jni.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "app/game_application.h"
#include "engine/platform/host.h"
#include "host/host_interface.h"

// The engine's open-URL facility on a phone: the host opens the link (store pages, mail).
inline constexpr HostMethod kOpenURLMethod{"openURL", "(Ljava/lang/String;)Z"};

class JniBridge {
  public:
    // Finds the host class (a path such as "org/whirligo/game/AppActivity") and registers the
    // game's entry points on it. Null, with a warning, when the VM or the class is not there.
    static std::unique_ptr<JniBridge> open(JavaVM* vm, const std::string& classPath);
    ~JniBridge();
    JniBridge(const JniBridge&) = delete;
    JniBridge& operator=(const JniBridge&) = delete;

    // Calls a static method of the host class with the string arguments its signature asks for.
    // The answer: a bool for "Z" methods (false when the call failed), null for the others.
    nlohmann::json call(const HostMethod& method, const nlohmann::json& args);
    // How many entry points the host class took (a class may declare only some of them).
    int registeredEntryPoints() const { return registered_; }
    const std::string& classPath() const { return classPath_; }

  private:
    JniBridge(JavaVM* vm, std::string classPath) : vm_(vm), classPath_(std::move(classPath)) {}
    // The calling thread's environment, attaching the thread when it is new to the VM.
    JNIEnv* env();
    // The method's id, looked up once; null (warned once) when the class lacks it.
    jmethodID methodId(JNIEnv* env, const HostMethod& method);
    void registerEntryPoints(JNIEnv* env);

    JavaVM* vm_;
    std::string classPath_;
    jclass class_ = nullptr;  // global reference
    int registered_ = 0;
    std::mutex mutex_;  // guards the id cache
    std::unordered_map<std::string, jmethodID> ids_;
};

class JniHost : public eng::Host {
  public:
    explicit JniHost(JniBridge& bridge) : bridge_(bridge) {}
    // A method of the host table by name; an unknown name is skipped with a warning.
    nlohmann::json call(const std::string& method,
                        const nlohmann::json& args = nlohmann::json::array()) override;
    // The host's own network check.
    bool isConnected() const override;
    bool openURL(const std::string& url) override;

  private:
    JniBridge& bridge_;
};

// What a phone's entry point hands to GameApplication: the JNI host on `bridge` (which must outlive
// the run), links opened by the host, and the dump's "host" and "ads" sections.
GameApplication::Hosts jniGameHosts(JniBridge& bridge);

// Between the game's UTF-8 and Java's UTF-16 (not JNI's modified UTF-8, which differs for
// characters outside the basic plane). Malformed bytes become U+FFFD.
std::u16string utf16FromUtf8(const std::string& text);
std::string utf8FromUtf16(const std::u16string& text);
