// What every kestrivox command shares: the two kinds of failure and their exit
// codes, warnings on stderr, and a small option parser with checked numbers.
#ifndef KESTRIVOX_TOOLS_CLI_COMMON_H
#define KESTRIVOX_TOOLS_CLI_COMMON_H

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrivox::tools {

inline constexpr int ExitOk = 0;
inline constexpr int ExitFailure = 1;  // processing or runtime error
inline constexpr int ExitUsage = 2;    // the command line itself is wrong

// The command line is wrong: exit 2, with a pointer to --help.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Something failed while running: exit 1.
struct RuntimeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "kestrivox: warning: <text>" on stderr.
void Warn(const std::string& text);
// "kestrivox: error: <text>" on stderr.
void PrintError(const std::string& text);

struct OptionSpec {
    const char* name;       // "--mics"
    const char* shortName;  // "-q" or null
    const char* valueName;  // "N" for an option with a value, null for a flag
};

// Parsed command line of one command: options by long name, then the rest.
class ParsedArgs {
public:
    // Accepts "--name value", "--name=value", short flags, and "--" to end the
    // options. Throws UsageError for an unknown option or a missing value.
    ParsedArgs(const std::string& command, const std::vector<std::string>& args, const std::vector<OptionSpec>& specs);

    bool Has(const std::string& name) const { return values_.count(name) != 0; }
    std::optional<std::string> Value(const std::string& name) const;
    const std::vector<std::string>& positionals() const { return positionals_; }

    // Checked conversions of an option's value; nothing when the option is absent.
    // A value outside lowest..highest is refused naming `range` ("a count of
    // microphones, 1 to 500"), or lowest and highest when it is null.
    std::optional<int32_t> Int(const std::string& name, int64_t lowest, int64_t highest,
                               const char* range = nullptr) const;
    std::optional<double> Double(const std::string& name) const;  // finite numbers only
    // One of `choices` (compared without case); returns the index.
    std::optional<std::size_t> Choice(const std::string& name, const std::vector<std::string>& choices) const;

private:
    std::string command_;
    std::map<std::string, std::string> values_;
    std::vector<std::string> positionals_;
};

// Whole-string number parsing; nothing for text that is not a number in range.
// Both read decimal only: "0x10" is not 16.
std::optional<int64_t> ParseInteger(const std::string& text);
std::optional<double> ParseFinite(const std::string& text);

}  // namespace kestrivox::tools

#endif  // KESTRIVOX_TOOLS_CLI_COMMON_H
