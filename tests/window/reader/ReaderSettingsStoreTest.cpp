// The reading program started on a settings store it cannot use as it is,
// run as an ordinary user (the administrator writes everywhere): a
// read-only store and a store in a read-only folder are read (the program
// started without a book opens the last book the store names), the user is
// told once that the settings cannot be kept and why, and the store stays
// as it was; a damaged store is set aside whole under another name, told
// once, and the new store keeps the settings of the run.
#include "ReaderProcess.h"
#include "ReaderTestUtil.h"
#include "RefusedFolder.h"
#include "TestEnv.h"
#include "WindowTest.h"

#include "foundation/u3Utils_settings.h"
#include "platform/ProgramKind.h"
#include "platform/Registry.h"

#include <QCryptographicHash>
#include <QDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace readerSettingsStoreTest {

enum class Store { ReadOnlyFile, ReadOnlyFolder, Damaged };

struct Case {
    const char* name;
    Store store;
};

// Reads or writes the store of the folder as the reading program would.
class ReaderConfigScope {
public:
    explicit ReaderConfigScope(const QString& config)
        : m_saved(qgetenv("TOME_CONFIG_DIR")), m_kind(platform::programKind())
    {
        qputenv("TOME_CONFIG_DIR", config.toLocal8Bit());
        SettingsStore::reset();
        platform::setProgramKind(platform::ProgramKind::Reading);
    }
    ~ReaderConfigScope()
    {
        qputenv("TOME_CONFIG_DIR", m_saved);
        SettingsStore::reset();
        platform::setProgramKind(m_kind);
    }

private:
    QByteArray m_saved;
    platform::ProgramKind m_kind;
};

QByteArray StoreDigest(const QString& path)
{
    return QCryptographicHash::hash(tometest::readFile(path), QCryptographicHash::Sha256);
}

QStringList StoreFolderEntries(const QString& dir)
{
    // The store's own files: its log, its journal, a store set aside.
    return QDir(dir).entryList({QStringLiteral("settings.db*")},
                               QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

class ReaderSettingsStoreTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        if (const QString why = readerprocess::WhyNotRunnable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        // As the administrator the program is run as an ordinary user,
        // whom the rights of files stop; as anyone else, as itself.
        if (::geteuid() == 0)
            if (const std::string why = refusedfolder::WhyNotHere(); !why.empty())
                GTEST_SKIP() << why;
        dir = tometest::newScratchSubdir("readerstore");
        refusedfolder::LetEveryoneThrough(dir);
        ::chmod(dir.toLocal8Bit().constData(), 0755);
        config = dir + "/config";
        QDir().mkpath(config);
        if (::geteuid() == 0)
            launcher = refusedfolder::OrdinaryUserLauncher(dir, {"TOME_CONFIG_DIR", "XDG_RUNTIME_DIR"});
    }
    void TearDown() override { ::chmod(config.toLocal8Bit().constData(), 0755); }

    QString dir, config, launcher;
};

TEST_P(ReaderSettingsStoreTest, AStoreThatCannotBeWrittenIsReadAndToldOnce)
{
    const Case c = GetParam();
    const QString store = config + "/settings.db";
    const QString book = dir + "/casa/libro.nxh";
    QDir().mkpath(dir + "/casa");
    readertest::TBookPlan plan;
    plan.pages = {"portada"};
    readertest::WriteBook(book, plan);
    const QByteArray junk = QByteArray(6000, '\x02');
    if (c.store == Store::Damaged) {
        tometest::writeFile(store, junk);
    } else {
        // The last book read.
        ReaderConfigScope scope(config);
        WriteOption("LastFile", book.toStdString());
    }
    const QByteArray before = StoreDigest(store);
    const QStringList entries = StoreFolderEntries(config);
    QString cause;
    switch (c.store) {
    case Store::ReadOnlyFile:
        ::chmod(store.toLocal8Bit().constData(), 0444);
        cause = "No se pueden guardar los ajustes del programa en " + store + ": el archivo es de solo lectura.";
        break;
    case Store::ReadOnlyFolder:
        ::chmod(config.toLocal8Bit().constData(), 0555);
        cause = "No se pueden guardar los ajustes del programa en " + store + ": la carpeta " + config
                + " es de solo lectura.";
        break;
    case Store::Damaged:
        cause = QString::fromUtf8("Los ajustes del programa en %1 estaban dañados: se apartaron como %1.dañado y el "
                                  "programa empieza con ajustes nuevos.")
                    .arg(store);
        break;
    }

    // Started without a book where the store names one; with the book
    // where the store is damaged.
    QStringList args;
    if (!launcher.isEmpty())
        args << (qEnvironmentVariableIsEmpty("TOME_TEST_READER") ? readerprocess::ProgramPath()
                                                                 : qEnvironmentVariable("TOME_TEST_READER"));
    if (c.store == Store::Damaged)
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
    ::chmod(config.toLocal8Bit().constData(), 0755);
    ::chmod(store.toLocal8Bit().constData(), 0600);
    if (c.store == Store::Damaged) {
        EXPECT_EQ(tometest::readFile(store + QString::fromUtf8(".dañado")), junk) << "the damaged store is not kept whole";
        ReaderConfigScope scope(config);
        // The look the run chose.
        EXPECT_EQ(ReadOption("skin"), "0") << "the new store kept no setting of the run";
    } else {
        EXPECT_EQ(StoreDigest(store), before) << "the store was written";
        EXPECT_EQ(StoreFolderEntries(config), entries) << "the store made files beside it";
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, ReaderSettingsStoreTest,
                         ::testing::Values(Case{"ReadOnlyFile", Store::ReadOnlyFile},
                                           Case{"ReadOnlyFolder", Store::ReadOnlyFolder},
                                           Case{"Damaged", Store::Damaged}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace readerSettingsStoreTest
