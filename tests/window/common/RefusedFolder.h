#pragma once
// A book in a folder the user may not enter: another user's folder (mode
// 0700) in a folder every user may pass through, and a launcher that runs
// a program as an ordinary user (nobody). Making them needs the
// administrator and setpriv.
#include "TestEnv.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace refusedfolder {

// Why the folder cannot be made here; empty when it can.
inline std::string WhyNotHere()
{
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        return "needs the administrator and setpriv, to make another user's folder and to run as nobody";
    return {};
}

// Lets every user through the folders above this one.
inline void LetEveryoneThrough(const QString& folder)
{
    for (QString up = QDir::cleanPath(folder); up.size() > 1; up = QFileInfo(up).path()) {
        struct stat st {};
        const QByteArray path = up.toLocal8Bit();
        if (::stat(path.constData(), &st) == 0 && (st.st_mode & 0001) == 0)
            ::chmod(path.constData(), (st.st_mode & 07777) | 0001);
    }
}

// Opens the test's folder to every user and makes in it the folder
// "privada", still the test's own, for the book to be written in.
inline QString MakePrivateFolder(const QString& dir)
{
    LetEveryoneThrough(dir);
    ::chmod(dir.toLocal8Bit().constData(), 0755);
    const QString folder = dir + "/privada";
    QDir().mkpath(folder);
    return folder;
}

// Gives the folder and the book in it to another user, who keeps the
// folder to itself.
inline void GiveToAnotherUser(const QString& folder, const std::string& book)
{
    ASSERT_EQ(::chown(book.c_str(), 1, 1), 0);
    ASSERT_EQ(::chown(folder.toLocal8Bit().constData(), 1, 1), 0);
    ASSERT_EQ(::chmod(folder.toLocal8Bit().constData(), 0700), 0);
}

// A launcher that runs the program as an ordinary user (nobody), who owns
// a home and the folders the named environment variables point at.
inline QString OrdinaryUserLauncher(const QString& dir, const QStringList& ownedFolders)
{
    const QString home = dir + "/casa";
    QDir().mkpath(home);
    QByteArray folders;
    for (const QString& variable : ownedFolders)
        folders += "\"$" + variable.toUtf8() + "\" ";
    const QString launcher = dir + "/como-usuario.sh";
    tometest::writeFile(launcher,
                        "#!/bin/sh\n"
                        "for d in " + folders + "\"" + home.toUtf8() + "\"; do\n"
                        "  [ -n \"$d\" ] && chown -R 65534:65534 \"$d\"\n"
                        "done\n"
                        "export HOME=\"" + home.toUtf8() + "\" TOME_MSGBOX_ECHO=1\n"
                        "exec setpriv --reuid=65534 --regid=65534 --clear-groups \"$@\"\n");
    QFile::setPermissions(launcher, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return launcher;
}

} // namespace refusedfolder
