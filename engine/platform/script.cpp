/*
 * Reads a runner script and plays it against the game. The text is cut into command lines, each
 * line into words, and the words into a Command whose fields depend on its verb. A bad line is
 * thrown as a ScriptError, which checkScript turns into status 2 and a message with the line
 * number. runScript has the whole text checked first, then parses each line again and carries it
 * out straight away. From there, 2 means a command that could not be carried out, and 1 an
 * expectation that did not hold or a fault in a frame.
 */
#include "engine/platform/script.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string_view>
#include <variant>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/scene_registry.h"
#include "engine/core/stage.h"
#include "engine/platform/headless.h"
#include "engine/store/store.h"

namespace eng {

namespace {

// The messages in parseLine spell these two limits out as 86400 and 600, so a change here needs
// the same change there.
constexpr double kLongestWait = 86400;  // a simulated day
constexpr double kLongestDrag = 600;
// Far beyond any command: a longer line or word is refused before it is split or copied.
constexpr size_t kLongestLine = 4096;
constexpr size_t kLongestWord = 1024;

// A point as written: two numbers, or the centre of a node showing a picture.
struct Point {
    Vec2 xy;
    std::string picture;  // empty: `xy`
    // Which of the nodes showing the picture is meant, counted from 1: "@coin#3" gives 3, and a
    // plain "@coin" leaves 1.
    int n = 1;
};

// One parsed line. The verb decides which fields hold something: "store" puts the key in a, the
// type word in b and the value text in c, while "expect key" puts the key in a and the value in b.
// Values stay as text and are converted when the command runs.
struct Command {
    int line = 0;
    std::string verb;  // "expect scene", "expect key", ... for the expectations
    std::vector<Point> points;
    // The length of a wait or of a drag; a drag line that gives none gets 0.5.
    double seconds = 0;
    std::string a, b, c;  // names, types, values and files
    Size size;            // launch
    uint64_t seed = 0;
};

// Thrown by Line::fail without a line number, since Line does not know its place in the script;
// checkScript adds it.
struct ScriptError {
    std::string message;
};

// A word of the script as a message shows it: bytes that are not printable text (binary garbage,
// broken UTF-8) as \xNN, and a long word cut short, so a bad line gives a readable message.
std::string shown(const std::string& word) {
    // Counts bytes of the word, not of the result: 60 unprintable bytes become 240 characters. A
    // character that begins before the limit is still copied whole, so the cut never splits one.
    constexpr size_t kLongest = 60;
    std::string out;
    size_t i = 0;
    while (i < word.size() && i < kLongest) {
        auto c = static_cast<unsigned char>(word[i]);
        // The sequence length is told by the top bits of the first byte: 0xc3 gives 2, 0xe2 gives
        // 3, 0xf0 gives 4. A byte that cannot begin a character, such as 0x80, gives 0 and is
        // escaped.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
        // The sequence must fit in what is left of the word, or the loop below would read past its
        // end. Control characters and 0x7f are escaped although they are single valid bytes.
        bool ok = len > 0 && i + len <= word.size() && (len > 1 || (c >= 0x20 && c != 0x7f));
        for (size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(word[i + k]) >> 6) == 0x2;
        if (ok) {
            out.append(word, i, len);
            i += len;
        } else {
            static const char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
            // Only the bad byte is skipped, so a good character right after it is still shown:
            // 0xc3 followed by 'A' becomes \xc3A.
            ++i;
        }
    }
    if (i < word.size()) out += "...";
    return out;
}

// One line split into words, with a cursor that each reader moves past what it took. The readers
// throw through fail when a word is missing or does not fit, so callers need no checks of their
// own. text_ is only a view: the script text must outlive this object.
class Line {
  public:
    explicit Line(std::string_view text) : text_(text) {
        if (text.size() > kLongestLine)
            fail("the line is longer than " + std::to_string(kLongestLine) + " bytes");
        // isspace is undefined for negative values, which a plain char holding a UTF-8 byte can
        // have; hence the cast.
        auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
        size_t pos = 0;
        while (true) {
            while (pos < text.size() && space(text[pos])) ++pos;
            if (pos >= text.size()) break;
            size_t end = pos;
            while (end < text.size() && !space(text[end])) ++end;
            // Tested before the word is copied. The message copies at most 80 bytes, more than the
            // 60 that shown prints, so the "..." still appears.
            if (end - pos > kLongestWord)
                fail("a word is longer than " + std::to_string(kLongestWord) + " bytes: '" +
                     shown(std::string(text.substr(pos, 80))) + "'");
            words_.emplace_back(text.substr(pos, end - pos));
            // Kept for rest(), which must return the original spacing between words and cannot
            // rebuild it from the split words.
            starts_.push_back(pos);
            pos = end;
        }
    }
    bool done() const { return next_ >= words_.size(); }
    [[noreturn]] void fail(const std::string& msg) const { throw ScriptError{msg}; }

