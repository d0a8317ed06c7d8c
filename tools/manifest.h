#pragma once
// The placeholder art manifest: one row per picture, particle description or sound (or a numbered
// pattern of them). Shared by the generator and the pack's tests.
//
//   # comment                        (a line starting with '#'; sections are just comments)
//   pic   NAME WxH SHAPE [key=value ...]
//   plist NAME KIND [key=value ...]
//   sound NAME WAVE [key=value ...]
//   written NAME                     (a file the game writes itself at run time; never generated)
//
// NAME may hold printf patterns "%d"; key n=A..B[,C..D] gives the range of each pattern in order
// (the last one varies fastest). Values may be double-quoted to hold spaces; a value may be a list
// separated by ';', picked per expanded file (by the index of the file within the row, cycling).
// A sound called "x.mp3" is generated as "x.wav", where the audio engine looks for it.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace artgen {

struct Row {
    int line = 0;
    std::string kind;  // pic, plist, sound, written
    std::string name;  // as the game writes it, maybe a pattern
    int width = 0, height = 0;
    std::string shape;  // pic: the shape; plist: the particle kind; sound: the wave
    std::map<std::string, std::string> opts;
    std::vector<std::pair<int, int>> ranges;  // one per %d in name
    std::string text;                         // the row as written, for change detection

    // Option value for the expanded file number `index` (lists separated by ';' cycle).
    std::string opt(const std::string& key, int index = 0, const std::string& fallback = "") const {
        auto it = opts.find(key);
        if (it == opts.end() || it->second.empty()) return fallback;
        std::vector<std::string> parts;
        std::string cur;
        for (char c : it->second) {
            if (c == ';') {
                parts.push_back(cur);
                cur.clear();
            } else {
                cur += c;
            }
        }
        parts.push_back(cur);
        const std::string& v = parts[static_cast<size_t>(index) % parts.size()];
        return v.empty() ? fallback : v;
    }
    bool has(const std::string& key) const { return opts.count(key) != 0; }
};

// One file of the pack: a row expanded at one point of its ranges.
struct Entry {
    const Row* row = nullptr;
    std::string name;        // the name the game uses ("x.mp3" for sounds)
    std::string file;        // the file written ("x.wav" for "x.mp3" sounds)
    std::vector<int> index;  // the pattern numbers
    int ordinal = 0;         // position of this file within its row
    int count = 1;           // files in the row
};

struct Manifest {
    std::vector<Row> rows;
    std::vector<Entry> entries;  // every generated file, in manifest order
    std::vector<std::string> written;
    std::vector<std::string> errors;  // "manifest:LINE: message"
};

inline int countPatterns(const std::string& name) {
    int n = 0;
    for (size_t i = 0; i + 1 < name.size(); ++i) {
        if (name[i] == '%') {
            if (name[i + 1] == 'd') ++n;
            ++i;
        }
    }
    return n;
}

inline std::string formatName(const std::string& pattern, const std::vector<int>& idx) {
    std::string out;
    size_t k = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 'd') {
            out += k < idx.size() ? std::to_string(idx[k]) : std::string("?");
            ++k;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

// "x.mp3" sounds are generated as "x.wav".
inline std::string soundFile(const std::string& name) {
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".mp3") == 0)
        return name.substr(0, name.size() - 4) + ".wav";
    return name;
}

// Splits a line into tokens: whitespace separates, double quotes group (key="a b" -> key=a b).
inline bool tokenize(const std::string& line, std::vector<std::string>& out, std::string& error) {
    out.clear();
    std::string cur;
    bool inQuote = false, have = false;
    for (char c : line) {
        if (inQuote) {
            if (c == '"')
                inQuote = false;
            else
                cur += c;
        } else if (c == '"') {
            inQuote = true;
            have = true;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            if (have) out.push_back(cur);
            cur.clear();
            have = false;
        } else {
            cur += c;
            have = true;
        }
    }
    if (inQuote) {
        error = "unclosed quote";
        return false;
    }
    if (have) out.push_back(cur);
    return true;
}

// The most files one row may make; a row asking for more is a typo, not a picture pack.
constexpr long long kMostFilesPerRow = 10000;

