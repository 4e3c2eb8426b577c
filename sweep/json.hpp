#pragma once
// The little JSON that meta.json needs: an object of strings, numbers,
// booleans, nulls, arrays and objects, written and read back. The reader
// takes any text without harm: it refuses what is not strict JSON, values
// nested deeper than kJsonDepth, a key given twice and a number out of the
// range of a double.
#include <map>
#include <string>
#include <vector>

namespace sweep {

inline constexpr int kJsonDepth = 32;

struct JsonValue {
    enum class Kind { null, boolean, number, string, array, object } kind = Kind::null;
    bool boolean = false;
    double number = 0;               // finite
    std::string text;
    std::vector<JsonValue> items;    // of an array, or the values of an object
    std::vector<std::string> keys;   // of an object, one for each of `items`
};

using JsonObject = std::map<std::string, JsonValue>;

// `text` quoted, with the escapes JSON needs.
std::string JsonString(const std::string& text);

// The top-level object of `text`; false when it is not one.
bool ParseJsonObject(const std::string& text, JsonObject* object);

}  // namespace sweep
