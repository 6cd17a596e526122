// Shared entry of every test executable: Qt runs offscreen and the
// settings store lives in a folder private to this process.
#include "TestEnv.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const QByteArray config = (tometest::scratchDir() + "/config").toUtf8();
    setenv("TOME_CONFIG_DIR", config.constData(), 1);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
