#pragma once
// Finds the asset names the game's code passes to the engine: string literals ending in .png,
// .plist, .mp3 or .wav, with printf patterns ("Level_Main_%d.png") matched against the pack.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace assets_check {

struct FoundName {
    std::string name;
    std::string where;  // file:line
};

inline bool isAssetName(const std::string& s) {
    for (const char* ext : {".png", ".plist", ".mp3", ".wav"}) {
        size_t n = std::strlen(ext);
        if (s.size() > n && s.compare(s.size() - n, n, ext) == 0) return true;
    }
    return false;
}

// String literals of C++ source text with their line numbers; comments, character literals and
// raw strings are skipped; adjacent literals ("a" "b") are joined.
inline std::vector<std::pair<std::string, int>> stringLiterals(const std::string& src) {
    std::vector<std::pair<std::string, int>> out;
    int line = 1;
    bool joinable = false;  // only whitespace since the last literal
    for (size_t i = 0; i < src.size(); ++i) {
        char c = src[i];
        if (c == '\n') {
            ++line;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') continue;
        if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
            while (i < src.size() && src[i] != '\n') ++i;
            --i;
            continue;
        }
        if (c == '/' && i + 1 < src.size() && src[i + 1] == '*') {
            for (i += 2; i + 1 < src.size() && !(src[i] == '*' && src[i + 1] == '/'); ++i)
                if (src[i] == '\n') ++line;
            ++i;
            continue;
        }
        if (c == 'R' && i + 1 < src.size() && src[i + 1] == '"') {
            size_t open = src.find('(', i);
            if (open == std::string::npos) break;
            std::string delim = ")" + src.substr(i + 2, open - i - 2) + "\"";
            size_t close = src.find(delim, open);
            if (close == std::string::npos) break;
            for (size_t k = i; k < close; ++k)
                if (src[k] == '\n') ++line;
            i = close + delim.size() - 1;
            joinable = false;
            continue;
        }
        if (c == '\'') {
            for (++i; i < src.size() && src[i] != '\'' && src[i] != '\n'; ++i)
                if (src[i] == '\\') ++i;
            joinable = false;
            continue;
        }
        if (c == '"') {
            std::string text;
            int startLine = line;
            for (++i; i < src.size() && src[i] != '"' && src[i] != '\n'; ++i) {
                if (src[i] == '\\' && i + 1 < src.size()) {
                    char e = src[++i];
                    text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                } else {
                    text += src[i];
                }
            }
            if (joinable && !out.empty())
                out.back().first += text;
            else
                out.push_back({text, startLine});
            joinable = true;
            continue;
        }
        joinable = false;
    }
    return out;
}

// A printf pattern as a regular expression: %d and friends match digits, %s and {} anything.
inline std::string patternRegex(const std::string& name) {
    std::string re;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '%' && i + 1 < name.size()) {
            size_t k = i + 1;
            if (name[k] == '%') {
                re += '%';
                i = k;
                continue;
            }
            while (k < name.size() &&
                   (std::isdigit(static_cast<unsigned char>(name[k])) || name[k] == '-' || name[k] == '.'))
                ++k;
            if (k < name.size() && (name[k] == 'd' || name[k] == 'i' || name[k] == 'u')) {
                re += "[0-9]+";
                i = k;
                continue;
            }
            if (k < name.size() && name[k] == 's') {
                re += ".*";
                i = k;
                continue;
            }
        }
        if (c == '{') {
            // std::format placeholders ("{}", "{:02}") stand for anything.
            size_t close = name.find('}', i);
            if (close != std::string::npos) {
                re += ".*";
                i = close;
                continue;
            }
        }
        if (std::strchr(".^$|()[]{}*+?\\", c)) re += '\\';
        re += c;
    }
    return re;
}

// The pack as the game sees it: the names it may ask for ("x.mp3" is served by "x.wav").
class PackIndex {
  public:
    void add(const std::string& file) {
        files_.insert(file);
        if (file.size() > 4 && file.compare(file.size() - 4, 4, ".wav") == 0)
            files_.insert(file.substr(0, file.size() - 4) + ".mp3");
    }
    void addWritten(const std::string& file) { written_.insert(file); }

    // Whether a name, or at least one file a pattern can stand for, is in the pack.
    bool has(std::string name) const {
        // A name the game writes into its writable folder, maybe behind a "%s" folder prefix.
        std::string base = name.rfind("%s", 0) == 0 ? name.substr(2) : name;
        if (written_.count(base)) return true;
        if (name.find_first_of("%{") == std::string::npos) return files_.count(name) != 0;
        std::regex re(patternRegex(name));
        for (auto& f : files_)
            if (std::regex_match(f, re)) return true;
        return false;
    }

  private:
    std::set<std::string> files_;
    std::set<std::string> written_;
};

inline std::vector<FoundName> collectNames(const std::filesystem::path& root,
                                           const std::vector<std::string>& dirs) {
    namespace fs = std::filesystem;
    std::vector<FoundName> out;
    for (auto& d : dirs) {
        fs::path dir = root / d;
        std::error_code ec;
        if (!fs::is_directory(dir, ec)) continue;
        std::vector<fs::path> files;
        for (auto& f : fs::recursive_directory_iterator(dir, ec)) {
            auto ext = f.path().extension();
            if (f.is_regular_file() && (ext == ".cpp" || ext == ".h")) files.push_back(f.path());
        }
        std::sort(files.begin(), files.end());
        for (auto& f : files) {
            std::ifstream in(f);
            std::stringstream ss;
            ss << in.rdbuf();
            for (auto& [text, line] : stringLiterals(ss.str()))
                if (isAssetName(text) && text[0] != '.')
                    out.push_back({text, fs::relative(f, root).string() + ":" + std::to_string(line)});
        }
    }
    return out;
}

}  // namespace assets_check
