// The reading program on books in the file system's shared shapes: another
// user's file, a group folder, a sticky shared folder, a read-only folder,
// and a folder where the book's name is. A book that may be read opens on
// its cover without a word; the reader changes no file, no owner and no
// mode; a name it cannot open is told with its real cause.
#include "BoxesAnswered.h"
#include "ReaderTestUtil.h"
#include "TestEnv.h"
#include "WindowTest.h"

#include "pageview/uRegisterPageView.h"
#include "platform/ProgramKind.h"
#include "reader/u3MainFormR.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <cstdio>
#include <functional>
#include <map>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace readerFileShapesTest {

// The owner of other users' files, and the group of a shared folder.
constexpr uid_t kOtherUser = 1;
constexpr gid_t kSharedGroup = 100;

// Each entry under a folder: its bytes, owner, group and mode.
std::map<std::string, std::string> FolderState(const QString& dir)
{
    std::map<std::string, std::string> state;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        ::lstat(path.toLocal8Bit().constData(), &st);
        std::string what = std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid) + " "
            + std::to_string(st.st_mode & 07777) + " ";
        if (S_ISREG(st.st_mode))
            what += tometest::readFile(path).toStdString();
        state[path.toStdString()] = what;
    }
    return state;
}

class ReaderFileShapesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterPageViewServices(); }
    void SetUp() override
    {
        readertest::ClearReaderSettings();
        dir = tometest::newScratchSubdir("readershapes");
        platform::setProgramKind(platform::ProgramKind::Reading);
    }
    void TearDown() override { platform::setProgramKind(platform::ProgramKind::Authoring); }

    QString dir;
};

TEST_F(ReaderFileShapesTest, EveryShapeOpensOrSaysWhyAndNothingChanges)
{
    const bool administrator = ::geteuid() == 0;
    struct Shape {
        const char* what;
        // Lays out the folder; gives the name the reader opens.
        std::function<QString(const QString& dir)> make;
        bool needsAdministrator;
        // The words of the box that tells why the book is not shown (empty:
        // the book opens without a box).
        const char* tells;
    };
    auto book = [](const QString& path) {
        readertest::WriteBook(path);
        return path;
    };
    const std::vector<Shape> shapes = {
        {"another user's file",
         [&](const QString& d) {
             const QString path = book(d + "/ajeno.nxh");
             EXPECT_EQ(::chown(path.toLocal8Bit().constData(), kOtherUser, kOtherUser), 0);
             EXPECT_EQ(::chmod(path.toLocal8Bit().constData(), 0640), 0);
             return path;
         },
         true, nullptr},
        {"group folder",
         [&](const QString& d) {
             const QByteArray folder = (d + "/grupo").toLocal8Bit();
             QDir().mkpath(d + "/grupo");
             const QString path = book(d + "/grupo/comun.nxh");
             EXPECT_EQ(::chown(path.toLocal8Bit().constData(), kOtherUser, kSharedGroup), 0);
             EXPECT_EQ(::chmod(path.toLocal8Bit().constData(), 0664), 0);
             EXPECT_EQ(::chown(folder.constData(), 0, kSharedGroup), 0);
             EXPECT_EQ(::chmod(folder.constData(), 02775), 0);
             return path;
         },
         true, nullptr},
        {"sticky shared folder",
         [&](const QString& d) {
             QDir().mkpath(d + "/compartida");
             const QString path = book(d + "/compartida/suyo.nxh");
             EXPECT_EQ(::chown(path.toLocal8Bit().constData(), kOtherUser, kOtherUser), 0);
             EXPECT_EQ(::chmod(path.toLocal8Bit().constData(), 0666), 0);
             EXPECT_EQ(::chmod((d + "/compartida").toLocal8Bit().constData(), 01777), 0);
             return path;
         },
         true, nullptr},
        {"read-only folder holding a writable book",
         [&](const QString& d) {
             QDir().mkpath(d + "/cerrada");
             const QString path = book(d + "/cerrada/libro.nxh");
             EXPECT_EQ(::chmod((d + "/cerrada").toLocal8Bit().constData(), 0555), 0);
             return path;
         },
         false, nullptr},
        {"folder in the book's place",
         [&](const QString& d) {
             QDir().mkpath(d + "/hueco.nxh");
             return d + "/hueco.nxh";
         },
         false, "no es un archivo"},
    };
    int cell = 0;
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        if (shape.needsAdministrator && !administrator) {
            std::printf("[ skipped ] %s: only the administrator makes other users' files\n", shape.what);
            continue;
        }
        const QString folder = dir + "/celda" + QString::number(++cell);
        QDir().mkpath(folder);
        const QString opened = shape.make(folder);
        const std::map<std::string, std::string> before = FolderState(folder);
        {
            tometest::TBoxesAnswered boxes;
            std::unique_ptr<TMainForm> form = readertest::OpenWindow({opened.toStdString()});
            ASSERT_TRUE(form);
            if (shape.tells) {
                ASSERT_TRUE(tometest::waitUntil([&] { return !boxes.texts.empty(); }, 10000))
                    << "nothing told about " << opened.toStdString();
                EXPECT_NE(boxes.texts.front().find(opened.toStdString()), std::string::npos) << boxes.texts.front();
                EXPECT_NE(boxes.texts.front().find(shape.tells), std::string::npos) << boxes.texts.front();
            } else {
                EXPECT_EQ(readertest::ShownText(*form), "uno|");
                for (int i = 0; i < 10; ++i)
                    QCoreApplication::processEvents();
                EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
            }
            form.reset();
        }
        EXPECT_EQ(FolderState(folder), before) << "the reader changed the folder";
        ::chmod((folder + "/cerrada").toLocal8Bit().constData(), 0755);
    }
}

} // namespace readerFileShapesTest
