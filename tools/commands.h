// The kestrivox commands. Each lives in its own file (command_<name>.cpp) and
// is listed in the table in main.cpp; a new command adds one entry there.
#ifndef KESTRIVOX_TOOLS_COMMANDS_H
#define KESTRIVOX_TOOLS_COMMANDS_H

#include <string>
#include <vector>

namespace kestrivox::tools {

// A command receives the arguments after its name and returns the exit code.
// It may throw UsageError (exit 2) or RuntimeError (exit 1).
using CommandFn = int (*)(const std::vector<std::string>& args);

struct Command {
    const char* name;
    const char* summary;  // one line for `kestrivox --help`
    CommandFn run;
};

int RunProcess(const std::vector<std::string>& args);
int RunDemo(const std::vector<std::string>& args);
int RunInfo(const std::vector<std::string>& args);
int RunScene(const std::vector<std::string>& args);
int RunBatch(const std::vector<std::string>& args);
int RunValidate(const std::vector<std::string>& args);  // tools/validate/command_validate.cpp

}  // namespace kestrivox::tools

#endif  // KESTRIVOX_TOOLS_COMMANDS_H
