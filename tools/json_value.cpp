/*
 * Reads JSON text into a tree of JsonValue and formats strings and numbers for writing JSON.
 * ParseJson runs a recursive-descent Parser over the text: Value looks at the next character and
 * hands over to the function for that kind, and objects and lists call Value again for their
 * contents. The first error throws JsonSyntaxError with line and column, so no partial tree is
 * returned. JsonQuote and JsonNumber serve the other direction and don't depend on the parser.
 */
#include "tools/json_value.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kestrivox::tools {

JsonValue JsonValue::MakeBool(bool b) {
    JsonValue v;
    v.kind_ = Kind::Bool;
    v.bool_ = b;
    return v;
}

JsonValue JsonValue::MakeNumber(double n) {
    JsonValue v;
    v.kind_ = Kind::Number;
    v.number_ = n;
    return v;
}

JsonValue JsonValue::MakeString(std::string s) {
    JsonValue v;
    v.kind_ = Kind::String;
    v.string_ = std::move(s);
    return v;
}

JsonValue JsonValue::MakeArray(std::vector<JsonValue> items) {
    JsonValue v;
    v.kind_ = Kind::Array;
    v.items_ = std::move(items);
    return v;
}

JsonValue JsonValue::MakeObject(std::vector<std::pair<std::string, JsonValue>> members) {
    JsonValue v;
    v.kind_ = Kind::Object;
    v.members_ = std::move(members);
    return v;
}

// A linear search in member order. Of the Make functions only MakeObject fills members_, so a
// value made as another kind gives null, just like a missing key. The pointer leads into this
// value and is good only while that lives unchanged.
const JsonValue* JsonValue::Find(const std::string& key) const {
    for (const auto& [name, value] : members_)
        if (name == key) return &value;
    return nullptr;
}

// The phrases carry their article so that they fit into a sentence such as "expected a number".
const char* JsonValue::KindName(Kind kind) {
    switch (kind) {
        case Kind::Null: return "null";
        case Kind::Bool: return "true or false";
        case Kind::Number: return "a number";
        case Kind::String: return "a string";
        case Kind::Array: return "a list";
        case Kind::Object: return "an object";
    }
    return "?";
}

namespace {

// Bounds the recursion of Value, Object and Array, and with it the call stack. The message in
// Value spells out the 64, so change both together.
constexpr int MaxDepth = 64;

// Holds one position in the text that all functions share. Each reading function starts with pos_
// on its first character and leaves it just behind its last one; whitespace between tokens is
// skipped by the callers.
class Parser {
public:
    explicit Parser(const std::string& text) : text_(text) {}

