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
    std::string output;  ///< standard output; standard error is discarded
    /// The text after the last ", " of every output line: the MD5 column of `decode --framemd5`.
    std::vector<std::string> lastColumns() const;
};

/// Runs `tarn-codecs ARGUMENTS` through the shell (Qt offscreen). Arguments are passed as written, so
/// callers quote paths.
ToolRun runCodecsTool(const std::string& arguments);

}  // namespace tarn::test
