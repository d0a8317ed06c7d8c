/*
 * Turns XML property list text into a tree of PlistValue, stopping at the first thing it can't
 * read. parsePlist loads the text with pugixml, finds the root's first child element and hands it
 * to readValue, which calls itself for what dictionaries and arrays hold. An error message set at
 * any depth travels up unchanged, and a partly filled tree is dropped, so a caller gets a whole
 * value or none. parseNumber serves both number elements and later conversions through asNumber.
 */
#include "engine/fx/plist.h"

#include <cstdlib>
#include <cstring>

#include <pugixml.hpp>

#include "engine/core/files.h"

namespace eng {
namespace {

// The whole text must be one number, with blanks allowed around it: " 1.5 " gives 1.5, while
// "12px" leaves strtod's end pointer at "p" and gives nothing.
std::optional<double> parseNumber(const char* text) {
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r') ++text;
    if (!*text) return std::nullopt;
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text) return std::nullopt;
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
    if (*end) return std::nullopt;
    return v;
}

// Fills `out` from one element and recurses for nested ones. On false, `error` is set and `out`
// may be half filled, so callers must discard it.
bool readValue(const pugi::xml_node& node, PlistValue& out, std::string& error, int depth) {
    // Bounds the recursion, so deep nesting ends in an error and not a stack overflow. The root
    // value is depth 0, so depth 64 still passes.
    if (depth > 64) {
        error = "nested too deeply";
        return false;
    }
    const char* tag = node.name();
    if (!std::strcmp(tag, "dict")) {
        out.kind = PlistValue::Kind::Dict;
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) continue;
            if (std::strcmp(child.name(), "key") != 0) {
                error = std::string("<") + child.name() + "> where a <key> belongs";
                return false;
            }
            // A key's value is the next element after it; comments and blank text between them are
            // skipped.
            pugi::xml_node value = child.next_sibling();
            while (value && value.type() != pugi::node_element) value = value.next_sibling();
            if (!value) {
                error = std::string("key \"") + child.child_value() + "\" has no value";
                return false;
            }
            PlistValue v;
            if (!readValue(value, v, error, depth + 1)) return false;
            // A repeated key overwrites the earlier entry, so the last one wins.
            out.entries[child.child_value()] = std::move(v);
            // Moves on to the value just read, so the loop's own step lands after the pair.
            child = value;
        }
        return true;
    }
    if (!std::strcmp(tag, "array")) {
        out.kind = PlistValue::Kind::Array;
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) continue;
            PlistValue v;
            if (!readValue(child, v, error, depth + 1)) return false;
            out.items.push_back(std::move(v));
        }
        return true;
    }
    if (!std::strcmp(tag, "real") || !std::strcmp(tag, "integer")) {
        auto v = parseNumber(node.child_value());
        if (!v) {
            error = std::string("<") + tag + "> holds \"" + node.child_value() + "\", not a number";
            return false;
        }
        out.kind = PlistValue::Kind::Number;
        out.number = *v;
        return true;
    }
    if (!std::strcmp(tag, "true") || !std::strcmp(tag, "false")) {
        out.kind = PlistValue::Kind::Bool;
        out.flag = tag[0] == 't';
        return true;
    }
    if (!std::strcmp(tag, "string") || !std::strcmp(tag, "data") || !std::strcmp(tag, "date")) {
        out.kind = PlistValue::Kind::String;
        out.text = node.child_value();
        return true;
    }
    error = std::string("unknown element <") + tag + ">";
    return false;
}

}  // namespace

std::optional<double> PlistValue::asNumber() const {
    switch (kind) {
        case Kind::Number:
            return number;
        case Kind::Bool:
            return flag ? 1.0 : 0.0;
        case Kind::String:
            return parseNumber(text.c_str());
        default:
            return std::nullopt;
    }
}

std::optional<PlistValue> parsePlist(const std::string& xml, std::string* error) {
    std::string why;
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed) {
        why = std::string("not well-formed XML (") + parsed.description() + ")";
    } else if (pugi::xml_node root = doc.child("plist"); !root) {
        why = "no <plist> element";
    } else {
        // Only the first element counts; further ones beside it are ignored.
        pugi::xml_node value = root.first_child();
        while (value && value.type() != pugi::node_element) value = value.next_sibling();
        PlistValue v;
        if (!value) {
            why = "the <plist> is empty";
        } else if (readValue(value, v, why, 0)) {
            return v;
        }
    }
    if (error) *error = why;
    return std::nullopt;
}

std::optional<PlistValue> readPlistFile(const std::string& path, std::string* error) {
    // Far beyond any description of the game, whose are a few kilobytes.
    constexpr std::size_t kLargestFile = 4u << 20;
    std::string text;
    if (!readRegularFile(path, kLargestFile, text, error)) return std::nullopt;
    return parsePlist(text, error);
}

}  // namespace eng
