// The board service's answers are small JSON objects; this reads them without
// a general JSON library, which would weigh more in the browser's download
// than everything else the board needs. It takes any JSON text (RFC 8259)
// within its limits: nesting 16 deep, integers that fit 64 bits (a number
// with a fraction or exponent is kept as not-an-integer), strings with every
// escape, surrogate pairs joined into UTF-8. Anything else is no value at all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brimlet {

struct JsonValue {
    enum class Type { Null, Bool, Integer, Number, String, Array, Object };
    Type type = Type::Null;
    bool boolean = false;
    int64_t integer = 0;  // Type::Integer
    std::string text;     // Type::String
    std::vector<JsonValue> items;                            // Type::Array
    // Type::Object, in the text's order: names[i] names values[i]. (Two lists,
    // as a list of pairs of a type still being declared is not allowed.)
    std::vector<std::string> names;
    std::vector<JsonValue> values;

    // The field's value, or nullptr (also when this is not an object). The
    // last of repeated names wins, as most readers do.
    const JsonValue* Find(std::string_view name) const;
    bool IsInteger() const { return type == Type::Integer; }
    bool IsString() const { return type == Type::String; }
};

inline constexpr int kMaxJsonDepth = 16;

// False when `text` is not one JSON value (surrounding white space allowed).
bool ParseJson(std::string_view text, JsonValue& out);

// `s` as a JSON string, quotes included.
std::string JsonQuote(std::string_view s);

}  // namespace brimlet
