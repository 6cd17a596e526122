/*
 * Checks the process's one list of file icons and the sized views onto it. Lookups by path or
 * extension give an index: fixed ones for unknown files, folders, drives and programs, and later
 * ones for types such as plain text. The list outlives each test, so counts are compared with a
 * value taken beforehand or with the list itself.
 */
#include "platform/SystemImageList.h"

#include "TestEnv.h"

#include <QFile>
#include <QIcon>
#include <QPixmap>
#include <gtest/gtest.h>

namespace systemImageListTest {

using platform::SystemImageList;

TEST(SystemImageList, FixedEntriesAndLookupsByFileAndByExtension)
{
    SystemImageList& list = SystemImageList::instance();
    EXPECT_GE(list.count(), 4);
    EXPECT_EQ(list.mimeTypeName(SystemImageList::FolderIndex), "inode/directory");

    const QString dir = tometest::newScratchSubdir("icons");
    tometest::writeFile(dir + "/notes.txt", "text\n");
    tometest::writeFile(dir + "/run", "#!/bin/sh\n");
    // The execute permission is what should make this file a program; its name has no extension to
    // go by.
    QFile::setPermissions(dir + "/run", QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    const long long before = list.lookupCount();
    EXPECT_EQ(list.indexOfFile(dir.toStdString()), SystemImageList::FolderIndex);
    EXPECT_EQ(list.indexOfFile("/"), SystemImageList::DriveIndex);
    EXPECT_EQ(list.indexOfFile((dir + "/run").toStdString()), SystemImageList::ProgramIndex);
    const int text = list.indexOfFile((dir + "/notes.txt").toStdString());
    EXPECT_GT(text, SystemImageList::ProgramIndex);
    EXPECT_EQ(list.mimeTypeName(text), "text/plain");
    EXPECT_EQ(list.indexOfExtension(".txt"), text);
    // Extensions match whatever their case, and they share the entry already made for the file of
    // that type.
    EXPECT_EQ(list.indexOfExtension(".TXT"), text);
    EXPECT_EQ(list.indexOfExtension(".no-such-type-here"), SystemImageList::UnknownFileIndex);
    // Each of the seven lookups above counts, including those that hit a fixed entry or repeat a
    // known type.
    EXPECT_EQ(list.lookupCount(), before + 7);

    // Indices stay what they were.
    const int html = list.indexOfExtension(".html");
    EXPECT_EQ(list.indexOfExtension(".htm"), html);
    EXPECT_EQ(list.indexOfFile((dir + "/notes.txt").toStdString()), text);
}

TEST(SystemImageList, ViewsShareTheIconsAtTheirSize)
{
    QObject owner;
    auto* small = new platform::SystemImageListView(16, &owner);
    auto* large = new platform::SystemImageListView(32, &owner);
    // Looked up after the views are made, so their count must keep up with the list if this adds
    // an entry.
    const int html = SystemImageList::instance().indexOfExtension(".html");
    EXPECT_EQ(small->count(), SystemImageList::instance().count());
    EXPECT_TRUE(small->sharesImages());
    for (int index : {SystemImageList::UnknownFileIndex, SystemImageList::FolderIndex, SystemImageList::ProgramIndex, html}) {
        EXPECT_FALSE(small->pixmap(index).isNull()) << index;
        // On a high-density screen a pixmap holds more device pixels, so 16 is scaled by its
        // ratio: at 2, up to 32 pass.
        EXPECT_LE(small->pixmap(index).width(), 16 * small->pixmap(index).devicePixelRatio());
        EXPECT_FALSE(large->pixmap(index).isNull()) << index;
    }
    // One step outside either end of the range gives a null pixmap.
    EXPECT_TRUE(small->pixmap(-1).isNull());
    EXPECT_TRUE(small->pixmap(SystemImageList::instance().count()).isNull());
}

} // namespace systemImageListTest
