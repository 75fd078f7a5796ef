#pragma once

// Running the command-line tool from tests.

#include <string>
#include <vector>

namespace tarn::test {

/// Path of the tarn-codecs tool in the build tree.
std::string codecsToolPath();
/// Whether the tool was built (tests that need it skip otherwise).
bool codecsToolBuilt();

struct ToolRun {
    int status = -1;     ///< as pclose reports it (decode with WIFEXITED/WEXITSTATUS)
    std::string output;  ///< standard output
    std::string errors;  ///< standard error
    /// The text after the last ", " of every output line: the MD5 column of `decode --framemd5`.
    std::vector<std::string> lastColumns() const;
};

/// Runs `tarn-codecs ARGUMENTS` through the shell (Qt offscreen). Arguments are passed as written, so
/// callers quote paths; `environment` (e.g. "env -u XDG_RUNTIME_DIR") goes in front of the command.
ToolRun runCodecsTool(const std::string& arguments, const std::string& environment = std::string());

}  // namespace tarn::test
