#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tarntool {

using Arguments = std::vector<std::string>;
/// A sub-command: gets the arguments after its name, returns the process exit code.
using CommandFunction = std::function<int(const Arguments&)>;

struct Command {
    std::string name;
    std::string usage;
    CommandFunction run;
};

/// Registers a sub-command; used through a static CommandRegistration in each command's file.
struct CommandRegistration {
    CommandRegistration(std::string name, std::string usage, CommandFunction run);
};

const std::vector<Command>& commands();

}  // namespace tarntool
