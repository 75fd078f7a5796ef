#pragma once

// Sub-commands and demo steps of the tarn-codecs tool.
//
// Adding a sub-command: in a new tools/tarn-codecs/<name>_command.cpp, define a static
//     static tarntool::CommandRegistration registration("name", "name ARGS  what it does", run);
// main.cpp finds it; no other file changes.
//
// Adding a demo step (shown by `tarn-codecs demo --samples DIR --out DIR`, which scripts/demo.sh runs):
// in a new tools/tarn-codecs/demo_<name>.cpp, define a static
//     static tarntool::DemoStepRegistration step(order, "Title", run);
// where run(const DemoContext&) prints what the step shows to standard output and returns false when
// the step failed (the demo then exits non-zero after running the remaining steps). Steps run in
// ascending `order` (ties in registration order). Orders in use: 100 decoder information, 200 FFmpeg
// decoding of every sample kind. Leave gaps; pick a free hundred for a new subsystem.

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

/// What every demo step gets: the sample media folder (tests/data) and a folder for its output files.
struct DemoContext {
    std::string samplesDir;
    std::string outDir;
};
using DemoStepFunction = std::function<bool(const DemoContext&)>;

struct DemoStep {
    int order;
    std::string title;
    DemoStepFunction run;
};

/// Registers a demo step; used through a static DemoStepRegistration in each step's file.
struct DemoStepRegistration {
    DemoStepRegistration(int order, std::string title, DemoStepFunction run);
};

/// Every registered step, sorted by order.
std::vector<DemoStep> demoSteps();

}  // namespace tarntool
