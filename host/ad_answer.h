// The advertising configuration answer: a JSON object whose "ads" holds the interval between
// interstitials ("adTimer", a string holding an integer, or a number) and the three sequences of
// network names.
// Read without trusting it: nothing throws, and whatever is wrong gets one warning.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct AdConfiguration {
    // Seconds, held within an int; nothing when "adTimer" is absent or neither text nor a number.
    std::optional<int> adTimer;
    // Only the arrays the answer holds; the others keep their sequence.
    std::optional<std::vector<std::string>> bannerAdSequence;
    std::optional<std::vector<std::string>> intertialAdSequence;
    std::optional<std::vector<std::string>> rewardAdSequence;
};

// So that no answer can make thousands of flushed writes: longer sequences are cut here.
inline constexpr size_t kMaxAdSequence = 16;
// The name of an element without a string "ad_name": it names no network, so it stops the sequence.
inline constexpr const char* kAdNameNotSet = "ad_name Not Set";

// Nothing when the answer changes nothing: not JSON, not an object, or no "ads" object.
std::optional<AdConfiguration> readAdAnswer(std::string_view body);

// The integer at the start of the text as C reads it (spaces, a sign, digits; no digits give 0),
// held within an int.
int leadingInt(std::string_view text);
