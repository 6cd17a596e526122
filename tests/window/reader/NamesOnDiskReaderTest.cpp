// The reading program on book files under names the file system allows
// and the toolkit reads otherwise: a name that is not UTF-8 given on the
// command line opens that book; a book whose name holds a line break, its
// chapter tree stored as the authoring program stores it, shows its tree
// without a fault; a book touched over and over while it opens is no
// changed book.
#include "BoxesAnswered.h"
#include "ReaderProcess.h"
#include "ReaderTestUtil.h"
#include "TestEnv.h"
#include "WindowTest.h"

#include "book/uNXHfile.h"
#include "book/uNXHorderedTree.h"
#include "book/uNXHset.h"
#include "pageview/uRegisterPageView.h"
#include "platform/ProgramKind.h"
#include "reader/u3MainFormR.h"

#include <QCoreApplication>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace namesOnDiskReaderTest {

class NamesOnDiskReaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterPageViewServices(); }
    void SetUp() override
    {
        readertest::ClearReaderSettings();
        dir = tometest::newScratchSubdir("namesondiskreader");
        platform::setProgramKind(platform::ProgramKind::Reading);
    }
    void TearDown() override { platform::setProgramKind(platform::ProgramKind::Authoring); }

    // A book of the plan under a name given as bytes: made under a plain
    // name, then moved.
    std::string BookUnder(const std::string& name, const readertest::TBookPlan& plan = {})
    {
        readertest::WriteBook(dir + "/hecho.nxh", plan);
        const std::string made = dir.toStdString() + "/hecho.nxh";
        const std::string path = dir.toStdString() + "/" + name;
        EXPECT_EQ(::rename(made.c_str(), path.c_str()), 0);
        return path;
    }

    QString dir;
};

std::string Joined(const std::vector<std::string>& texts)
{
    std::string all;
    for (const std::string& t : texts)
        all += "[" + t + "] ";
    return all;
}

TEST_F(NamesOnDiskReaderTest, TheProgramOpensTheBookANameThatIsNotUtf8Names)
{
    const QString why = readerprocess::WhyNotRunnable();
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    BookUnder("libro_\xF1.nxh");
    // The shell makes the byte that the toolkit's strings cannot carry.
    readerprocess::TReaderProcess reader({QStringLiteral("-c"),
                                          QStringLiteral("exec \"$0\" \"$(printf 'libro_\\361.nxh')\""),
                                          readerprocess::ProgramPath()},
                                         dir, QStringLiteral("/bin/sh"));
    const QString window = reader.WaitForWindow(QStringLiteral("Warning!|libro_.*Tomescribe|Sin T.*"));
    ASSERT_FALSE(window.isEmpty()) << "no window; the program is " << (reader.Running() ? "running" : "gone")
                                   << "; it shows: " << reader.WindowTitles().join(", ").toStdString();
    const QString title = readerprocess::WindowTitle(window);
    EXPECT_TRUE(title.startsWith(QStringLiteral("libro_"))) << "the program shows: " << title.toStdString();
    EXPECT_NE(title, QStringLiteral("Warning!"));
    EXPECT_TRUE(reader.Running());
}

TEST_F(NamesOnDiskReaderTest, AStoredTreeUnderANameWithALineBreakReadsWhole)
{
    const std::string opened = BookUnder("libro\nuno.nxh");
    // The authoring program opens the book, its chapter tree stores the
    // tree it shows, and Guardar writes it under the name made safe.
    const std::string path = dir.toStdString() + "/libro_uno.nxh";
    {
        TNXHset book;
        ASSERT_TRUE(LoadBook(book, opened));
        TNXHorderedTree tree;
        tree.SetLinkedNXHset(&book);
        tree.DiscardStoredTree();
        tree.Reload();
        ASSERT_TRUE(SaveBook(book, path, 2, false)) << book.ErrorList().size();
    }
    tometest::TBoxesAnswered boxes;
    std::unique_ptr<TMainForm> form = readertest::OpenWindow({path});
    ASSERT_EQ(form->mainNXHset().NXHFileName(), path) << Joined(boxes.texts);
    ASSERT_TRUE(tometest::showAndActivate(form.get()));
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Ebook / elibro", "Vedi TOC"})) << "Vedi TOC not chosen";
    ASSERT_TRUE(tometest::waitUntil([&] { return form->findChild<TNXHorderedTree*>()->topLevelItemCount() > 0; }, 5000))
        << "no tree shown; told: " << Joined(boxes.texts);
    QCoreApplication::processEvents();
    for (const std::string& text : boxes.texts)
        EXPECT_EQ(text.find("nodes"), std::string::npos) << Joined(boxes.texts);
    EXPECT_EQ(readertest::ShownText(*form), "uno|");
}

TEST_F(NamesOnDiskReaderTest, ABookTouchedWhileItOpensIsNoChangedBook)
{
    const std::string path = BookUnder("tocado.nxh");
    std::atomic<bool> stop{false};
    std::atomic<long> touches{0};
    std::thread toucher([&] {
        for (long i = 1; !stop; ++i) {
            const timespec times[2] = {{3000000 + i, 0}, {3000000 + i, 0}};
            ::utimensat(AT_FDCWD, path.c_str(), times, 0);
            touches = i;
        }
    });
    while (touches == 0)
        std::this_thread::yield();
    tometest::TBoxesAnswered boxes;
    std::unique_ptr<TMainForm> form = readertest::OpenWindow({path});
    stop = true;
    toucher.join();
    ASSERT_EQ(form->mainNXHset().NXHFileName(), path) << Joined(boxes.texts);
    ASSERT_TRUE(form->mainNXHset().CheckBookFile()) << Joined(boxes.texts);
    for (const std::string& text : boxes.texts)
        EXPECT_EQ(text.find("cambi"), std::string::npos) << Joined(boxes.texts);
}

} // namespace namesOnDiskReaderTest