    std::string word(const char* what) {
        if (done()) fail("missing " + std::string(what));
        return words_[next_++];
    }
    // The rest of the line as written (a string value may hold spaces).
    std::string rest(const char* what) {
        if (done()) fail("missing " + std::string(what));
        std::string r(text_.substr(starts_[next_]));
        // Marks all words as taken so that end() accepts the line. In "store name string a  b" the
        // value is "a  b", with both inner spaces kept.
        next_ = words_.size();
        while (!r.empty() && std::isspace(static_cast<unsigned char>(r.back()))) r.pop_back();
        return r;
    }
    double number(const char* what) {
        if (done()) fail("missing number (" + std::string(what) + ")");
        const std::string& w = words_[next_];
        double v = 0;
        if (!parseNumber(w, v))
            fail("expected a number (" + std::string(what) + "), found '" + shown(w) + "'");
        ++next_;
        return v;
    }
    // A whole number from `low` to `high`, digits only.
    uint64_t whole(const char* what, uint64_t low, uint64_t high) {
        if (done()) fail("missing " + std::string(what));
        const std::string& w = words_[next_];
        uint64_t v = 0;
        // from_chars takes no sign for an unsigned type and reports overflow, so "-5", "+5" and a
        // number beyond 64 bits are all refused. Comparing the end pointer refuses "12x".
        auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
        if (ec != std::errc() || end != w.data() + w.size() || v < low || v > high)
            fail(std::string(what) + " must be a whole number from " + std::to_string(low) + " to " +
                 std::to_string(high) + ", not '" + shown(w) + "'");
        ++next_;
        return v;
    }
    bool peekNumber() const {
        double v;
        return !done() && parseNumber(words_[next_], v);
    }
    // Reads either one word, "@picture" or "@picture#n", or two numbers. A picture is not looked
    // up here, because the check of the script runs before there is a scene to search.
    Point point(const char* what) {
        if (!done() && words_[next_].size() > 0 && words_[next_][0] == '@') {
            std::string w = words_[next_++].substr(1);
            Point p;
            // Only a last '#' followed by nothing but digits is a number: "a#b#2" is the second
            // "a#b", while "a#b" and "a#" are whole picture names.
            auto hash = w.rfind('#');
            if (hash != std::string::npos && hash + 1 < w.size() &&
                w.find_first_not_of("0123456789", hash + 1) == std::string::npos) {
                std::string digits = w.substr(hash + 1);
                w.resize(hash);
                auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), p.n);
                if (ec != std::errc() || p.n < 1)
                    fail("a picture's number counts from 1 to " + std::to_string(INT_MAX) + ": '@" +
                         shown(w) + "#" + shown(digits) + "'");
            }
            // Catches "@" and "@#2". An empty picture means "use xy" to runScript, so letting one
            // through would give a touch at 0,0.
            if (w.empty()) fail("missing picture name after '@'");
            p.picture = w;
            return p;
        }
        Point p;
        p.xy.x = static_cast<float>(number((std::string(what) + " x").c_str()));
        p.xy.y = static_cast<float>(number((std::string(what) + " y").c_str()));
        return p;
    }
    // Called last by parseLine, so surplus words are an error and not silently ignored.
    void end() const {
        if (!done()) fail("unexpected '" + shown(words_[next_]) + "'");
    }

    // Decimal only: strtod would also read "0x10" as 16 and "inf" as no number of seconds at all.
    static bool parseNumber(const std::string& w, double& v) {
        if (w.find_first_not_of("0123456789+-.eE") != std::string::npos) return false;
        char* endp = nullptr;
        // strtod sets errno on a range error but never clears it, so an old value would make a
        // good number look bad.
        errno = 0;
        v = std::strtod(w.c_str(), &endp);
        // The whole word: a NUL byte inside it is trailing garbage like any other.
        return endp == w.c_str() + w.size() && !w.empty() && errno == 0 && std::isfinite(v);
    }

