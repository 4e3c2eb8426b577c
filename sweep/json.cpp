/*
 * Writes strings as JSON and reads one JSON object into a map. ParseJsonObject runs a Parser over
 * the whole text, then moves the top value's members into the caller's map. The Parser's methods
 * share one cursor, i_, and move it past what they accept. The first false goes straight up
 * through every caller, so a failed parse ends there and nothing rewinds the cursor.
 */
#include "sweep/json.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace sweep {

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    // Read as unsigned, so that bytes from 0x80 up are not taken for negative values below 0x20;
    // UTF-8 text passes through unchanged.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

namespace {

// A recursive descent whose depth is bounded by kJsonDepth, so that no text
// can run it out of stack.
class Parser {
public:
    explicit Parser(const std::string& text) : s_(text) {}

    // The brace is tested first because value() would also take an array or a plain value. After
    // the object only white space may follow, so `{} x` is refused.
    bool document(JsonValue* top) {
        space();
        if (i_ >= s_.size() || s_[i_] != '{') return false;
        if (!value(top, 0)) return false;
        space();
        return i_ == s_.size();
    }

private:
    void space() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\t' || s_[i_] == '\r')) ++i_;
    }
    bool take(char c) {
        space();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    // Moves the cursor only on a match, so value() can try one literal after another at the same
    // place. Near the end of the text compare() sees a shorter piece, so a cut-off `tru` does not
    // match.
    bool word(const char* w) {
        std::size_t n = 0;
        while (w[n]) ++n;
        if (s_.compare(i_, n, w) != 0) return false;
        i_ += n;
        return true;
    }
    bool hex4(unsigned* code) {
        if (i_ + 4 > s_.size()) return false;
        *code = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = s_[i_++];
            const int digit = c >= '0' && c <= '9' ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) return false;
            *code = *code * 16 + static_cast<unsigned>(digit);
        }
        return true;
    }
    static void utf8(unsigned code, std::string* out) {
        if (code < 0x80) {
            *out += static_cast<char>(code);
        } else if (code < 0x800) {
            *out += static_cast<char>(0xC0 | (code >> 6));
            *out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            *out += static_cast<char>(0xE0 | (code >> 12));
            *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            *out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            *out += static_cast<char>(0xF0 | (code >> 18));
            *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            *out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    // \uXXXX, a surrogate pair taken together.
    bool unicode(std::string* out) {
        unsigned code = 0;
        if (!hex4(&code)) return false;
        // The second half of a surrogate pair cannot come first.
        if (code >= 0xDC00 && code <= 0xDFFF) return false;
        if (code >= 0xD800 && code <= 0xDBFF) {
            unsigned low = 0;
            if (!word("\\u") || !hex4(&low) || low < 0xDC00 || low > 0xDFFF) return false;
            // Each half carries ten bits: for D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        utf8(code, out);
        return true;
    }
    bool string(std::string* out) {
        if (!take('"')) return false;
        for (;;) {
            if (i_ >= s_.size()) return false;
            const char c = s_[i_++];
            if (c == '"') return true;
            // Control characters must come escaped. The cast keeps bytes from 0x80 up out of this
            // test where char is signed; they are copied without a check that they form valid
            // UTF-8.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                *out += c;
                continue;
            }
            if (i_ >= s_.size()) return false;
            switch (s_[i_++]) {
                case '"': *out += '"'; break;
                case '\\': *out += '\\'; break;
                case '/': *out += '/'; break;
                case 'b': *out += '\b'; break;
                case 'f': *out += '\f'; break;
                case 'n': *out += '\n'; break;
                case 'r': *out += '\r'; break;
                case 't': *out += '\t'; break;
                case 'u':
                    if (!unicode(out)) return false;
                    break;
                default: return false;
            }
        }
    }
    static bool digit(char c) { return c >= '0' && c <= '9'; }
    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, finite as a double.
    bool number(double* out) {
        // The extent is scanned by hand because strtod alone would also take forms that JSON
        // forbids, such as hexadecimal, `inf` or a leading `+`.
        const std::size_t start = i_;
        if (i_ < s_.size() && s_[i_] == '-') ++i_;
        if (i_ >= s_.size() || !digit(s_[i_])) return false;
        // A leading zero ends the whole part: in `012` the number is 0, and the caller then finds
        // `1` where it needs a comma or a closing bracket.
        if (s_[i_] == '0') {
            ++i_;
        } else {
            while (i_ < s_.size() && digit(s_[i_])) ++i_;
        }
        if (i_ < s_.size() && s_[i_] == '.') {
            ++i_;
            if (i_ >= s_.size() || !digit(s_[i_])) return false;
            while (i_ < s_.size() && digit(s_[i_])) ++i_;
        }
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            ++i_;
            if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
            if (i_ >= s_.size() || !digit(s_[i_])) return false;
            while (i_ < s_.size() && digit(s_[i_])) ++i_;
        }
        *out = std::strtod(s_.substr(start, i_ - start).c_str(), nullptr);
        // strtod turns an overflow such as 1e999 into infinity, which is refused here.
        return std::isfinite(*out);
    }
    // Expects a fresh `v`: `null` and `false` rely on its default fields, and string() appends to
    // its text.
    bool value(JsonValue* v, int depth) {
        space();
        if (i_ >= s_.size()) return false;
        const char c = s_[i_];
        if (c == '"') {
            v->kind = JsonValue::Kind::string;
            return string(&v->text);
        }
        if (c == '[' || c == '{') {
            // The top object has depth 0, so 32 containers may stand inside one another and the
            // 33rd is refused; a plain value may still sit in the innermost one.
            if (depth >= kJsonDepth) return false;
            ++i_;
            const bool object = c == '{';
            const char close = object ? '}' : ']';
            v->kind = object ? JsonValue::Kind::object : JsonValue::Kind::array;
            if (take(close)) return true;
            std::set<std::string> keys;
            for (;;) {
                if (object) {
                    std::string key;
                    if (!string(&key) || !take(':') || !keys.insert(key).second) return false;
                    v->keys.push_back(std::move(key));
                }
                // The new item is filled in place. The nested call grows only that item's own
                // vectors, so the pointer to it stays valid.
                v->items.emplace_back();
                if (!value(&v->items.back(), depth + 1)) return false;
                if (take(close)) return true;
                if (!take(',')) return false;
            }
        }
        if (word("true")) {
            v->kind = JsonValue::Kind::boolean;
            v->boolean = true;
            return true;
        }
        if (word("false")) {
            v->kind = JsonValue::Kind::boolean;
            return true;
        }
        if (word("null")) return true;
        v->kind = JsonValue::Kind::number;
        return number(&v->number);
    }

    const std::string& s_;
    std::size_t i_ = 0;
};

}  // namespace

// The map is cleared first, so it is empty after a failure. document() accepts only an object, for
// which keys[k] always belongs to items[k].
bool ParseJsonObject(const std::string& text, JsonObject* object) {
    object->clear();
    JsonValue top;
    if (!Parser(text).document(&top)) return false;
    for (std::size_t k = 0; k < top.keys.size(); ++k) (*object)[top.keys[k]] = std::move(top.items[k]);
    return true;
}

}  // namespace sweep
