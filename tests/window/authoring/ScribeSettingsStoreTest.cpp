// The authoring program started on a settings store it cannot use as it
// is, run as an ordinary user (the administrator writes everywhere): a
// read-only store and a store in a read-only folder are read (the user who
// has seen the presentation does not see it again), the user is told once
// that the settings cannot be kept and why, and the store stays as it was;
// a damaged store is set aside whole under another name, told once, and
// the new store keeps the settings of the run (the presentation seen).
#include "AuthoringFixture.h"
#include "RefusedFolder.h"
#include "ScribeProcess.h"
#include "TestEnv.h"
#include "WindowTest.h"

#include "foundation/u3Utils_settings.h"
#include "platform/Registry.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace scribeSettingsStoreTest {

#ifdef TOMESCRIBE_PATH

using scribeprocess::TScribe;

enum class Store { ReadOnlyFile, ReadOnlyFolder, Damaged };

struct Case {
    const char* name;
    Store store;
};

// Reads or writes the store of the folder as the program would.
class ConfigScope {
public:
    explicit ConfigScope(const QString& config) : m_saved(qgetenv("TOME_CONFIG_DIR"))
    {
        qputenv("TOME_CONFIG_DIR", config.toLocal8Bit());
        SettingsStore::reset();
    }
    ~ConfigScope()
    {
        qputenv("TOME_CONFIG_DIR", m_saved);
        SettingsStore::reset();
    }

private:
    QByteArray m_saved;
};

QByteArray DigestOf(const QString& path)
{
    return QCryptographicHash::hash(tometest::readFile(path), QCryptographicHash::Sha256);
}

QStringList EntriesOf(const QString& dir)
{
    // The store's own files: its log, its journal, a store set aside.
    return QDir(dir).entryList({QStringLiteral("settings.db*")},
                               QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

class ScribeSettingsStoreTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        // As the administrator the program is run as an ordinary user,
        // whom the rights of files stop; as anyone else, as itself.
        if (::geteuid() == 0)
            if (const std::string why = refusedfolder::WhyNotHere(); !why.empty())
                GTEST_SKIP() << why;
        dir = tometest::newScratchSubdir("scribestore");
        refusedfolder::LetEveryoneThrough(dir);
        ::chmod(dir.toLocal8Bit().constData(), 0755);
        config = dir + "/config";
        temp = dir + "/tmp";
        QDir().mkpath(config);
        QDir().mkpath(temp);
        if (::geteuid() == 0)
            launcher = refusedfolder::OrdinaryUserLauncher(dir, {"TOME_CONFIG_DIR", "TMPDIR"});
    }
    void TearDown() override
    {
        // The folders are the test's own again, to be cleared.
        ::chmod(config.toLocal8Bit().constData(), 0755);
    }

    QString dir, config, temp, launcher;
};

TEST_P(ScribeSettingsStoreTest, AStoreThatCannotBeWrittenIsReadAndToldOnce)
{
    const Case c = GetParam();
    const QString store = config + "/settings.db";
    const QByteArray junk = QByteArray("SQLite format 3") + QByteArray(6000, '\x01');
    if (c.store == Store::Damaged) {
        tometest::writeFile(store, junk);
    } else {
        // A user who has seen the presentation.
        ConfigScope scope(config);
        WriteOption("demoShown", "1");
    }
    const QByteArray before = DigestOf(store);
    const QStringList entries = EntriesOf(config);
    const std::string book = authtest::WriteBook(dir + "/casa/libro.nxh", {"portada"});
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

    bool welcomed = false;
    {
        TScribe scribe({QString::fromStdString(book)}, config, temp, launcher);
        // The boxes answered as they come, the presentation noted, until
        // the main window has stood alone for a while.
        QElapsedTimer alone;
        const bool started = tometest::waitUntil([&] {
            if (!scribe.Running())
                return true;
            const QString main = scribe.MainWindow();
            bool others = false;
            for (const QString& w : scribe.Windows()) {
                if (w == main)
                    continue;
                others = true;
                const bool welcome = tometest::windowTitle(w) == QLatin1String("Welcome");
                welcomed = welcomed || welcome;
                tometest::keysTo(w, {welcome ? QStringLiteral("Escape") : QStringLiteral("Return")});
                tometest::waitUntil([&] { return !scribe.Windows().contains(w); }, 10000);
            }
            if (others || main.isEmpty()) {
                alone.invalidate();
                return false;
            }
            if (!alone.isValid())
                alone.start();
            return alone.elapsed() > 3000;
        }, 90000);
        const QString said = scribe.Said();
        ASSERT_TRUE(started && scribe.Running()) << scribe.HowItEnded().toStdString() << "\n" << said.toStdString();
        const QString main = scribe.MainWindow();
        ASSERT_FALSE(main.isEmpty()) << said.toStdString();
        EXPECT_EQ(said.count(cause), 1) << "not told once: " << said.toStdString();
        // Told once a run: nothing more while it goes on.
        tometest::waitUntil([] { return false; }, 2000);
        EXPECT_EQ(scribe.Said().count(cause), 1) << "told again: " << scribe.Said().toStdString();
    }
    ::chmod(config.toLocal8Bit().constData(), 0755);
    ::chmod(store.toLocal8Bit().constData(), 0600);
    if (c.store == Store::Damaged) {
        EXPECT_EQ(tometest::readFile(store + QString::fromUtf8(".dañado")), junk) << "the damaged store is not kept whole";
        ConfigScope scope(config);
        EXPECT_EQ(ReadOption("demoShown"), "1") << "the new store kept no setting of the run";
    } else {
        EXPECT_FALSE(welcomed) << "the store was not read: the presentation showed again";
        EXPECT_EQ(DigestOf(store), before) << "the store was written";
        EXPECT_EQ(EntriesOf(config), entries) << "the store made files beside it";
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, ScribeSettingsStoreTest,
                         ::testing::Values(Case{"ReadOnlyFile", Store::ReadOnlyFile},
                                           Case{"ReadOnlyFolder", Store::ReadOnlyFolder},
                                           Case{"Damaged", Store::Damaged}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

#endif

} // namespace scribeSettingsStoreTest
