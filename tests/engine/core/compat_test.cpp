// The fallbacks the WebAssembly build uses for what its library lacks, held to the standard library's
// results here, where both exist: the saved state must read and write the same in both builds.
#include "engine/core/compat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace eng {
namespace {

// to_chars writes no terminating zero, so the end of the text comes from the returned pointer. The
// shortest form of a float fits easily in 64 characters.
std::string standardText(float v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string fallbackText(float v) {
    char buf[64];
    auto r = compat::toCharsFallback(buf, buf + sizeof buf, v);
    EXPECT_EQ(r.ec, std::errc());
    return std::string(buf, r.ptr);
}

// Builds the values for the write test: hand-picked ones, the limits, the surroundings of the
// powers of two and a large pseudo-random spread. The list is the same on each run, so a failure
// can be repeated.
std::vector<float> floatsToWrite() {
    std::vector<float> out = {0.0f,     -0.0f,   1.0f,    -1.0f,     0.5f,      0.1f,        0.0001f,
                              0.001f,   1e-5f,   123.25f, 1000.0f,   1e7f,      16777216.0f, 16777217.0f,
                              1.5e10f,  1.2e11f, 1e20f,   3.4e38f,   99999.99f, 100000.0f,   1e-40f,
                              2.5e-45f, 0.3f,    2.675f,  -7.125e-3f};
    const float specials[] = {
        std::numeric_limits<float>::max(),        std::numeric_limits<float>::min(),
        std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),  std::numeric_limits<float>::quiet_NaN()};
    out.insert(out.end(), std::begin(specials), std::end(specials));
    // Every power of two and its neighbours: where the values that read back reach further on one
    // side than on the other.
    for (int e = -149; e <= 127; ++e) {
        // The exponents run from the smallest subnormal to the largest finite power of two, so
        // ldexp is exact here and neither reaches zero nor infinity.
        const float p = std::ldexp(1.0f, e);
        out.insert(out.end(),
                   {p, std::nextafter(p, 0.0f), std::nextafter(p, std::numeric_limits<float>::infinity())});
    }
    // Bit patterns spread over every magnitude, and the game's own range (positions, volumes).
    uint64_t s = 0x2545F4914F6CDD1Dull;
    // The multiplication wraps modulo 2^64, which is defined for unsigned types. The upper half of
    // the state is used because the low bits of such a generator repeat after short periods.
    for (int i = 0; i < 50000; ++i) {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        const auto bits = static_cast<uint32_t>(s >> 32);
        const float v = compat::bitCast<float>(bits);
        // Random infinities and NaNs are dropped; the specials above already hold them.
        if (std::isfinite(v)) out.push_back(v);
        // The remainder is 0 to 1999999, so the value lies between -1000 and 999.999 in steps of
        // about a thousandth.
        out.push_back(static_cast<float>(bits % 2000000) / 1000.0f - 1000.0f);
    }
    return out;
}

// Holds two things for each value: the fallback's text equals the library's, and reading that text
// gives the same float back.
TEST(Compat, FloatsAreWrittenAsTheStandardLibraryWritesThemAndReadBack) {
    int differences = 0;
    for (float v : floatsToWrite()) {
        const std::string standard = standardText(v), fallback = fallbackText(v);
        // The counter rises on each difference, but only the first ten are printed, since the list
        // holds about 100,000 values. The check after the loop still fails on the total.
        if (standard != fallback && ++differences <= 10)
            ADD_FAILURE() << "bits " << std::hex << compat::bitCast<uint32_t>(v) << ": " << standard << " vs "
                          << fallback;
        float back = 0;
        const auto r = compat::fromCharsFallback(fallback.data(), fallback.data() + fallback.size(), back);
        EXPECT_EQ(r.ec, std::errc()) << fallback;
        // The reader has to use up the whole text; stopping early could otherwise go unnoticed
        // when the remaining digits don't change the value.
        EXPECT_EQ(r.ptr, fallback.data() + fallback.size()) << fallback;
        // NaN is unequal to itself, so for it only the text and the end pointer count. Negative
        // zero equals zero here, so its sign is held by the text comparison alone.
        if (!std::isnan(v)) {
            EXPECT_EQ(back, v) << fallback;
        }
    }
    EXPECT_EQ(differences, 0);
}

// The text needs six characters and the buffer has four. As with std::to_chars, the error comes
// with a pointer to the end of the buffer.
TEST(Compat, AWrittenFloatTooLongForTheBufferIsRefused) {
    char buf[4];
    auto r = compat::toCharsFallback(buf, buf + sizeof buf, 123.25f);
    EXPECT_EQ(r.ec, std::errc::value_too_large);
    EXPECT_EQ(r.ptr, buf + sizeof buf);
}

TEST(Compat, FloatsAreReadAsTheStandardLibraryReadsThem) {
    // Many of these stop part way or fail. The library takes a leading minus but no plus and no
    // space; "1e" reads as 1 and leaves the "e", and "0x1p3" reads as 0 and leaves "x1p3", because
    // the default format knows no hexadecimal prefix.
    const char* cases[] = {"0",
                           "-0",
                           "1",
                           "1.5",
                           "-2.25",
                           ".5",
                           "5.",
                           "1e3",
                           "1E-3",
                           "1e",
                           "1e+",
                           "1.5e+2x",
                           "12abc",
                           "",
                           "-",
                           ".",
                           " 1",
                           "+1",
                           "-+1",
                           "0x1p3",
                           "-0x10",
                           "0X",
                           "inf",
                           "-inf",
                           "infinity",
                           "nan",
                           "nan(1)",
                           "1e39",
                           "-1e39",
                           "1e-50",
                           "1e-40",
                           "3.4028235e38",
                           "1.17549435e-38",
                           "123456789012345678901234567890",
                           "0.1000000000000000055511151231257827",
                           "--1",
                           "e5",
                           "1..2"};
    for (const char* text : cases) {
        const std::string s = text;
        // Both start from a value that none of the texts spells, so a reader that reports success
        // without storing anything is caught.
        float standard = 42, fallback = 42;
        const auto a = std::from_chars(s.data(), s.data() + s.size(), standard);
        const auto b = compat::fromCharsFallback(s.data(), s.data() + s.size(), fallback);
        EXPECT_EQ(a.ec, b.ec) << '"' << s << '"';
        // Offsets are compared on failure too: text that is no number leaves the pointer at the
        // start, while a number out of range, such as "1e39", moves it past the number.
        EXPECT_EQ(a.ptr - s.data(), b.ptr - s.data()) << '"' << s << '"';
        // On an error the library leaves the variable as it was, so there is no read value to
        // compare.
        if (a.ec == std::errc() && !std::isnan(standard)) {
            EXPECT_EQ(standard, fallback) << '"' << s << '"';
        }
    }
}

}  // namespace
}  // namespace eng