  private:
    std::string_view text_;
    std::vector<std::string> words_;
    // The offset in text_ of each word; same length and order as words_.
    std::vector<size_t> starts_;
    size_t next_ = 0;
};

// A file name below `folder`: relative, and never climbing out of it.
std::string insideFolder(const Line& l, const std::string& name, const char* folder) {
    // Judged on the written name alone, part by part: "a/../b" is refused, though it would end up
    // inside, and "a..b" is accepted. Symbolic links have to be caught when the file is opened.
    std::filesystem::path p(name);
    bool inside = !p.is_absolute();
    for (const auto& part : p) inside = inside && part != "..";
    if (!inside)
        l.fail("'" + shown(name) + "' is not a file name inside " + folder + " (no leading '/', no '..')");
    return name;
}

// Turns one line into a Command or throws ScriptError. The result must depend on the text alone:
// runScript parses each line a second time and relies on getting the same answer as the check did.
Command parseLine(int number, std::string_view text) {
    Line l(text);
    Command c;
    c.line = number;
    c.verb = l.word("command");
    // A reference, so it changes along with c.verb when the "expect" branch below extends the
    // verb; that branch therefore compares `what`.
    const std::string& v = c.verb;
    if (v == "wait") {
        c.seconds = l.number("seconds");
        if (c.seconds < 0 || c.seconds > kLongestWait) l.fail("wait needs a time from 0 to 86400 seconds");
    } else if (v == "tap" || v == "down" || v == "move" || v == "up") {
        c.points.push_back(l.point("point"));
    } else if (v == "drag") {
        c.points.push_back(l.point("start point"));
        c.points.push_back(l.point("end point"));
        // The time is optional, and this default stands when the line ends after the second point.
        c.seconds = 0.5;
        if (!l.done()) {
            c.seconds = l.number("seconds");
            if (c.seconds < 0 || c.seconds > kLongestDrag) l.fail("drag needs a time from 0 to 600 seconds");
        }
    } else if (v == "back" || v == "background" || v == "foreground" || v == "relaunch") {
    } else if (v == "start") {
        c.a = l.word("scene class");
    } else if (v == "launch") {
        // Braces evaluate their items from left to right, so the width is read before the height;
        // ordinary call arguments would not promise that.
        c.size = {static_cast<float>(l.whole("window width", 1, kLargestWindowSide)),
                  static_cast<float>(l.whole("window height", 1, kLargestWindowSide))};
        c.seed = l.whole("seed", 0, UINT64_MAX);
    } else if (v == "store") {
        c.a = l.word("key name");
        c.b = l.word("type (bool, int, float or string)");
        StoreType type;
        if (!parseStoreType(c.b, type))
            l.fail("unknown type '" + shown(c.b) + "' (bool, int, float or string)");
        // Only a string may hold spaces. The other types take one word, so anything after it is
        // refused by end().
        c.c = type == StoreType::String ? l.rest("value") : l.word("value");
        // Converted only to refuse a bad value before the run starts; the result is dropped, and
        // runScript converts c.c again.
        StoreValue value;
        if (!parseStoreValue(type, c.c, value)) l.fail("'" + shown(c.c) + "' is not a " + c.b);
    } else if (v == "shot" || v == "dump") {
        c.a = insideFolder(l, l.rest("file name"), "the current folder");
    } else if (v == "expect") {
        std::string what = l.word("what to expect (scene, key or file)");
        c.verb = "expect " + what;
        if (what == "scene") {
            c.a = l.word("scene class");
        } else if (what == "key") {
            c.a = l.word("key name");
            // The type to compare as is that of the saved value, known only during the run, so any
            // text is accepted here and sameValue judges it.
            c.b = l.rest("value");
        } else if (what == "file") {
            c.a = insideFolder(l, l.rest("file name"), "the data folder");
        } else {
            l.fail("unknown expectation '" + shown(what) + "' (scene, key or file)");
        }
    } else {
        l.fail("unknown command '" + shown(v) + "'");
    }
    l.end();
    return c;
}

std::string valueText(const StoreValue& v) {
    switch (storeTypeOf(v)) {
        case StoreType::Bool:
            return std::get<bool>(v) ? "true" : "false";
        case StoreType::Int:
            return std::to_string(std::get<int>(v));
        case StoreType::Float: {
            std::ostringstream o;
            // A stream prints six significant digits by default, so a saved 0.1 is shown as 0.1,
            // but two floats that differ further down can look alike in a message.
            o << std::get<float>(v);
            return o.str();
        }
        case StoreType::String:
            return "'" + std::get<std::string>(v) + "'";
    }
    return {};
}

