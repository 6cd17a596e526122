#pragma once
// A program started on a settings store it cannot use as it is, run as an
// ordinary user (the administrator writes everywhere): a read-only store,
// a store in a read-only folder, a damaged store. The folder the program
// keeps its settings in, the store made as each case asks with the cause
// the user must be told, and what the store was before the program ran,
// to find it as it was afterwards.
#include "RefusedFolder.h"
#include "TestEnv.h"

#include "platform/ProgramKind.h"
#include "platform/Registry.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace settingsstores {

enum class Store { ReadOnlyFile, ReadOnlyFolder, Damaged };

struct Case {
    const char* name;
    Store store;
};

// Every case, for INSTANTIATE_TEST_SUITE_P with CaseName.
inline auto Cases()
{
    return ::testing::Values(Case{"ReadOnlyFile", Store::ReadOnlyFile}, Case{"ReadOnlyFolder", Store::ReadOnlyFolder},
                             Case{"Damaged", Store::Damaged});
}

inline std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

// Reads or writes the store of the folder as the program of the kind would.
class ConfigScope {
public:
    ConfigScope(const QString& config, platform::ProgramKind kind) : m_kind(platform::programKind())
    {
        m_env.set("TOME_CONFIG_DIR", config);
        SettingsStore::reset();
        platform::setProgramKind(kind);
    }
    ~ConfigScope()
    {
        SettingsStore::reset();
        platform::setProgramKind(m_kind);
    }
    ConfigScope(const ConfigScope&) = delete;
    ConfigScope& operator=(const ConfigScope&) = delete;

private:
    tometest::ScopedEnv m_env;
    platform::ProgramKind m_kind;
};

inline QByteArray Digest(const QString& path)
{
    return QCryptographicHash::hash(tometest::readFile(path), QCryptographicHash::Sha256);
}

// The store's own files: its log, its journal, a store set aside.
inline QStringList Entries(const QString& dir)
{
    return QDir(dir).entryList({QStringLiteral("settings.db*")},
                               QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The store of the folder as the case makes it: a damaged one is written
// here; the test writes a setting into any other before MakeUnusable.
class CaseStore {
public:
    CaseStore(const Case& c, const QString& config, const QByteArray& junk)
        : m_kind(c.store), m_config(config), m_path(config + "/settings.db"), m_junk(junk)
    {
        if (Damaged())
            tometest::writeFile(m_path, m_junk);
    }

    bool Damaged() const { return m_kind == Store::Damaged; }
    const QString& Path() const { return m_path; }

    // Notes what the store is and takes away the rights the case takes;
    // returns what the user must be told, once.
    QString MakeUnusable()
    {
        m_before = Digest(m_path);
        m_entries = Entries(m_config);
        switch (m_kind) {
        case Store::ReadOnlyFile:
            ::chmod(m_path.toLocal8Bit().constData(), 0444);
            return "No se pueden guardar los ajustes del programa en " + m_path + ": el archivo es de solo lectura.";
        case Store::ReadOnlyFolder:
            ::chmod(m_config.toLocal8Bit().constData(), 0555);
            return "No se pueden guardar los ajustes del programa en " + m_path + ": la carpeta " + m_config
                   + " es de solo lectura.";
        case Store::Damaged:
            break;
        }
        return QString::fromUtf8("Los ajustes del programa en %1 estaban dañados: se apartaron como %1.dañado y el "
                                 "programa empieza con ajustes nuevos.")
            .arg(m_path);
    }

    // The folder and the store are the test's own again, to be read.
    void GiveBack() const
    {
        ::chmod(m_config.toLocal8Bit().constData(), 0755);
        ::chmod(m_path.toLocal8Bit().constData(), 0600);
    }

    // After the run: a damaged store set aside whole; any other as it was,
    // with no files made beside it.
    void ExpectKept() const
    {
        if (Damaged()) {
            EXPECT_EQ(tometest::readFile(m_path + QString::fromUtf8(".dañado")), m_junk)
                << "the damaged store is not kept whole";
        } else {
            EXPECT_EQ(Digest(m_path), m_before) << "the store was written";
            EXPECT_EQ(Entries(m_config), m_entries) << "the store made files beside it";
        }
    }

private:
    Store m_kind;
    QString m_config;
    QString m_path;
    QByteArray m_junk;
    QByteArray m_before;
    QStringList m_entries;
};

// The test's folder, open to every user, with the folder "config" the
// program keeps its settings in; as the administrator, the launcher that
// runs the program as an ordinary user, who owns the folders the named
// environment variables point at.
class StoreCaseTest : public ::testing::TestWithParam<Case> {
protected:
    // Skips where the program cannot be run as an ordinary user; the
    // caller returns when IsSkipped().
    void Prepare(const QString& name, const QStringList& ownedFolders)
    {
        // As the administrator the program is run as an ordinary user,
        // whom the rights of files stop; as anyone else, as itself.
        if (::geteuid() == 0)
            if (const std::string why = refusedfolder::WhyNotHere(); !why.empty())
                GTEST_SKIP() << why;
        dir = tometest::newScratchSubdir(name);
        refusedfolder::LetEveryoneThrough(dir);
        ::chmod(dir.toLocal8Bit().constData(), 0755);
        config = dir + "/config";
        QDir().mkpath(config);
        if (::geteuid() == 0)
            launcher = refusedfolder::OrdinaryUserLauncher(dir, ownedFolders);
    }
    void TearDown() override
    {
        // The folders are the test's own again, to be cleared.
        ::chmod(config.toLocal8Bit().constData(), 0755);
    }

    QString dir, config, launcher;
};

} // namespace settingsstores
