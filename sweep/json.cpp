#include "sweep/json.hpp"

#include <cstdio>
#include <cstdlib>

namespace sweep {

std::string JsonString(const std::string& text) {
    std::string out = "\"";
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

class Parser {
public:
    explicit Parser(const std::string& text) : s_(text) {}

    bool object(JsonObject* object) {
        if (!take('{')) return false;
        if (take('}')) return end();
        for (;;) {
            JsonValue key;
            if (!string(&key) || !take(':')) return false;
            JsonValue value;
            if (!this->value(&value)) return false;
            (*object)[key.text] = std::move(value);
            if (take('}')) return end();
            if (!take(',')) return false;
        }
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
    bool end() {
        space();
        return i_ == s_.size();
    }
    bool word(const char* w) {
        std::size_t n = 0;
        while (w[n]) ++n;
        if (s_.compare(i_, n, w) != 0) return false;
        i_ += n;
        return true;
    }
    bool string(JsonValue* v) {
        if (!take('"')) return false;
        v->kind = JsonValue::Kind::string;
        while (i_ < s_.size() && s_[i_] != '"') {
            char c = s_[i_++];
            if (c == '\\') {
                if (i_ >= s_.size()) return false;
                c = s_[i_++];
                if (c == 'u') {
                    if (i_ + 4 > s_.size()) return false;
                    c = static_cast<char>(std::strtol(s_.substr(i_, 4).c_str(), nullptr, 16));
                    i_ += 4;
                } else if (c == 'n') {
                    c = '\n';
                } else if (c == 't') {
                    c = '\t';
                }
            }
            v->text += c;
        }
        return take('"');
    }
    bool value(JsonValue* v) {
        space();
        if (i_ >= s_.size()) return false;
        const char c = s_[i_];
        if (c == '"') return string(v);
        if (c == '[') {
            ++i_;
            v->kind = JsonValue::Kind::array;
            if (take(']')) return true;
            for (;;) {
                JsonValue item;
                if (!value(&item)) return false;
                v->items.push_back(std::move(item));
                if (take(']')) return true;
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
        char* end = nullptr;
        v->number = std::strtod(s_.c_str() + i_, &end);
        if (end == s_.c_str() + i_) return false;
        i_ = static_cast<std::size_t>(end - s_.c_str());
        v->kind = JsonValue::Kind::number;
        return true;
    }

    const std::string& s_;
    std::size_t i_ = 0;
};

}  // namespace

bool ParseJsonObject(const std::string& text, JsonObject* object) {
    object->clear();
    return Parser(text).object(object);
}

}  // namespace sweep
