// Every key the game keeps in the key-value store. Every write is flushed at once.
#pragma once

#include <string>

#include "app/levels.h"

inline constexpr const char* kKeyFirstLaunch = "isGameLaunchFirstTime";  // bool
inline constexpr const char* kKeyMusicOn = "isMusicOn";                  // bool
inline constexpr const char* kKeySoundOn = "isSoundOn";                  // bool
inline constexpr const char* kKeyReviewCancle = "isReviewCancle";        // int: 1 once rated or written
inline constexpr const char* kKeyAdScaleRatio = "AdScaleRatio";  // float: the window share a banner leaves
inline constexpr const char* kKeyAdShowCounter = "AD_SHOW_COUNTER";  // int: seconds between interstitials
// Sequences of advertising network names: "<sequence>_counter" (int) holds the length,
// "<sequence>_N" (string) the N-th name, N from 1.
inline constexpr const char* kBannerAdSequence = "bannerAdSequence";
inline constexpr const char* kIntertialAdSequence = "intertialAdSequence";
inline constexpr const char* kRewardAdSequence = "rewardAdSequence";

// "Which_Phase_Done_N" holds the integer 1 when level N is open.
inline std::string phaseDoneKey(int level) {
    return "Which_Phase_Done_" + std::to_string(level);
}

inline std::string adSequenceCounterKey(const char* sequence) {
    return std::string(sequence) + "_counter";
}

inline std::string adSequenceNameKey(const char* sequence, int n) {
    return std::string(sequence) + "_" + std::to_string(n);
}

// The key a finished level unlocks: the next level's, and the last level its own (none follows it).
inline std::string unlockKeyAfter(int level) {
    return phaseDoneKey(level >= kLastLevel ? kLastLevel : level + 1);
}
