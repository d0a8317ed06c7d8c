// Every key the game keeps in the key-value store. Every write is flushed at once.
#pragma once

#include <string>

inline constexpr const char* kKeyFirstLaunch = "isGameLaunchFirstTime";  // bool
inline constexpr const char* kKeyMusicOn = "isMusicOn";                  // bool
inline constexpr const char* kKeySoundOn = "isSoundOn";                  // bool
inline constexpr const char* kKeyReviewCancle = "isReviewCancle";        // int: 1 once rated or written
inline constexpr const char* kKeyAdScaleRatio = "AdScaleRatio";          // float: the banner squeeze
inline constexpr int kLevelCount = 12;

// "Which_Phase_Done_N" holds the integer 1 when level N is open.
inline std::string phaseDoneKey(int level) {
    return "Which_Phase_Done_" + std::to_string(level);
}

// The key a finished level unlocks: the next level's, and level 12 its own (there is no 13th).
inline std::string unlockKeyAfter(int level) {
    return phaseDoneKey(level >= kLevelCount ? kLevelCount : level + 1);
}
