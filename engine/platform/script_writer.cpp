/*
 * Builds runner script text in memory, one command per line. `frames` only adds to `waiting_`; the
 * next command, or a call to `text`, turns the sum into a single `wait` line, so waits land before
 * the command that follows them. Numbers are written with enough digits to read back unchanged,
 * and `store` leaves out values that the line format would alter.
 */
#include "engine/platform/script_writer.h"

#include <cctype>
#include <cstdio>
#include <fstream>

namespace eng {

namespace {

// 17 significant digits bring a double back exactly. Even with sign and exponent that is about 24
// characters, well within the buffer.
std::string number(double v, int digits) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return buf;
}

// Nine significant digits bring a float back exactly.
std::string point(Vec2 p) {
    return number(p.x, 9) + " " + number(p.y, 9);
}

// The runner splits lines at white space, so a key with a blank in it would be read as a key and a
// type.
bool oneWord(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

void ScriptWriter::line(std::string text) {
    endWait();
    text_ += text;
    text_ += '\n';
}

void ScriptWriter::endWait() {
    // Nothing waiting writes no line. 30 and then 60 frames come out as one `wait 1.5`.
    if (waiting_ == 0) return;
    // The runner waits round(seconds x 60) frames: n / 60 written in full comes back as n.
    text_ += "wait " + number(waiting_ / 60.0, 17) + "\n";
    waiting_ = 0;
}

void ScriptWriter::comment(std::string_view text) {
    std::string t(text);
    // A line break would end the comment and let the runner read the remainder as a command.
    for (char& c : t)
        if (c == '\n' || c == '\r') c = ' ';
    line("# " + t);
}

// Copies ready-made script text as it is. The pending wait goes in first to keep the order, and a
// missing final newline is added so that the next command starts on its own line.
void ScriptWriter::script(std::string_view text) {
    endWait();
    text_ += text;
    if (!text.empty() && text.back() != '\n') text_ += '\n';
}

void ScriptWriter::frames(int n) {
    if (n > 0) waiting_ += n;
}

void ScriptWriter::tap(Vec2 p) {
    line("tap " + point(p));
}

void ScriptWriter::drag(Vec2 from, Vec2 to, double seconds) {
    // The duration is a double and gets 17 digits; the points are floats and need nine.
    line("drag " + point(from) + " " + point(to) + " " + number(seconds, 17));
}

void ScriptWriter::down(Vec2 p) {
    line("down " + point(p));
}

void ScriptWriter::move(Vec2 p) {
    line("move " + point(p));
}

void ScriptWriter::up(Vec2 p) {
    line("up " + point(p));
}

void ScriptWriter::back() {
    line("back");
}

void ScriptWriter::background() {
    line("background");
}

void ScriptWriter::foreground() {
    line("foreground");
}

void ScriptWriter::start(std::string_view sceneClass) {
    line("start " + std::string(sceneClass));
}

void ScriptWriter::launch(Size window, uint64_t seed) {
    // The size is cut to whole pixels because `launch` reads digits only.
    line("launch " + std::to_string(static_cast<int>(window.width)) + " " +
         std::to_string(static_cast<int>(window.height)) + " " + std::to_string(seed));
}

void ScriptWriter::shot(std::string_view file) {
    line("shot " + std::string(file));
}

void ScriptWriter::dump(std::string_view file) {
    line("dump " + std::string(file));
}

void ScriptWriter::relaunch() {
    line("relaunch");
}

bool ScriptWriter::store(std::string_view key, const StoreValue& value) {
    // Tells whether the value was written. The limit of 4000 bytes for key and text leaves room
    // for the command, the type and the spaces. Blanks at the start or end of a value would be
    // lost when the runner reads it back: ` Ann` would return as `Ann`.
    StoreType type = storeTypeOf(value);
    std::string text;
    switch (type) {
        case StoreType::Bool:
            text = std::get<bool>(value) ? "true" : "false";
            break;
        case StoreType::Int:
            text = std::to_string(std::get<int>(value));
            break;
        case StoreType::Float:
            text = number(std::get<float>(value), 9);
            break;
        case StoreType::String:
            text = std::get<std::string>(value);
            break;
    }
    // The runner refuses lines past 4096 bytes.
    bool fits = oneWord(key) && key.size() + text.size() < 4000 && !text.empty() &&
                text.find_first_of("\r\n") == std::string::npos &&
                !std::isspace(static_cast<unsigned char>(text.front())) &&
                !std::isspace(static_cast<unsigned char>(text.back()));
    // The gap is noted in the script itself. The runner skips comment lines before measuring them,
    // so a long key does no harm here.
    if (!fits) {
        comment("a saved key that a script line cannot hold is left out: " + std::string(key));
        return false;
    }
    line("store " + std::string(key) + " " + storeTypeName(type) + " " + text);
    return true;
}

// Not a plain getter: it closes the pending wait. Three frames, a call, then two frames give two
// `wait` lines instead of one, with the same total.
const std::string& ScriptWriter::text() {
    endWait();
    return text_;
}

bool ScriptWriter::save(const std::string& file, std::string* error) {
    const std::string& t = text();
    // Binary mode keeps '\n' as written on platforms that would otherwise translate it.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (out) out << t;
    // Tested after the write, so this covers both a file that did not open and a write that set
    // the stream's error state.
    if (!out) {
        if (error) *error = "cannot write " + file;
        return false;
    }
    return true;
}

}  // namespace eng