    JsonValue Document() {
        SkipSpace();
        JsonValue v = Value(0);
        SkipSpace();
        if (pos_ != text_.size()) Fail("unexpected text after the end of the document");
        return v;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        std::size_t line = 1, column = 1;
        for (std::size_t i = 0; i < pos_ && i < text_.size(); ++i) {
            if (text_[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        throw JsonSyntaxError("line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what);
    }

    bool AtEnd() const { return pos_ >= text_.size(); }
    // The '\0' at the end lets callers compare characters without a bounds check. A NUL byte
    // within the text looks the same, which is why Value asks AtEnd as well.
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

    void SkipSpace() {
        while (!AtEnd() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
            ++pos_;
    }

    void Expect(char c) {
        if (Peek() != c) Fail(std::string("expected '") + c + "'");
        ++pos_;
    }

    void Word(const char* word) {
        std::size_t n = std::strlen(word);
        // compare stops at the end of the text, so a cut-off "tru" is simply unequal. Only the
        // word's own length is checked: in "truex" the word passes and the x fails in the caller.
        if (text_.compare(pos_, n, word) != 0) Fail("unknown word (strings need double quotes)");
        pos_ += n;
    }

    JsonValue Value(int depth) {
        // The document's own value has depth 0, so depth 64 still passes and 65 fails.
        if (depth > MaxDepth) Fail("nested more than 64 levels deep");
        switch (Peek()) {
            case '{': return Object(depth);
            case '[': return Array(depth);
            case '"': return JsonValue::MakeString(String());
            case 't': Word("true"); return JsonValue::MakeBool(true);
            case 'f': Word("false"); return JsonValue::MakeBool(false);
            case 'n': Word("null"); return JsonValue();
            // A NUL byte in the middle of the text falls through to "expected a value".
            case '\0':
                if (AtEnd()) Fail("unexpected end of the document");
                [[fallthrough]];
            default:
                if (Peek() == '-' || (Peek() >= '0' && Peek() <= '9')) return JsonValue::MakeNumber(Number());
                Fail("expected a value");
        }
    }

    JsonValue Object(int depth) {
        Expect('{');
        std::vector<std::pair<std::string, JsonValue>> members;
        SkipSpace();
        // The empty object is settled before the loop. Inside it a member name has to follow each
        // comma, so a trailing comma is an error.
        if (Peek() == '}') {
            ++pos_;
            return JsonValue::MakeObject(std::move(members));
        }
        for (;;) {
            SkipSpace();
            if (Peek() != '"') Fail("expected a member name in double quotes");
            std::size_t at = pos_;
            std::string key = String();
            for (const auto& m : members)
                if (m.first == key) {
                    pos_ = at;
                    Fail("the member \"" + key + "\" appears twice");
                }
            SkipSpace();
            Expect(':');
            SkipSpace();
            members.emplace_back(std::move(key), Value(depth + 1));
            SkipSpace();
            if (Peek() == ',') {
                ++pos_;
                continue;
            }
            if (Peek() == '}') {
                ++pos_;
                return JsonValue::MakeObject(std::move(members));
            }
            Fail("expected ',' or '}'");
        }
    }

    JsonValue Array(int depth) {
        Expect('[');
        std::vector<JsonValue> items;
        SkipSpace();
        // As in Object, the empty list is settled first and a comma must be followed by another
        // value.
        if (Peek() == ']') {
            ++pos_;
            return JsonValue::MakeArray(std::move(items));
        }
        for (;;) {
            SkipSpace();
            items.push_back(Value(depth + 1));
            SkipSpace();
            if (Peek() == ',') {
                ++pos_;
                continue;
            }
            if (Peek() == ']') {
                ++pos_;
                return JsonValue::MakeArray(std::move(items));
            }
            Fail("expected ',' or ']'");
        }
    }

    // Shifts in four bits per digit, so 00e9 gives 0xE9. On a bad digit, or at the end of the
    // text, pos_ still stands there for the message.
    unsigned Hex4() {
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            char c = Peek();
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= static_cast<unsigned>(c - 'A' + 10);
            else
                Fail("expected four hexadecimal digits after \\u");
            ++pos_;
        }
        return v;
    }

    // Writes one code point in one to four bytes: 0xE9 becomes C3 A9. It does not look for
    // surrogates; String joins or refuses them before calling.
    static void AppendUtf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    std::string String() {
        Expect('"');
        std::string out;
        for (;;) {
            if (AtEnd()) Fail("a string is not closed");
            char c = text_[pos_++];
            if (c == '"') return out;
            // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative
            // there and be taken for control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                --pos_;
                Fail("a control character inside a string (write it as an escape)");
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash at the very end makes e '\0', which lands in the default case; that case
            // steps back before it fails.
            char e = Peek();
            ++pos_;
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
                    unsigned cp = Hex4();
                    if (cp >= 0xD800 && cp < 0xDC00) {
                        if (Peek() != '\\') Fail("a lone surrogate in a \\u escape");
                        ++pos_;
                        if (Peek() != 'u') Fail("a lone surrogate in a \\u escape");
                        ++pos_;
                        unsigned low = Hex4();
                        if (low < 0xDC00 || low >= 0xE000) Fail("a lone surrogate in a \\u escape");
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    } else if (cp >= 0xDC00 && cp < 0xE000) {
                        Fail("a lone surrogate in a \\u escape");
                    }
                    AppendUtf8(out, cp);
                    break;
                }
                default: --pos_; Fail("an unknown escape in a string");
            }
        }
    }

    // Checks the form by hand because strtod alone would also take hexadecimal, inf and nan. After
    // a leading 0 no further digit is read, so 012 ends as 0 and the 1 fails in the caller.
    double Number() {
        const std::size_t start = pos_;
        if (Peek() == '-') ++pos_;
        if (Peek() == '0') {
            ++pos_;
        } else if (Peek() >= '1' && Peek() <= '9') {
            while (Peek() >= '0' && Peek() <= '9') ++pos_;
        } else {
            Fail("expected a digit");
        }
        if (Peek() == '.') {
            ++pos_;
            if (!(Peek() >= '0' && Peek() <= '9')) Fail("expected a digit after the decimal point");
            while (Peek() >= '0' && Peek() <= '9') ++pos_;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++pos_;
            if (Peek() == '+' || Peek() == '-') ++pos_;
            if (!(Peek() >= '0' && Peek() <= '9')) Fail("expected a digit in the exponent");
            while (Peek() >= '0' && Peek() <= '9') ++pos_;
        }
        // A copy of just the checked characters, so strtod can't read on into the text behind
        // them.
        std::string digits = text_.substr(start, pos_ - start);
        errno = 0;
        double v = std::strtod(digits.c_str(), nullptr);
        // 1e999 overflows to infinity and is refused, with pos_ set back to the start of the
        // number. A number too small for a double is finite, at or near 0, and passes.
        if (!std::isfinite(v)) {
            pos_ = start;
            Fail("the number " + digits + " is out of range");
        }
        return v;
    }

    // A reference, so the text has to outlive the parser.
    const std::string& text_;
    std::size_t pos_ = 0;
};

}  // namespace

// The parser lives only for this expression; the returned tree has its own copies of the strings
// and does not need the text afterwards.
JsonValue ParseJson(const std::string& text) { return Parser(text).Document(); }

// Escapes what JSON does not allow bare in a string. Bytes from 0x80 up are copied as they are, so
// UTF-8 text stays readable.
std::string JsonQuote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char esc[8];
                    std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                    out += esc;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

std::string JsonNumber(double v) {
    // JSON has no notation for infinity or NaN.
    if (!std::isfinite(v)) return "null";
    // The shortest form that reads back to the same double.
    char text[40];
    // 0.1 reads back from 15 digits and prints as 0.1, while the sum 0.1 + 0.2 needs all 17:
    // 0.30000000000000004. Seventeen digits are enough for any finite IEEE double, so the loop
    // ends with a text that reads back.
    for (int digits = 15; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, v);
        if (std::strtod(text, nullptr) == v) break;
    }
    return text;
}

}  // namespace kestrivox::tools