inline bool parseRange(const std::string& text, std::vector<std::pair<int, int>>& out) {
    out.clear();
    std::stringstream ss(text);
    std::string part;
    auto whole = [](const char* from, const char* to, int& v) {
        auto [end, ec] = std::from_chars(from, to, v);
        return ec == std::errc() && end == to;
    };
    while (std::getline(ss, part, ',')) {
        const char* begin = part.data();
        const char* end = begin + part.size();
        int a = 0, b = 0;
        size_t dots = part.find("..");
        if (dots != std::string::npos) {
            if (!whole(begin, begin + dots, a) || !whole(begin + dots + 2, end, b) || b < a) return false;
            out.push_back({a, b});
        } else if (whole(begin, end, a)) {
            out.push_back({a, a});
        } else {
            return false;
        }
    }
    return !out.empty();
}

// How many files a row's ranges make, held to kMostFilesPerRow + 1 (the count of a refused row).
inline long long fileCount(const std::vector<std::pair<int, int>>& ranges) {
    long long count = 1;
    for (auto& r : ranges) {
        count *= static_cast<long long>(r.second) - r.first + 1;
        if (count > kMostFilesPerRow) return kMostFilesPerRow + 1;
    }
    return count;
}

inline void expandRow(const Row& row, std::vector<Entry>& out) {
    std::vector<int> idx;
    for (auto& r : row.ranges) idx.push_back(r.first);
    int count = static_cast<int>(std::min(fileCount(row.ranges), kMostFilesPerRow));
    for (int ordinal = 0; ordinal < count; ++ordinal) {
        Entry e;
        e.row = &row;
        e.index = idx;
        e.name = formatName(row.name, idx);
        e.file = row.kind == "sound" ? soundFile(e.name) : e.name;
        e.ordinal = ordinal;
        e.count = count;
        out.push_back(std::move(e));
        for (int k = static_cast<int>(idx.size()) - 1; k >= 0; --k) {
            if (++idx[k] <= row.ranges[k].second) break;
            idx[k] = row.ranges[k].first;
        }
    }
}

inline Manifest parseManifest(std::istream& in) {
    Manifest m;
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& msg) {
        m.errors.push_back("manifest:" + std::to_string(lineNo) + ": " + msg);
    };
    while (std::getline(in, line)) {
        ++lineNo;
        size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        std::vector<std::string> tok;
        std::string err;
        if (!tokenize(line, tok, err)) {
            fail(err);
            continue;
        }
        Row row;
        row.line = lineNo;
        row.text = line;
        row.kind = tok[0];
        if (row.kind == "written") {
            if (tok.size() != 2)
                fail("written takes one name");
            else
                m.written.push_back(tok[1]);
            continue;
        }
        if (row.kind != "pic" && row.kind != "plist" && row.kind != "sound") {
            fail("unknown row kind '" + row.kind + "' (pic, plist, sound, written)");
            continue;
        }
        size_t need = row.kind == "pic" ? 4 : 3;
        if (tok.size() < need) {
            fail(row.kind + " row needs " + (row.kind == "pic" ? "NAME WxH SHAPE" : "NAME and a kind"));
            continue;
        }
        row.name = tok[1];
        size_t at = 2;
        if (row.kind == "pic") {
            if (std::sscanf(tok[2].c_str(), "%dx%d", &row.width, &row.height) != 2 || row.width <= 0 ||
                row.height <= 0 || row.width > 4096 || row.height > 4096) {
                fail("bad size '" + tok[2] + "' (want WxH, 1..4096)");
                continue;
            }
            at = 3;
        }
        row.shape = tok[at++];
        bool ok = true;
        for (; at < tok.size(); ++at) {
            size_t eq = tok[at].find('=');
            if (eq == std::string::npos || eq == 0) {
                fail("expected key=value, got '" + tok[at] + "'");
                ok = false;
                break;
            }
            row.opts[tok[at].substr(0, eq)] = tok[at].substr(eq + 1);
        }
        if (!ok) continue;
        static const std::vector<std::string> picKeys = {
            "n",      "fill",  "line",  "fill2",  "label", "labelx", "labely", "noname", "icon",    "level",
            "liquid", "anim",  "trace", "floor",  "item",  "at",     "ishape", "skin",   "hair",    "touch",
            "draw",   "title", "place", "anchor", "cover", "decor",  "plates", "holes",  "titlebox"};
        static const std::vector<std::string> soundKeys = {"n", "secs", "freq", "to", "notes", "vol", "loop"};
        const auto* known = row.kind == "pic" ? &picKeys : row.kind == "sound" ? &soundKeys : nullptr;
        if (known) {
            for (auto& [key, value] : row.opts) {
                if (std::find(known->begin(), known->end(), key) == known->end()) {
                    fail("unknown key '" + key + "' for a " + row.kind + " row");
                    ok = false;
                }
            }
        }
        if (!ok) continue;
        int patterns = countPatterns(row.name);
        if (patterns > 0) {
            if (!row.has("n") || !parseRange(row.opts["n"], row.ranges)) {
                fail("pattern '" + row.name + "' needs n=A..B (one range per %d)");
                continue;
            }
            if (static_cast<int>(row.ranges.size()) != patterns) {
                fail("pattern '" + row.name + "' has " + std::to_string(patterns) + " %d but n= gives " +
                     std::to_string(row.ranges.size()) + " ranges");
                continue;
            }
            if (fileCount(row.ranges) > kMostFilesPerRow) {
                fail("pattern '" + row.name + "' with n=" + row.opts["n"] + " makes more than " +
                     std::to_string(kMostFilesPerRow) + " files");
                continue;
            }
        } else if (row.has("n")) {
            fail("n= given but '" + row.name + "' has no %d");
            continue;
        }
        m.rows.push_back(std::move(row));
    }
    for (auto& row : m.rows) expandRow(row, m.entries);
    std::map<std::string, int> seen;
    for (auto& e : m.entries) {
        auto [it, fresh] = seen.emplace(e.file, e.row->line);
        if (!fresh)
            m.errors.push_back("manifest:" + std::to_string(e.row->line) + ": '" + e.file +
                               "' already made on line " + std::to_string(it->second));
    }
    return m;
}

