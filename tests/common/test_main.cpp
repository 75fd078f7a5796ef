#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

#include "common/test_support.h"

namespace {

// A passing run leaves no scratch files behind; a failing one keeps them to look at.
class ScratchCleanup : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (::testing::UnitTest::GetInstance()->Passed())
            QDir(QString::fromStdString(tarn::test::processScratchRoot())).removeRecursively();
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ScratchCleanup);
    return RUN_ALL_TESTS();
}
