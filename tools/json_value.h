// A small JSON reader for the tool's own files (scenes): values as a tree,
// errors with line and column, nothing beyond RFC 8259.
#ifndef KESTRIVOX_TOOLS_JSON_VALUE_H
#define KESTRIVOX_TOOLS_JSON_VALUE_H

#include <cstddef>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrivox::tools {

// Text that is not JSON: the message names the line and column.
struct JsonSyntaxError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class JsonValue {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };

    JsonValue() = default;
    static JsonValue MakeBool(bool b);
    static JsonValue MakeNumber(double n);
    static JsonValue MakeString(std::string s);
    static JsonValue MakeArray(std::vector<JsonValue> items);
    // Keys keep the order of the text; a repeated key is a syntax error.
    static JsonValue MakeObject(std::vector<std::pair<std::string, JsonValue>> members);

    Kind kind() const { return kind_; }
    bool IsNull() const { return kind_ == Kind::Null; }
    bool AsBool() const { return bool_; }
    double AsNumber() const { return number_; }
    const std::string& AsString() const { return string_; }
    const std::vector<JsonValue>& items() const { return items_; }
    const std::vector<std::pair<std::string, JsonValue>>& members() const { return members_; }
    // The member named `key`, or null when there is none (objects only).
    const JsonValue* Find(const std::string& key) const;

    static const char* KindName(Kind kind);

private:
    Kind kind_ = Kind::Null;
    bool bool_ = false;
    double number_ = 0.0;
    std::string string_;
    std::vector<JsonValue> items_;
    std::vector<std::pair<std::string, JsonValue>> members_;
};

// Parses one JSON text (surrounding white space allowed). Nesting deeper than
// 64 levels is refused, so no input can exhaust the stack.
JsonValue ParseJson(const std::string& text);

// `s` as a JSON string literal, quotes included.
std::string JsonQuote(const std::string& s);
// `v` as a JSON number that reads back to the same double ("null" for NaN and infinities).
std::string JsonNumber(double v);

}  // namespace kestrivox::tools

#endif  // KESTRIVOX_TOOLS_JSON_VALUE_H
