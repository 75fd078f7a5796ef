#include "common/test_support.h"

#include <QCryptographicHash>
#include <QDir>

#include <fstream>
#include <iterator>

namespace tarn::test {

std::string dataPath(const std::string& name)
{
    return std::string(TARN_TEST_DATA_DIR) + "/" + name;
}

std::string scratchDir(const std::string& name)
{
    const std::string path = std::string(TARN_TEST_BINARY_DIR) + "/scratch/" + name;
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
