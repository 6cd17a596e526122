// Shared entry of every test executable: Qt runs offscreen, the settings
// store lives in a folder private to this process, and TOME_TEST_DATA names
// the test data folder of the sources unless the caller names another.
#include "TestEnv.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TOME_TEST_DATA", TOME_TEST_DATA_DIR, 0);
    const QByteArray config = (tometest::scratchDir() + "/config").toUtf8();
    setenv("TOME_CONFIG_DIR", config.constData(), 1);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
