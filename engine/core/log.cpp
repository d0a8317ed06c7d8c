/*
 * Formats printf-style messages and passes those that reach the minimum level to a sink, or to
 * stderr when none is set. One mutex guards the level, the sink and the set of keys already warned
 * about.
 */
#include "engine/core/log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <set>

namespace eng::log {
namespace {

// Function-local statics are made at first use, so logging also works during the static
// initialisation of other files.
std::mutex& mutex() {
    static std::mutex m;
    return m;
}
Level& minLevel() {
    static Level l = Level::Info;
    return l;
}
Sink& sink() {
    static Sink s;
    return s;
}
std::set<std::string, std::less<>>& seen() {
    static std::set<std::string, std::less<>> s;
    return s;
}

const char* prefix(Level level) {
    switch (level) {
        case Level::Debug:
            return "debug";
        case Level::Info:
            return "info";
        case Level::Warning:
            return "warning";
        case Level::Error:
            return "error";
    }
    return "";
}

std::string vformat(const char* fmt, va_list args) {
    // The measuring pass uses up an argument list, so it gets a copy.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    // Covers empty text and a formatting error alike.
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    std::vsnprintf(out.data(), out.size() + 1, fmt, args);
    return out;
}

}  // namespace

void setLevel(Level level) {
    std::lock_guard lock(mutex());
    minLevel() = level;
}

Level level() {
    std::lock_guard lock(mutex());
    return minLevel();
}

void setSink(Sink s) {
    std::lock_guard lock(mutex());
    sink() = std::move(s);
}

void write(Level lvl, const std::string& message) {
    std::lock_guard lock(mutex());
    if (lvl < minLevel()) return;
    // The sink runs with the mutex held, so it must not log or change the level itself: the mutex
    // is not recursive.
    if (sink()) {
        sink()(lvl, message);
        return;
    }
    std::fprintf(stderr, "whirligo %s: %s\n", prefix(lvl), message.c_str());
}

#define WG_LOG_FN(name, lvl)                   \
    void name(const char* fmt, ...) {          \
        va_list args;                          \
        va_start(args, fmt);                   \
        std::string text = vformat(fmt, args); \
        va_end(args);                          \
        write(lvl, text);                      \
    }
WG_LOG_FN(debug, Level::Debug)
WG_LOG_FN(info, Level::Info)
WG_LOG_FN(warn, Level::Warning)
WG_LOG_FN(error, Level::Error)
#undef WG_LOG_FN

void warnOnce(std::string_view key, const std::string& message) {
    {
        // Released before write, which takes the same mutex. The key counts as seen even when the
        // level hides the warning.
        std::lock_guard lock(mutex());
        if (!seen().emplace(key).second) return;
    }
    write(Level::Warning, message);
}

void resetOnce() {
    std::lock_guard lock(mutex());
    seen().clear();
}

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = vformat(fmt, args);
    va_end(args);
    return text;
}

}  // namespace eng::log
