// The authoring program started on a settings store it cannot use as it
// is, run as an ordinary user (the administrator writes everywhere): a
// read-only store and a store in a read-only folder are read (the user who
// has seen the presentation does not see it again), the user is told once
// that the settings cannot be kept and why, and the store stays as it was;
// a damaged store is set aside whole under another name, told once, and
// the new store keeps the settings of the run (the presentation seen).
#include "AuthoringFixture.h"
#include "ScribeProcess.h"
#include "SettingsStores.h"
#include "TestEnv.h"
#include "WindowTest.h"

#include "foundation/u3Utils_settings.h"
#include "platform/ProgramKind.h"

#include <QDir>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace scribeSettingsStoreTest {

#ifdef TOMESCRIBE_PATH

using scribeprocess::TScribe;
using settingsstores::ConfigScope;

class ScribeSettingsStoreTest : public settingsstores::StoreCaseTest {
protected:
    void SetUp() override
    {
        Prepare(QStringLiteral("scribestore"), {"TOME_CONFIG_DIR", "TMPDIR"});
        if (IsSkipped())
            return;
        temp = dir + "/tmp";
        QDir().mkpath(temp);
    }

    QString temp;
};

TEST_P(ScribeSettingsStoreTest, AStoreThatCannotBeWrittenIsReadAndToldOnce)
{
    settingsstores::CaseStore store(GetParam(), config, QByteArray("SQLite format 3") + QByteArray(6000, '\x01'));
    if (!store.Damaged()) {
        // A user who has seen the presentation.
        ConfigScope scope(config, platform::ProgramKind::Authoring);
        WriteOption("demoShown", "1");
    }
    const QString cause = store.MakeUnusable();
    const std::string book = authtest::WriteBook(dir + "/casa/libro.nxh", {"portada"});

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
    store.GiveBack();
    store.ExpectKept();
    if (store.Damaged()) {
        ConfigScope scope(config, platform::ProgramKind::Authoring);
        EXPECT_EQ(ReadOption("demoShown"), "1") << "the new store kept no setting of the run";
    } else {
        EXPECT_FALSE(welcomed) << "the store was not read: the presentation showed again";
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, ScribeSettingsStoreTest, settingsstores::Cases(), settingsstores::CaseName);

#endif

} // namespace scribeSettingsStoreTest
