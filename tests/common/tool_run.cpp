/*
 * Runs the built tarn-codecs tool through the shell and collects its exit status, standard output
 * and standard error. runCodecsTool reads standard output from a popen pipe and redirects standard
 * error to a temporary file from mkstemp, which it reads back and deletes once the process has
 * ended. lastColumns then splits the captured output line by line.
 */
#include "common/tool_run.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <sstream>
#include <sys/stat.h>

namespace tarn::test {

std::string codecsToolPath()
{
    return std::string(TARN_TEST_BINARY_DIR) + "/../tools/tarn-codecs";
}

bool codecsToolBuilt()
{
    struct stat info {};
    return stat(codecsToolPath().c_str(), &info) == 0;
}

std::vector<std::string> ToolRun::lastColumns() const
{
    std::vector<std::string> columns;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // Takes the last ", " on each line, so "0, 61, 31, abc" gives abc; lines without one are
        // skipped.
        const size_t comma = line.rfind(", ");
        if (comma != std::string::npos)
            columns.push_back(line.substr(comma + 2));
    }
    return columns;
}

ToolRun runCodecsTool(const std::string& arguments, const std::string& environment)
{
    ToolRun result;
    char errorsPath[] = "/tmp/tarn-codecs-stderr-XXXXXX";
    const int errorsFile = mkstemp(errorsPath);
    if (errorsFile < 0)
        return result;
    // Only the name is needed here; the shell reopens the file through the 2> redirection.
    close(errorsFile);
    const std::string command = environment + " env QT_QPA_PLATFORM=offscreen '" + codecsToolPath() + "' " +
                                arguments + " 2>'" + errorsPath + "'";
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[4096];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0)
            result.output.append(chunk, n);
        result.status = pclose(pipe);
    }
    std::ifstream errors(errorsPath, std::ios::binary);
    result.errors.assign(std::istreambuf_iterator<char>(errors), std::istreambuf_iterator<char>());
    std::remove(errorsPath);
    return result;
}

}  // namespace tarn::test
