#pragma once
// The little JSON that meta.json needs: an object of strings, numbers,
// booleans and arrays of them, written and read back.
#include <map>
#include <string>
#include <vector>

namespace sweep {

struct JsonValue {
    enum class Kind { null, boolean, number, string, array } kind = Kind::null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;
};

using JsonObject = std::map<std::string, JsonValue>;

// `text` quoted, with the escapes JSON needs.
std::string JsonString(const std::string& text);

// The top-level object of `text`; false when it is not one of the kind above.
bool ParseJsonObject(const std::string& text, JsonObject* object);

}  // namespace sweep
