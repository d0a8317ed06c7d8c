#pragma once
// What the engine's two toolchains do not share. gcc's libstdc++ has everything of C++20 the engine
// uses; the WebAssembly build's libc++ 13 lacks std::bit_cast and the floating-point
// std::to_chars/std::from_chars, and its programs cannot start threads. The standard versions are
// used wherever they exist; the fallbacks are compiled everywhere, so the native tests hold them to
// the standard's results.

#include <charconv>
#include <cstring>
#include <type_traits>

#if __has_include(<bit>)
#include <bit>
#endif

namespace eng::compat {

template <class To, class From>
To bitCast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
                  std::is_trivially_copyable_v<From>);
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<To>(from);
#else
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
#endif
}

// std::to_chars(first, last, value): the shortest text that reads back as `value`, fixed or
// scientific, whichever is shorter (fixed on a tie).
std::to_chars_result toChars(char* first, char* last, float value);
// std::from_chars(first, last, value) in the general format: no leading space, no '+', no hex.
std::from_chars_result fromChars(const char* first, const char* last, float& value);

// The fallbacks themselves, whatever the library has.
std::to_chars_result toCharsFallback(char* first, char* last, float value);
std::from_chars_result fromCharsFallback(const char* first, const char* last, float& value);

// Whether this program can start threads: a WebAssembly build without them does their work on the
// main thread.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kThreads = false;
#else
inline constexpr bool kThreads = true;
#endif

}  // namespace eng::compat
