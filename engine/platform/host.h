#pragma once
// The host activity behind an interface: the game's bridge calls host methods by name and asks
// whether there is a network connection. Headless, the recording host only keeps the calls; in the
// window, the desktop host also logs each call and opens links with the desktop's URL opener.
// Callbacks from the host into the game are the bridge's business, not the engine's.

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace eng {

class Host {
  public:
    struct Call {
        double time = 0;      // stage seconds
        std::string call;     // the method's name
        nlohmann::json args;  // its arguments, in order
    };

    virtual ~Host() = default;

    // Calls a host method by name; the answer is null for methods without one. Every call is kept.
    virtual nlohmann::json call(const std::string& method,
                                const nlohmann::json& args = nlohmann::json::array());
    // What the host answers when the game asks for a network connection (the runner's --online).
    virtual bool isConnected() const { return online_; }
    void setOnline(bool online) { online_ = online; }
    // Opens a link (kept as an "openURL" call); true when something took it.
    virtual bool openURL(const std::string& url);

    const std::vector<Call>& calls() const { return calls_; }
    // [{"time", "call", "args"}] for the runner's dump.
    nlohmann::json toJson() const;

    // The host the game talks to: a recording one until a front-end installs another.
    static Host& shared();
    // Replaces the shared host; nullptr restores a fresh recording one.
    static void install(std::unique_ptr<Host> host);

  protected:
    void record(const std::string& method, const nlohmann::json& args);

  private:
    bool online_ = false;
    std::vector<Call> calls_;
};

// The host of the desktop window: logs every call and opens links with xdg-open (no shell; the
// link is one argument).
class DesktopHost : public Host {
  public:
    nlohmann::json call(const std::string& method,
                        const nlohmann::json& args = nlohmann::json::array()) override;
    bool openURL(const std::string& url) override;
};

// Starts a program with its arguments, without a shell, and does not wait for it. False when it
// could not be started (always, in the WebAssembly build, which starts none).
bool spawnDetached(const std::vector<std::string>& argv);

// Hands a picture file to the platform's own sharing: in the browser's page, the Web Share API
// where there is one, else a download of the file. False where there is none (the desktop, Node):
// the host then keeps the picture its own way.
bool sharePicture(const std::string& file);

}  // namespace eng
