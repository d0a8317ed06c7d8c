/*
 * Parses a configuration answer with exceptions switched off and checks each value's type before
 * taking it. The whole answer is given up only when there is no "ads" object to read. Below that
 * level each field stands alone: a bad timer or sequence leaves its own optional empty while the
 * others are still filled in, so the caller can tell "keep what you have" from a new value.
 */
#include "host/ad_answer.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>

#include "engine/core/log.h"

namespace {

// An absent field and one that is not an array both give nothing, while an empty array gives an
// empty list, which the caller takes as a replacement.
std::optional<std::vector<std::string>> readSequence(const nlohmann::json& ads, const char* field) {
    auto it = ads.find(field);
    if (it == ads.end()) return std::nullopt;
    if (!it->is_array()) {
        eng::log::warn("ads: \"%s\" in the configuration answer is not an array; the sequence stays", field);
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (const nlohmann::json& element : *it) {
        // Tested before the element is read: of 20 elements the first 16 are kept, and the 17th
        // ends the loop with a single warning.
        if (names.size() == kMaxAdSequence) {
            eng::log::warn("ads: \"%s\" has %zu names; only the first %zu are used", field, it->size(),
                           kMaxAdSequence);
            break;
        }
        const nlohmann::json* name = nullptr;
        if (element.is_object()) {
            auto found = element.find("ad_name");
            if (found != element.end() && found->is_string()) name = &*found;
        }
        if (name) {
            names.push_back(name->get<std::string>());
        } else {
            eng::log::warn("ads: an element of \"%s\" has no \"ad_name\" text", field);
            names.push_back(kAdNameNotSet);
        }
    }
    return names;
}

}  // namespace

int leadingInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Held at one above INT_MAX, so the next multiplication cannot overflow, yet "-2147483648"
        // still comes out exactly. "99999999999" sticks at 2147483648 and is returned as INT_MAX.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

std::optional<AdConfiguration> readAdAnswer(std::string_view body) {
    // The last argument makes a syntax error come back as a discarded value instead of an
    // exception.
    const nlohmann::json answer = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (answer.is_discarded()) {
        eng::log::warn("ads: the configuration answer is not JSON; the stored configuration stays");
        return std::nullopt;
    }
    if (!answer.is_object()) {
        eng::log::warn("ads: the configuration answer is not an object; the stored configuration stays");
        return std::nullopt;
    }
    auto ads = answer.find("ads");
    if (ads == answer.end() || !ads->is_object()) {
        eng::log::warn("ads: the configuration answer has no \"ads\" object; the stored configuration stays");
        return std::nullopt;
    }
    AdConfiguration config;
    auto timer = ads->find("adTimer");
    if (timer != ads->end()) {
        if (timer->is_string()) {
            config.adTimer = leadingInt(timer->get_ref<const std::string&>());
        } else if (timer->is_number()) {
            // Whole seconds, as the text's leading digits would give them.
            const double seconds = std::trunc(timer->get<double>());
            // The limits are compared as doubles before the cast, because casting a double outside
            // the range of int is undefined. 12.9 gives 12 and 1e12 gives INT_MAX.
            config.adTimer = seconds >= static_cast<double>(INT_MAX)   ? INT_MAX
                             : seconds <= static_cast<double>(INT_MIN) ? INT_MIN
                                                                       : static_cast<int>(seconds);
        }
    }
    config.bannerAdSequence = readSequence(*ads, "bannerAdSequence");
    config.intertialAdSequence = readSequence(*ads, "intertialAdSequence");
    config.rewardAdSequence = readSequence(*ads, "rewardedAdSequence");
    return config;
}
