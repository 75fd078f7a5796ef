#include "common/test_support.h"

#include <QCryptographicHash>
#include <QDir>

#include <fstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>
#include <iterator>

namespace tarn::test {

std::string dataPath(const std::string& name)
{
    return std::string(TARN_TEST_DATA_DIR) + "/" + name;
}

std::string processScratchRoot()
{
    return std::string(TARN_TEST_BINARY_DIR) + "/scratch/process-" + std::to_string(::getpid());
}

std::string scratchDir(const std::string& name)
{
    // One folder per process and test: ctest runs tests (and whole binaries, like the scalar re-run of
    // the frame operations) in parallel, and no test may empty another's folder.
    std::string test = "outside-tests";
    if (const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info())
        test = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : test) {
        if (c == '/')
            c = '_';
    }
    const std::string path = processScratchRoot() + "/" + test + "/" + name;
    QDir(QString::fromStdString(path)).removeRecursively();
    QDir().mkpath(QString::fromStdString(path));
    return path;
}

std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string md5Hex(const void* data, size_t size)
{
    return QCryptographicHash::hash(QByteArray::fromRawData(static_cast<const char*>(data), static_cast<int>(size)),
                                    QCryptographicHash::Md5)
        .toHex()
        .toStdString();
}

}  // namespace tarn::test
