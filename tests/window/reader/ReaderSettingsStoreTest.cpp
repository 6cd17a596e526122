// The reading program started on a settings store it cannot use as it is,
// run as an ordinary user (the administrator writes everywhere): a
// read-only store and a store in a read-only folder are read (the program
// started without a book opens the last book the store names), the user is
// told once that the settings cannot be kept and why, and the store stays
// as it was; a damaged store is set aside whole under another name, told
// once, and the new store keeps the settings of the run.
#include "ReaderProcess.h"
#include "ReaderTestUtil.h"
#include "SettingsStores.h"
#include "TestEnv.h"
#include "WindowTest.h"

#include "foundation/u3Utils_settings.h"
#include "platform/ProgramKind.h"

#include <QDir>

#include <gtest/gtest.h>

namespace readerSettingsStoreTest {

using settingsstores::ConfigScope;

class ReaderSettingsStoreTest : public settingsstores::StoreCaseTest {
protected:
    void SetUp() override
    {
        if (const QString why = readerprocess::WhyNotRunnable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        Prepare(QStringLiteral("readerstore"), {"TOME_CONFIG_DIR", "XDG_RUNTIME_DIR"});
    }
};

TEST_P(ReaderSettingsStoreTest, AStoreThatCannotBeWrittenIsReadAndToldOnce)
{
    const QString book = dir + "/casa/libro.nxh";
    QDir().mkpath(dir + "/casa");
    readertest::TBookPlan plan;
    plan.pages = {"portada"};
    readertest::WriteBook(book, plan);
    settingsstores::CaseStore store(GetParam(), config, QByteArray(6000, '\x02'));
    if (!store.Damaged()) {
        // The last book read.
        ConfigScope scope(config, platform::ProgramKind::Reading);
        WriteOption("LastFile", book.toStdString());
    }
    const QString cause = store.MakeUnusable();

    // Started without a book where the store names one; with the book
    // where the store is damaged.
    QStringList args;
    if (!launcher.isEmpty())
        args << (qEnvironmentVariableIsEmpty("TOME_TEST_READER") ? readerprocess::ProgramPath()
                                                                 : qEnvironmentVariable("TOME_TEST_READER"));
    if (store.Damaged())
        args << book;
    {
        readerprocess::TReaderProcess reader(args, dir, launcher, config);
        // The box that tells it, answered; then the book in the window.
        const QString box = reader.WaitForWindow(QStringLiteral("tomeviewer"), 60000);
        ASSERT_FALSE(box.isEmpty()) << "nothing was told; windows: " << reader.WindowTitles().join(", ").toStdString()
                                    << "\n" << reader.HowItEnded().toStdString() << reader.Errors().toStdString();
        reader.Press(box, QStringLiteral("Return"));
        const QString main = reader.WaitForWindow(QStringLiteral("libro\\.nxh - Tomescribe"), 60000);
        EXPECT_FALSE(main.isEmpty()) << "the book was not opened: the store was not read; windows: "
                                     << reader.WindowTitles().join(", ").toStdString() << "\n"
                                     << reader.Errors().toStdString();
        tometest::waitUntil([&] { return !reader.Running(); }, 2000);
        EXPECT_EQ(reader.Errors().count(cause), 1) << "not told once: " << reader.Errors().toStdString();
        EXPECT_TRUE(reader.Running()) << reader.HowItEnded().toStdString();
    }
    store.GiveBack();
    store.ExpectKept();
    if (store.Damaged()) {
        ConfigScope scope(config, platform::ProgramKind::Reading);
        // The look the run chose.
        EXPECT_EQ(ReadOption("skin"), "0") << "the new store kept no setting of the run";
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, ReaderSettingsStoreTest, settingsstores::Cases(), settingsstores::CaseName);

} // namespace readerSettingsStoreTest