// ---- Where things sit in a picture (shared by the generator and the pack's tests)

constexpr double kDesignWidth = 640, kDesignHeight = 1136;

struct Box {
    double x = 0, y = 0, w = 0, h = 0;  // picture pixels from the top-left corner
};

// The bottom-left corner of the design rectangle inside a picture, in picture pixels from the
// picture's bottom-left: a picture at least as big as the design size holds it in its middle (the
// rim is bleed for screens that show more), any other picture is its own frame.
inline std::pair<double, double> designOrigin(int width, int height) {
    if (width >= kDesignWidth && height >= kDesignHeight)
        return {(width - kDesignWidth) / 2, (height - kDesignHeight) / 2};
    return {0, 0};
}

// Reads "A,B" or "AxB".
inline bool readPair(const std::string& text, double& a, double& b) {
    return std::sscanf(text.c_str(), "%lf%*[,x]%lf", &a, &b) == 2;
}

// The box of a full-size picture's item (item=WxH at=X,Y in design points). On a picture with
// bleed, an item that reaches an edge of the design rectangle goes on to the picture's edge, so
// scenery such as a table carries out to the sides of a wide screen.
inline bool itemBox(const Row& row, int ordinal, Box& out) {
    double x = row.width / 2.0, y = row.height / 2.0, w = row.width / 4.0, h = row.height / 8.0;
    if (!row.opt("at", ordinal).empty() && !readPair(row.opt("at", ordinal), x, y)) return false;
    if (!row.opt("item", ordinal).empty() && !readPair(row.opt("item", ordinal), w, h)) return false;
    auto [ox, oy] = designOrigin(row.width, row.height);
    double left = ox + x - w / 2, right = left + w, bottom = oy + y - h / 2, top = bottom + h;
    if (ox > 0 || oy > 0) {
        constexpr double kTouching = 1;
        if (left <= ox + kTouching) left = 0;
        if (right >= ox + kDesignWidth - kTouching) right = row.width;
        if (bottom <= oy + kTouching) bottom = 0;
        if (top >= oy + kDesignHeight - kTouching) top = row.height;
    }
    out = {left, row.height - top, right - left, top - bottom};
    return true;
}

// Splits a value on `sep` ("a|b|c").
inline std::vector<std::string> splitOn(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

// The places where the game puts a picture (place=X,Y|X,Y, design points of the play layer, with
// anchor=AX,AY, centre by default): it must lie inside the design rectangle at each of them.
struct Place {
    double x = 0, y = 0, ax = 0.5, ay = 0.5;
};
inline bool places(const Row& row, int ordinal, std::vector<Place>& out) {
    out.clear();
    std::string text = row.opt("place", ordinal);
    if (text.empty()) return true;
    double ax = 0.5, ay = 0.5;
    if (!row.opt("anchor", ordinal).empty() && !readPair(row.opt("anchor", ordinal), ax, ay)) return false;
    for (auto& one : splitOn(text, '|')) {
        Place p{0, 0, ax, ay};
        if (!readPair(one, p.x, p.y)) return false;
        out.push_back(p);
    }
    return true;
}

inline std::optional<Manifest> readManifest(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot open " + path;
        return std::nullopt;
    }
    return parseManifest(in);
}

}  // namespace artgen
