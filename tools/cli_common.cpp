#include "tools/cli_common.h"

#include <strings.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kestrivox::tools {

void Warn(const std::string& text) { std::fprintf(stderr, "kestrivox: warning: %s\n", text.c_str()); }

void PrintError(const std::string& text) { std::fprintf(stderr, "kestrivox: error: %s\n", text.c_str()); }

std::optional<int64_t> ParseInteger(const std::string& text) {
    if (text.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0') return std::nullopt;
    return static_cast<int64_t>(value);
}

std::optional<double> ParseFinite(const std::string& text) {
    // strtod also reads hexadecimal ("0x10" = 16), which no user of a metre or a degree means.
    if (text.empty() || text.find_first_of("xX") != std::string::npos) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (errno == ERANGE && std::fabs(value) > 1.0) return std::nullopt;  // overflow; underflow to 0 is fine
    if (end == text.c_str() || *end != '\0' || !std::isfinite(value)) return std::nullopt;
    return value;
}

ParsedArgs::ParsedArgs(const std::string& command, const std::vector<std::string>& args,
                       const std::vector<OptionSpec>& specs)
    : command_(command) {
    auto find = [&](const std::string& name) -> const OptionSpec* {
        for (const OptionSpec& spec : specs)
            if (name == spec.name || (spec.shortName != nullptr && name == spec.shortName)) return &spec;
        return nullptr;
    };
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            positionals_.push_back(arg);  // "-" alone is a name too
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = arg;
        std::optional<std::string> inlineValue;
        if (std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }
        const OptionSpec* spec = find(name);
        if (spec == nullptr) throw UsageError("unknown option '" + name + "' for '" + command_ + "'");
        if (spec->valueName == nullptr) {
            if (inlineValue) throw UsageError("option '" + std::string(spec->name) + "' takes no value");
            values_[spec->name] = "";
            continue;
        }
        if (inlineValue) {
            values_[spec->name] = *inlineValue;
        } else if (i + 1 < args.size()) {
            values_[spec->name] = args[++i];
        } else {
            throw UsageError("option '" + std::string(spec->name) + "' needs a value (" + spec->valueName + ")");
        }
    }
}

std::optional<std::string> ParsedArgs::Value(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::optional<int32_t> ParsedArgs::Int(const std::string& name, int64_t lowest, int64_t highest,
                                       const char* range) const {
    std::optional<std::string> text = Value(name);
    if (!text) return std::nullopt;
    std::optional<int64_t> value = ParseInteger(*text);
    if (!value) throw UsageError("option '" + name + "' needs a whole number, not '" + *text + "'");
    if (*value < lowest || *value > highest)
        throw UsageError("option '" + name + "' must be " +
                         (range != nullptr ? std::string(range)
                                           : "between " + std::to_string(lowest) + " and " + std::to_string(highest)) +
                         ", not " + *text);
    return static_cast<int32_t>(*value);
}

std::optional<double> ParsedArgs::Double(const std::string& name) const {
    std::optional<std::string> text = Value(name);
    if (!text) return std::nullopt;
    std::optional<double> value = ParseFinite(*text);
    if (!value) throw UsageError("option '" + name + "' needs a finite number, not '" + *text + "'");
    return value;
}

std::optional<std::size_t> ParsedArgs::Choice(const std::string& name, const std::vector<std::string>& choices) const {
    std::optional<std::string> text = Value(name);
    if (!text) return std::nullopt;
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (strcasecmp(text->c_str(), choices[i].c_str()) == 0) return i;
    std::string list;
    for (const std::string& c : choices) list += (list.empty() ? "" : "|") + c;
    throw UsageError("option '" + name + "' must be one of " + list + ", not '" + *text + "'");
}

}  // namespace kestrivox::tools
