#pragma once
// The engine's log: one line per message, with a level, on stderr unless a sink is installed.
//
// `warnOnce` prints a warning only the first time its key is seen (a missing picture warns once
// per name, however often it is drawn).

#include <functional>
#include <string>
#include <string_view>

namespace eng::log {

enum class Level { Debug, Info, Warning, Error };

// Messages below this level are dropped (default: Info).
void setLevel(Level level);
Level level();

// Replaces the output (tests capture warnings); an empty function restores stderr.
using Sink = std::function<void(Level, const std::string&)>;
void setSink(Sink sink);

void write(Level level, const std::string& message);

// printf-style helpers.
void debug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void info(const char* format, ...) __attribute__((format(printf, 1, 2)));
void warn(const char* format, ...) __attribute__((format(printf, 1, 2)));
void error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Warns once per key for the life of the process (or until `resetOnce`).
void warnOnce(std::string_view key, const std::string& message);
void resetOnce();

// Formats like printf into a string.
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace eng::log