// Whether a saved value equals the text, compared as the saved type; false with a reason if the
// text is not a value of that type.
bool sameValue(const StoreValue& saved, const std::string& text, std::string* why) {
    // `why` is written only when the text cannot be read as the saved type and stays untouched
    // when the values merely differ. runScript uses that to choose between status 2 and status 1.
    switch (storeTypeOf(saved)) {
        case StoreType::Bool: {
            StoreValue v;
            if (!parseStoreValue(StoreType::Bool, text, v)) {
                *why = "'" + text + "' is not a bool (true/false or 1/0)";
                return false;
            }
            return std::get<bool>(v) == std::get<bool>(saved);
        }
        case StoreType::Int:
        case StoreType::Float: {
            double want = 0;
            if (!Line::parseNumber(text, want)) {
                *why = "'" + text + "' is not a number";
                return false;
            }
            // Compared as doubles, which hold any 32-bit int exactly: "3.0" equals a saved 3, and
            // "3.5" equals no int.
            if (storeTypeOf(saved) == StoreType::Int)
                return static_cast<double>(std::get<int>(saved)) == want;
            // The tolerance is relative above 1 and fixed below it: expecting 1000 allows a
            // difference of 0.001, expecting 0.5 allows 0.000001.
            double have = std::get<float>(saved);
            // A float is saved in single precision: 0.1 reads back as 0.100000001.
            return std::fabs(have - want) <= 1e-6 * std::max(1.0, std::fabs(want));
        }
        case StoreType::String:
            return std::get<std::string>(saved) == text;
    }
    return false;
}

}  // namespace

namespace {

// The lines of a script that hold a command (not blank, not a comment), without copying them.
class ScriptLines {
  public:
    explicit ScriptLines(std::string_view text) : text_(text) {}
    bool next() {
        while (at_ < text_.size()) {
            size_t end = text_.find('\n', at_);
            // The last line may lack a line break. at_ then ends one past the text, which the loop
            // condition takes as finished.
            if (end == std::string_view::npos) end = text_.size();
            line_ = text_.substr(at_, end - at_);
            at_ = end + 1;
            // Counts blank and comment lines too, so the numbers in messages match those in an
            // editor.
            ++number_;
            // Accepts scripts with Windows line ends.
            if (!line_.empty() && line_.back() == '\r') line_.remove_suffix(1);
            // A '#' makes a comment only as the first character after spaces or tabs; "wait 1 #
            // pause" is a command with surplus words and fails.
            size_t first = line_.find_first_not_of(" \t");
            if (first != std::string_view::npos && line_[first] != '#') return true;
        }
        return false;
    }
    int number() const { return number_; }
    std::string_view text() const { return line_; }

  private:
    // Both are views into the caller's text, so text() is good only as long as that text lives,
    // and it changes with each next().
    std::string_view text_, line_;
    size_t at_ = 0;
    int number_ = 0;
};

}  // namespace

// Stops at the first bad line, so the message names one error even if there are more. A script
// with no commands passes.
int checkScript(std::string_view text, std::string* message) {
    if (message) message->clear();
    for (ScriptLines lines(text); lines.next();) {
        try {
            parseLine(lines.number(), lines.text());
        } catch (const ScriptError& e) {
            if (message) *message = "line " + std::to_string(lines.number()) + ": " + e.message;
            return 2;
        }
    }
    return 0;
}

