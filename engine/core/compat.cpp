#include "engine/core/compat.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace eng::compat {
namespace {

std::to_chars_result put(char* first, char* last, std::string_view text) {
    if (last - first < static_cast<std::ptrdiff_t>(text.size())) return {last, std::errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc()};
}

// A decimal d.ddd × 10^exponent: its significant digits, without trailing zeros.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

// `value` (positive) to `precision` significant digits, the last one moved by `nudge`.
Decimal decimalOf(float value, int precision, int nudge) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*e", precision - 1, static_cast<double>(value));
    Decimal d;
    const char* p = text;
    for (; *p && *p != 'e'; ++p)
        if (std::isdigit(static_cast<unsigned char>(*p))) d.digits += *p;
    d.exponent = std::atoi(p + 1);
    if (nudge != 0) {
        long long mantissa = std::atoll(d.digits.c_str()) + nudge;
        std::string moved = std::to_string(mantissa);
        d.exponent += static_cast<int>(moved.size()) - static_cast<int>(d.digits.size());
        d.digits = moved;
    }
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

std::string scientific(const Decimal& d) {
    std::string out(1, d.digits[0]);
    if (d.digits.size() > 1) out += "." + d.digits.substr(1);
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "e%c%02d", d.exponent < 0 ? '-' : '+', std::abs(d.exponent));
    return out + exponent;
}

std::string fixed(const Decimal& d, float value) {
    const int n = static_cast<int>(d.digits.size());
    if (d.exponent < 0) return "0." + std::string(static_cast<size_t>(-d.exponent - 1), '0') + d.digits;
    if (d.exponent >= n - 1) {
        // A whole number: of the texts as short, the exact value is the closest.
        char exact[64];
        std::snprintf(exact, sizeof exact, "%.0f", static_cast<double>(value));
        return exact;
    }
    return d.digits.substr(0, static_cast<size_t>(d.exponent + 1)) + "." +
           d.digits.substr(static_cast<size_t>(d.exponent + 1));
}

std::string text(const Decimal& d) {
    return d.digits.substr(0, 1) + "." + d.digits.substr(1) + "e" + std::to_string(d.exponent);
}

// The fewest significant digits that read back as `value` (positive, finite, not zero): the rounded
// ones (printf breaks a tie to even, as the standard asks), else a neighbour of them, since next to
// a power of two the values that read back reach further on one side.
Decimal shortest(float value) {
    auto readsBack = [value](const Decimal& d) { return std::strtof(text(d).c_str(), nullptr) == value; };
    for (int precision = 1; precision < 9; ++precision) {
        for (int nudge : {0, -1, 1}) {
            Decimal d = decimalOf(value, precision, nudge);
            if (readsBack(d)) return d;
        }
    }
    return decimalOf(value, 9, 0);
}

}  // namespace

std::to_chars_result toCharsFallback(char* first, char* last, float value) {
    const bool negative = std::signbit(value);
    if (std::isnan(value)) return put(first, last, negative ? "-nan" : "nan");
    if (std::isinf(value)) return put(first, last, negative ? "-inf" : "inf");
    if (value == 0) return put(first, last, negative ? "-0" : "0");
    const float magnitude = std::fabs(value);
    const Decimal d = shortest(magnitude);
    const std::string e = scientific(d), f = fixed(d, magnitude);
    return put(first, last, (negative ? "-" : "") + (f.size() <= e.size() ? f : e));
}

std::from_chars_result fromCharsFallback(const char* first, const char* last, float& value) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    // strtof would also take leading space, a '+' and hexadecimal digits.
    if (p == last || !(std::isdigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == 'i' || *p == 'I' ||
                       *p == 'n' || *p == 'N'))
        return {first, std::errc::invalid_argument};
    std::string text(first, last);
    if (last - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        text.resize(static_cast<size_t>(p + 1 - first));
    errno = 0;
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    const char* stop = first + (end - text.c_str());
    if (stop == first) return {first, std::errc::invalid_argument};
    // A value too small for a normal float still reads, as the standard one reads it; only zero and
    // infinity stand for what is out of range.
    if (errno == ERANGE && (v == 0 || std::isinf(v))) return {stop, std::errc::result_out_of_range};
    value = v;
    return {stop, std::errc()};
}

std::to_chars_result toChars(char* first, char* last, float value) {
#if defined(__cpp_lib_to_chars)
    return std::to_chars(first, last, value);
#else
    return toCharsFallback(first, last, value);
#endif
}

std::from_chars_result fromChars(const char* first, const char* last, float& value) {
#if defined(__cpp_lib_to_chars)
    return std::from_chars(first, last, value);
#else
    return fromCharsFallback(first, last, value);
#endif
}

}  // namespace eng::compat
