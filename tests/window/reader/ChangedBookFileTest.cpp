// The book's file changed by another program while the reading program
// shows it: copied over, cut to nothing, deleted, replaced by a rename, or
// only touched. Every page visited afterwards shows its own text; a change
// is told in one box that names the file and asks no save of a program
// that cannot save; a file whose bytes stayed is no change.
#include "BoxesAnswered.h"
#include "ReaderTestUtil.h"
#include "TestEnv.h"
#include "WindowTest.h"

#include "book/uBookFileStream.h"
#include "book/uNXHset.h"
#include "pageview/uRegisterPageView.h"
#include "platform/ProgramKind.h"
#include "reader/u3MainFormR.h"

#include <QCoreApplication>
#include <QFile>

#include <functional>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace changedBookFileTest {

class ChangedBookFileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterPageViewServices(); }
    void SetUp() override
    {
        readertest::ClearReaderSettings();
        dir = tometest::newScratchSubdir("changedbook");
        platform::setProgramKind(platform::ProgramKind::Reading);
    }
    void TearDown() override { platform::setProgramKind(platform::ProgramKind::Authoring); }

    QString dir;
};

TEST_F(ChangedBookFileTest, PagesVisitedAfterTheFileChangedShowTheirText)
{
    const QString other = dir + "/otro.nxh";
    readertest::TBookPlan theirs;
    theirs.pages = {"ajena uno", "ajena dos", "ajena tres", "ajena cuatro", "ajena cinco"};
    readertest::WriteBook(other, theirs);
    const QByteArray otherBytes = tometest::readFile(other);

    struct Case {
        const char* name;
        std::function<void(const QString&)> change;
        bool told;
    } cases[] = {
        {"copiado.nxh",
         [&](const QString& path) {
             // Written in place, as a copy or a sync tool does.
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write(otherBytes);
         },
         true},
        {"cortado.nxh", [](const QString& path) { ASSERT_EQ(::truncate(path.toLocal8Bit().constData(), 0), 0); },
         true},
        {"borrado.nxh", [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); }, true},
        {"renombrado.nxh",
         [&](const QString& path) {
             // Another program saves a new file and renames it over the book.
             QFile f(path + ".nuevo");
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(otherBytes);
             f.close();
             ASSERT_EQ(::rename((path + ".nuevo").toLocal8Bit().constData(), path.toLocal8Bit().constData()), 0);
         },
         true},
        {"tocado.nxh",
         [](const QString& path) {
             // touch: the times move, the bytes stay.
             struct stat st {};
             ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &st), 0);
             timespec times[2] = {st.st_atim, st.st_mtim};
             times[1].tv_sec -= 3600;
             ASSERT_EQ(::utimensat(AT_FDCWD, path.toLocal8Bit().constData(), times, 0), 0);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + "/" + c.name;
        const std::vector<int> pages = readertest::WriteBook(path);
        tometest::TBoxesAnswered boxes;
        std::unique_ptr<TMainForm> form = readertest::OpenWindow({path.toStdString()});
        ASSERT_TRUE(form);
        ASSERT_EQ(readertest::ShownText(*form), "uno|");
        if (auto* file = dynamic_cast<TBookFileStream*>(form->mainNXHset().BookFileStream()))
            file->WaitForDigest();

        c.change(path);
        const char* const texts[] = {"uno", "dos", "tres"};
        for (int i : {2, 1}) {
            form->Editor->SetMainPageNumber(pages[static_cast<size_t>(i)]);
            readertest::Settle(*form);
            if (c.told)
                tometest::waitUntil([&] { return !boxes.texts.empty(); });
            EXPECT_EQ(readertest::ShownText(*form), std::string(texts[i]) + "|");
        }
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        if (!c.told) {
            EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
            form.reset();
            continue;
        }
        ASSERT_EQ(boxes.texts.size(), 1u) << (boxes.texts.empty() ? std::string() : boxes.texts.back());
        EXPECT_NE(boxes.texts[0].find(path.toStdString()), std::string::npos) << boxes.texts[0];
        // The reading program cannot save: no step of the text asks it to.
        EXPECT_EQ(boxes.texts[0].find("guard"), std::string::npos) << boxes.texts[0];
        form.reset();
    }
}

} // namespace changedBookFileTest
