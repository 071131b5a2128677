/*
 * Turns JSON text into a tree of JsonValue by recursive descent, and quotes strings for the way
 * back. One cursor moves forward through the text; every parsing step either consumes what it
 * recognises or returns false, and a false passes straight up to ParseJson, so the first error
 * ends the whole parse. What was filled in before an error stays in the output, so callers must
 * look at the result before using it.
 */
#include "shell/BoardJson.h"

#include <charconv>

namespace brimlet {

namespace {

class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    bool Document(JsonValue& out) {
        Space();
        if (!Value(out, 0)) return false;
        Space();
        // Text left over after the value is an error: "1 2" fails here, and so does "012", since a
        // leading 0 ends the number.
        return m_at == m_text.size();
    }

private:
    bool Value(JsonValue& out, int depth) {
        // The outermost value has depth 0 and each object or array adds one. The limit bounds the
        // recursion, so deeply nested text fails instead of using up the stack.
        if (depth > kMaxJsonDepth || m_at >= m_text.size()) return false;
        switch (m_text[m_at]) {
            case '{': return Object(out, depth);
            case '[': return Array(out, depth);
            case '"': out.type = JsonValue::Type::String; return String(out.text);
            case 't': out.type = JsonValue::Type::Bool; out.boolean = true; return Word("true");
            case 'f': out.type = JsonValue::Type::Bool; out.boolean = false; return Word("false");
            case 'n': out.type = JsonValue::Type::Null; return Word("null");
            default: return Number(out);
        }
    }
    bool Object(JsonValue& out, int depth) {
        out.type = JsonValue::Type::Object;
        ++m_at;
        Space();
        // A closing brace is taken only here or after a value. After a comma the loop demands a
        // name, so {"a":1,} fails.
        if (Take('}')) return true;
        for (;;) {
            Space();
            std::string name;
            if (m_at >= m_text.size() || m_text[m_at] != '"' || !String(name)) return false;
            Space();
            if (!Take(':')) return false;
            Space();
            JsonValue value;
            if (!Value(value, depth + 1)) return false;
            // Name and value are added together, and only once the value has parsed, which keeps
            // both lists the same length.
            out.names.push_back(std::move(name));
            out.values.push_back(std::move(value));
            Space();
            if (Take('}')) return true;
            if (!Take(',')) return false;
        }
    }
    bool Array(JsonValue& out, int depth) {
        out.type = JsonValue::Type::Array;
        ++m_at;
        Space();
        if (Take(']')) return true;
        for (;;) {
            Space();
            JsonValue value;
            if (!Value(value, depth + 1)) return false;
            out.items.push_back(std::move(value));
            Space();
            if (Take(']')) return true;
            if (!Take(',')) return false;
        }
    }
    // Checks the JSON grammar by hand first, because from_chars alone would accept forms such as
    // "007". Only whole numbers have their value stored; 1.5 yields Type::Number with integer left
    // at 0.
    bool Number(JsonValue& out) {
        const std::size_t start = m_at;
        Take('-');
        if (m_at >= m_text.size() || !Digit(m_text[m_at])) return false;
        if (m_text[m_at] == '0') {
            ++m_at;
        } else {
            while (m_at < m_text.size() && Digit(m_text[m_at])) ++m_at;
        }
        bool whole = true;
        if (Take('.')) {
            whole = false;
            if (!Digits()) return false;
        }
        if (m_at < m_text.size() && (m_text[m_at] == 'e' || m_text[m_at] == 'E')) {
            whole = false;
            ++m_at;
            if (!Take('+')) Take('-');
            if (!Digits()) return false;
        }
        out.type = JsonValue::Type::Number;
        if (whole) {
            const char* first = m_text.data() + start;
            const char* last = m_text.data() + m_at;
            // A number beyond 64 bits makes from_chars report an error and leave integer
            // untouched, so the type stays Number. 9223372036854775807 is the largest that becomes
            // an Integer.
            const auto [end, ec] = std::from_chars(first, last, out.integer);
            if (ec == std::errc() && end == last) out.type = JsonValue::Type::Integer;
        }
        return true;
    }
    // Expects the cursor on the opening quote and appends to out, which both callers pass in
    // empty.
    bool String(std::string& out) {
        ++m_at;  // the opening quote
        while (m_at < m_text.size()) {
            // Unsigned, because with a signed char the bytes of UTF-8 from 0x80 up would be
            // negative and fail the control character test below.
            const unsigned char c = static_cast<unsigned char>(m_text[m_at++]);
            if (c == '"') return true;
            if (c < 0x20) return false;
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (m_at >= m_text.size()) return false;
            const char e = m_text[m_at++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    uint32_t code = 0;
                    if (!Hex4(code)) return false;
                    if (code >= 0xD800 && code <= 0xDBFF) {
                        uint32_t low = 0;
                        if (!Take('\\') || !Take('u') || !Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                        // Each half carries 10 bits above 0x10000: D83D and DE00 give 0x10000 +
                        // 0xF400 + 0x200 = 0x1F600, which Utf8 writes as F0 9F 98 80.
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    } else if (code >= 0xDC00 && code <= 0xDFFF) {
                        return false;  // half a pair
                    }
                    Utf8(code, out);
                    break;
                }
                default: return false;
            }
        }
        return false;
    }
    // Shifts four digits into code, so the caller must start it at 0. "00e9" gives 0xE9; both
    // letter cases are taken.
    bool Hex4(uint32_t& code) {
        if (m_at + 4 > m_text.size()) return false;
        for (int i = 0; i < 4; ++i) {
            const char h = m_text[m_at++];
            code <<= 4;
            if (h >= '0' && h <= '9') code |= static_cast<uint32_t>(h - '0');
            else if (h >= 'a' && h <= 'f') code |= static_cast<uint32_t>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F') code |= static_cast<uint32_t>(h - 'A' + 10);
            else return false;
        }
        return true;
    }
    static void Utf8(uint32_t code, std::string& out) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    // Compares only the word's own length. In "truex" the x is left over, and the caller fails on
    // it.
    bool Word(std::string_view word) {
        if (m_text.substr(m_at, word.size()) != word) return false;
        m_at += word.size();
        return true;
    }
    // At least one digit is required, so "1." and "1e" are errors.
    bool Digits() {
        const std::size_t start = m_at;
        while (m_at < m_text.size() && Digit(m_text[m_at])) ++m_at;
        return m_at > start;
    }
    static bool Digit(char c) { return c >= '0' && c <= '9'; }
    bool Take(char c) {
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    void Space() {
        while (m_at < m_text.size() &&
               (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n' || m_text[m_at] == '\r')) {
            ++m_at;
        }
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

}  // namespace

// The pointer leads into this value's own list and holds only until that list changes or the value
// goes away.
const JsonValue* JsonValue::Find(std::string_view name) const {
    const JsonValue* found = nullptr;
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
        if (names[i] == name) found = &values[i];
    }
    return found;
}

bool ParseJson(std::string_view text, JsonValue& out) {
    // Clears what an earlier parse left, since the reader appends to the lists and texts it finds.
    out = JsonValue{};
    return Reader(text).Document(out);
}

std::string JsonQuote(std::string_view s) {
    static const char* kHex = "0123456789abcdef";
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace brimlet