int Headless::runScript(const std::string& text, std::string* message) {
    // Returns the code it is given, so a failing command can set the message and leave in one
    // statement.
    auto report = [&](int code, int line, const std::string& msg) {
        if (message) *message = "line " + std::to_string(line) + ": " + msg;
        return code;
    };
    if (message) message->clear();

    // Checked whole first, then parsed again line by line as it runs: the script is never held
    // twice, whatever its size.
    if (int code = checkScript(text, message)) return code;
    for (ScriptLines lines(text); lines.next();) {
        // Nothing catches a ScriptError here; the check above has already accepted this very text.
        const Command c = parseLine(lines.number(), lines.text());
        std::vector<Vec2> pts;
        for (const Point& p : c.points) {
            if (p.picture.empty()) {
                pts.push_back(p.xy);
                continue;
            }
            // Looked up just before the command runs, since earlier commands may have moved the
            // nodes. Both ends of a drag are found before the drag begins.
            auto at = pictureCentre(p.picture, p.n);
            if (!at) {
                std::string which = p.n == 1 ? "" : " #" + std::to_string(p.n);
                return report(2, c.line,
                              "no visible node on screen shows picture '" + shown(p.picture) + "'" + which);
            }
            pts.push_back(*at);
        }
        const std::string& v = c.verb;
        if (v == "wait") {
            wait(c.seconds);
        } else if (v == "tap") {
            // The indexes here and below rely on parseLine, which gives "tap", "down", "move" and
            // "up" one point and "drag" two.
            tap(pts[0]);
        } else if (v == "drag") {
            drag(pts[0], pts[1], c.seconds);
        } else if (v == "down") {
            down(pts[0]);
        } else if (v == "move" || v == "up") {
            // Whether a touch is down depends on the run, so this cannot be found by the check
            // beforehand.
            if (!touchHeld()) return report(2, c.line, v + " without a touch down");
            v == "move" ? move(pts[0]) : up(pts[0]);
        } else if (v == "back") {
            back();
        } else if (v == "background") {
            background();
        } else if (v == "foreground") {
            foreground();
        } else if (v == "relaunch") {
            // The same as a launch line with this run's own window and seed.
            if (!relaunch(options_.windowSize, options_.seed))
                return report(2, c.line, "the relaunch failed: " + error_);
        } else if (v == "start") {
            if (!start(c.a)) return report(2, c.line, "no scene class '" + shown(c.a) + "'");
        } else if (v == "launch") {
            if (!relaunch(c.size, c.seed)) return report(2, c.line, error());
        } else if (v == "store") {
            StoreType type;
            StoreValue value;
            // The results of both calls are ignored because parseLine accepted the same two texts.
            parseStoreType(c.b, type);
            parseStoreValue(type, c.c, value);
            Store::shared().set(c.a, value);
            // Written out at once, so a failed write is reported on the line that caused it.
            if (!Store::shared().flush()) return report(2, c.line, "the saved state could not be written");
        } else if (v == "shot") {
            std::string err;
            if (!shot(c.a, &err)) return report(2, c.line, err);
        } else if (v == "dump") {
            std::string err;
            if (!writeJsonFileBeneath("", c.a, dump(), &err)) return report(2, c.line, err);
        } else if (v == "expect scene") {
            Scene* s = Stage::shared().runningScene();
            // With nothing running this reads "no scene", which cannot match by accident: an
            // expected class is a single word.
            std::string found = s ? s->layerClass() : "no scene";
            if (found != c.a) return report(1, c.line, "expect scene " + c.a + ": found " + found);
        } else if (v == "expect key") {
            const StoreValue* saved = Store::shared().find(c.a);
            if (!saved) return report(1, c.line, "expect key " + c.a + " " + c.b + ": found nothing saved");
            std::string why;
            if (!sameValue(*saved, c.b, &why)) {
                // A reason means the script asks for something the saved type cannot hold, a fault
                // of the script (2); without one the value is simply different (1).
                if (!why.empty())
                    return report(
                        2, c.line,
                        why + " (" + c.a + " is saved as a " + storeTypeName(storeTypeOf(*saved)) + ")");
                return report(1, c.line, "expect key " + c.a + " " + c.b + ": found " + valueText(*saved));
            }
        } else if (v == "expect file") {
            // Only what is in the folder counts: a link placed there could name any file.
            std::string why;
            // O_PATH asks for a handle on the file and not for its contents, which is enough to
            // show that it exists; the handle is closed again below.
            const int fd = openBeneath(Stage::shared().writablePath(), c.a, O_PATH, &why);
            if (fd < 0)
                return report(1, c.line,
                              "expect file " + c.a + ": not found in the writable folder" +
                                  (why == "missing" ? "" : " (" + why + ")"));
            ::close(fd);
        }
        // Tested after every command, so a fault in a frame fails the run even if the command
        // itself went through. It comes before the quit test so that a game that faults and then
        // ends does not count as a success.
        if (!frameFault_.empty()) return report(1, c.line, frameFault_);
        // The game asked to end (its leaving dialog): the run ends there, as the window's does.
        if (Stage::shared().quitRequested()) {
            log::info("the game ended itself at line %d of the script", c.line);
            return 0;
        }
    }
    return 0;
}

}  // namespace eng
