// A "run:" link through the CD folder ("cddrive:") clicked on a read page:
// with no CD folder kept, the folder dialog asks for it, the file opens
// from the folder given, and the folder is kept for the next link; a kept
// folder that has gone is forgotten, and the next link asks again.
#include "ReaderTestUtil.h"
#include "ReaderWindowFixture.h"
#include "CancelledQuestions.h"
#include "RecordingLinkLauncher.h"
#include "TestEnv.h"
#include "WindowTest.h"
#include "Xdotool.h"
#include "tests/window/common/WordClicks.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "foundation/u3Utils_settings.h"
#include "pageview/uLinkPolicy.h"
#include "pageview/uNXHCornice.h"
#include "platform/MessageBox.h"
#include "platform/Streams.h"
#include "reader/u3MainFormR.h"
#include "textengine/uNXHbox.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>

namespace cdFolderLinkReaderTest {

namespace {

const char* const kCdKey = "\\SOFTWARE\\BM\\VortaRD\\";

// The opening of a link run, as the text stores it.
std::string LinkOpen(const TNXHoggetto& o)
{
    char m[16];
    std::snprintf(m, sizeof m, "<$%08x>", static_cast<unsigned>(o.GetId()));
    return m;
}

} // namespace

class CdFolderLinkReaderTest : public readerwindow::ReaderWindowFixture {
protected:
    void SetUp() override
    {
        ReaderWindowFixture::SetUp();
        if (IsSkipped())
            return;
        WriteRegString(kCdKey, "cddrive", "");
        dir = tometest::newScratchSubdir("cdlink");
        path = dir + "/libro.nxh";
        readertest::TBookPlan plan;
        plan.pages = {"portada"};
        plan.extra = [](TNXHset& book, const std::vector<int>& pages) {
            TNXHoggetto* link = book.NewObject(TOggettiHel::internetLink);
            link->SetSubtype(RecLink::WebAddress);
            link->Rec().Set(RecLink::Address, std::string("run:CDDRIVE:demo.pdf"));
            link->SetName("run:CDDRIVE:demo.pdf");
            book.FindObject(0, pages[0])
                ->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >Vea la " + LinkOpen(*link) +
                                                                "demostracion<%> ahora" + std::string(1, '\0')));
        };
        readertest::WriteBook(path, plan);
        SetLinkLauncher(&launcher);
    }
    void TearDown() override
    {
        SetLinkLauncher(nullptr);
        WriteRegString(kCdKey, "cddrive", "");
        ReaderWindowFixture::TearDown();
    }

    // A real click on the linked word.
    void ClickLink()
    {
        TNXHbox* box = form->Editor->GetMainTextBox();
        ASSERT_NE(box, nullptr);
        const QPoint local = tometest::PointOfWord(box, "demostracion");
        ASSERT_GE(local.x(), 0) << "the link is not on the page";
        const QPoint global = box->mapToGlobal(local);
        ASSERT_TRUE(tometest::xdotool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())}));
        ASSERT_TRUE(tometest::xdotool({"click", "1"}));
    }

    // Clicks the link and answers the folder dialog with the folder; the
    // dialog's title is kept in *asked.
    void ClickAndGiveFolder(const QString& folder, QString* asked)
    {
        tometest::GiveCdFolder([&] { ClickLink(); }, folder, asked);
    }

    QString dir, path;
    tometest::RecordingLinkLauncher launcher;
    platform::MessageBoxAnswerer boxes;
};

