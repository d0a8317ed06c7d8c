#pragma once
// Property lists (the XML form): dictionaries of keys to numbers, strings, booleans, dates, data,
// arrays and nested dictionaries. Particle descriptions are stored this way.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace eng {

struct PlistValue {
    enum class Kind { Number, String, Bool, Array, Dict };
    Kind kind = Kind::String;
    double number = 0;
    std::string text;  // strings, and the text of data and date entries
    bool flag = false;
    std::vector<PlistValue> items;
    std::map<std::string, PlistValue> entries;

    // A number, a boolean or a string holding a number, read as a number.
    std::optional<double> asNumber() const;
};

// Parses XML text whose root <plist> holds one value. Returns nothing (and sets error) when the
// text is not a well-formed property list.
std::optional<PlistValue> parsePlist(const std::string& xml, std::string* error = nullptr);
// Reads and parses a regular file; the error is "missing" when there is none.
std::optional<PlistValue> readPlistFile(const std::string& path, std::string* error = nullptr);

}  // namespace eng