TEST_F(CdFolderLinkReaderTest, TheCdFolderIsAskedKeptAndForgottenWhenGone)
{
    const QString cd = dir + "/disco";
    QDir().mkpath(cd);
    tometest::writeFile(cd + "/demo.pdf", "%PDF-1.4\n");
    ASSERT_NO_FATAL_FAILURE(Start({path.toStdString()}));

    // No folder kept: asked for, the file opens from it, and the folder is
    // kept.
    QString asked;
    ASSERT_NO_FATAL_FAILURE(ClickAndGiveFolder(cd, &asked));
    EXPECT_EQ(asked.toStdString(), tometest::kCdFolderQuestion);
    ASSERT_TRUE(tometest::waitUntil([&] { return !launcher.calls.empty(); }, 10000))
        << "nothing was opened; said: " << (boxes.shown().empty() ? std::string() : boxes.shown().back().text);
    EXPECT_EQ(launcher.calls, std::vector<std::string>{"open " + (cd + "/demo.pdf").toStdString()});
    EXPECT_EQ(ReadRegString(kCdKey, "cddrive"), cd.toStdString());

    // The kept folder opens the file again without a question about it.
    launcher.calls.clear();
    ASSERT_NO_FATAL_FAILURE(ClickLink());
    ASSERT_TRUE(tometest::waitUntil([&] { return !launcher.calls.empty(); }, 10000));
    EXPECT_EQ(launcher.calls, std::vector<std::string>{"open " + (cd + "/demo.pdf").toStdString()});

    // The disc is gone: the file is not found and the folder forgotten...
    QDir(cd).removeRecursively();
    launcher.calls.clear();
    const size_t said = boxes.shown().size();
    boxes.answerNext(platform::msgresult::Ok);
    ASSERT_NO_FATAL_FAILURE(ClickLink());
    ASSERT_TRUE(tometest::waitUntil([&] { return boxes.shown().size() > said; }, 10000)) << "nothing was said";
    EXPECT_NE(boxes.shown().back().text.find("demo.pdf"), std::string::npos) << boxes.shown().back().text;
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_EQ(ReadRegString(kCdKey, "cddrive"), "");

    // ...so that the next link asks again.
    const QString other = dir + "/otro disco";
    QDir().mkpath(other);
    tometest::writeFile(other + "/demo.pdf", "%PDF-1.4\n");
    asked.clear();
    ASSERT_NO_FATAL_FAILURE(ClickAndGiveFolder(other, &asked));
    EXPECT_EQ(asked.toStdString(), tometest::kCdFolderQuestion);
    ASSERT_TRUE(tometest::waitUntil([&] { return !launcher.calls.empty(); }, 10000));
    EXPECT_EQ(launcher.calls, std::vector<std::string>{"open " + (other + "/demo.pdf").toStdString()});
    EXPECT_EQ(ReadRegString(kCdKey, "cddrive"), other.toStdString());
}

// A link to another book through the CD folder ("vorta:cddrive:..."), with
// no CD folder kept: the pointer resting on it describes it and asks
// nothing; clicked, it asks for the folder once, and a cancelled question
// ends the request: nothing else is asked or said, and the book stays.
TEST_F(CdFolderLinkReaderTest, ABookLinkThroughTheCdFolderAsksOnlyWhenFollowed)
{
    const std::string address = "vorta:cddrive:otro.nxh|0";
    const QString book = dir + "/cdlibro.nxh";
    readertest::TBookPlan plan;
    plan.pages = {"portada"};
    plan.extra = [&](TNXHset& b, const std::vector<int>& pages) {
        TNXHoggetto* link = b.NewObject(TOggettiHel::internetLink);
        link->SetSubtype(RecLink::WebAddress);
        link->Rec().Set(RecLink::Address, address);
        link->SetName(address);
        b.FindObject(0, pages[0])
            ->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >Vea el " + LinkOpen(*link) + "otrolibro<%> ahora"
                                                            + std::string(1, '\0')));
    };
    readertest::WriteBook(book, plan);
    ASSERT_NO_FATAL_FAILURE(Start({book.toStdString()}));
    TNXHbox* box = form->Editor->GetMainTextBox();
    ASSERT_NE(box, nullptr);
    tometest::CancelledQuestions questions;

    // The pointer rests on the link, long enough for its hint.
    const QPoint at = tometest::PointOfWord(box, "otrolibro");
    ASSERT_GE(at.x(), 0) << "the link is not on the page";
    const QPoint global = box->mapToGlobal(at);
    ASSERT_TRUE(tometest::xdotool({"mousemove", "--sync", QString::number(global.x() - 3), QString::number(global.y())}));
    ASSERT_TRUE(tometest::xdotool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())}));
    tometest::ExpectNoFolderAsked(questions, "the pointer on the link");

    // Clicked, it asks once; cancelled, the request ends there.
    ASSERT_TRUE(tometest::xdotool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())}));
    ASSERT_TRUE(tometest::xdotool({"click", "1"}));
    tometest::ExpectCdFolderAskedOnce(questions);
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().text;
    EXPECT_EQ(form->mainNXHset().NXHFileName(), book.toStdString());
    EXPECT_EQ(ReadRegString(kCdKey, "cddrive"), "");
}

} // namespace cdFolderLinkReaderTest
