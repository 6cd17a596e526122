// A "run:" link through the CD folder ("cddrive:") followed in the
// authoring window (Formato > Seguir enlace): with no CD folder kept, the
// folder dialog asks for it, the file opens from the folder given and the
// folder is kept; a kept folder that has gone is forgotten, and the next
// link asks again.
#include "AuthoringWindow.h"

#include "CancelledQuestions.h"
#include "RecordingLinkLauncher.h"
#include "Xdotool.h"

#include "book/uNXHrecord.h"
#include "foundation/u3Utils_settings.h"
#include "pageview/uLinkPolicy.h"
#include "textengine/uNXHTextAttributes.h"

#include <QDir>
#include <QMessageBox>
#include <QTest>

#include "tests/window/common/WordClicks.h"

namespace cdFolderLinkTest {

using namespace authwin;

namespace {

const char* const kCdKey = "\\SOFTWARE\\BM\\VortaRD\\";

} // namespace

class CdFolderLinkTest : public AuthoringWindowTest {
protected:
    CdFolderLinkTest() : AuthoringWindowTest("cdlink") { WriteRegString(kCdKey, "cddrive", ""); }
    ~CdFolderLinkTest() override
    {
        SetLinkLauncher(nullptr);
        WriteRegString(kCdKey, "cddrive", "");
    }

    // The caret into the link with a click, then Formato > Seguir enlace.
    void FollowLink()
    {
        TNXHbox* box = Box();
        ASSERT_NE(box, nullptr);
        const std::string paragraph = box->Model().Paragraph(0).text;
        const auto at = paragraph.find("demostracion");
        ASSERT_NE(at, std::string::npos) << paragraph;
        const TNXHtextPos p = box->Navigator().Resolve(TNXHcharPos{0, static_cast<int>(at) + 2});
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(p.x + 1, p.y + 4));
        ASSERT_TRUE(tometest::waitUntil([&] {
            TNXHTextAttributes* attributes = box->GetTextAttributes();
            return attributes && attributes->GetLink() && attributes->GetLink()->GetName() == "run:CDDRIVE:demo.pdf";
        }, 5000)) << "the caret is not in the link";
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Formato", "Seguir enlace (doble click)"}));
    }

    // Follows the link, answering the folder dialog with the folder (one
    // inside the book's folder: the file opens without a question); the
    // dialog's title goes to *asked.
    void FollowAndGiveFolder(const QString& folder, QString* asked)
    {
        ASSERT_NO_FATAL_FAILURE(tometest::GiveCdFolder([&] { FollowLink(); }, folder, asked));
        ASSERT_TRUE(tometest::waitUntil([&] { return !launcher.calls.empty(); }, 10000)) << "nothing was opened";
    }

    tometest::RecordingLinkLauncher launcher;
};

TEST_F(CdFolderLinkTest, TheCdFolderIsAskedKeptAndForgottenWhenGone)
{
    {
        TNXHset book;
        book.NewBook();
        TNXHoggetto* link = book.NewObject(TOggettiHel::internetLink);
        link->SetSubtype(RecLink::WebAddress);
        link->Rec().Set(RecLink::Address, std::string("run:CDDRIVE:demo.pdf"));
        link->SetName("run:CDDRIVE:demo.pdf");
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >Vea la " + authtest::MarkOf(*link) +
                                                            "demostracion<%> ahora" + std::string(1, '\0')));
        ASSERT_TRUE(SaveBook(book, authtest::S(env.dir + "/cd.nxh"), 2, false));
    }
    const QString cd = env.dir + "/disco";
    QDir().mkpath(cd);
    tometest::writeFile(cd + "/demo.pdf", "%PDF-1.4\n");
    OpenWindowOn(authtest::S(env.dir + "/cd.nxh"));
    SetLinkLauncher(&launcher);

    QString asked;
    ASSERT_NO_FATAL_FAILURE(FollowAndGiveFolder(cd, &asked));
    EXPECT_EQ(asked.toStdString(), tometest::kCdFolderQuestion);
    EXPECT_EQ(launcher.calls, std::vector<std::string>{"open " + authtest::S(cd + "/demo.pdf")});
    EXPECT_EQ(ReadRegString(kCdKey, "cddrive"), authtest::S(cd));

    // The disc is gone: the file is not found and the folder forgotten...
    QDir(cd).removeRecursively();
    launcher.calls.clear();
    QString said;
    {
        tometest::ModalAnswer error(tometest::modalOf<QMessageBox>(), [&](QWidget* w) {
            said = static_cast<QMessageBox*>(w)->text();
            static_cast<QMessageBox*>(w)->accept();
        });
        ASSERT_NO_FATAL_FAILURE(FollowLink());
        ASSERT_TRUE(tometest::waitUntil([&] { return error.answered(); }, 10000)) << "nothing was said";
    }
    EXPECT_TRUE(said.startsWith(QStringLiteral("Error al abrir el archivo: "))) << said.toStdString();
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_EQ(ReadRegString(kCdKey, "cddrive"), "");

    // ...so that the next link asks again.
    const QString other = env.dir + "/otro disco";
    QDir().mkpath(other);
    tometest::writeFile(other + "/demo.pdf", "%PDF-1.4\n");
    asked.clear();
    ASSERT_NO_FATAL_FAILURE(FollowAndGiveFolder(other, &asked));
    EXPECT_EQ(asked.toStdString(), tometest::kCdFolderQuestion);
    EXPECT_EQ(launcher.calls, std::vector<std::string>{"open " + authtest::S(other + "/demo.pdf")});
    EXPECT_EQ(ReadRegString(kCdKey, "cddrive"), authtest::S(other));
}

// A link to another book through the CD folder ("vorta:cddrive:..."), with
// no CD folder kept: the pointer resting on it and the caret put in it
// describe it (hint, status bar) and ask nothing; followed (Formato >
// Seguir enlace) it asks for the folder once, and a cancelled question ends
// the request: nothing else is asked or said, and the book stays.
TEST_F(CdFolderLinkTest, ABookLinkThroughTheCdFolderAsksOnlyWhenFollowed)
{
    const std::string address = "vorta:cddrive:otro.nxh|0";
    {
        TNXHset book;
        book.NewBook();
        TNXHoggetto* link = book.NewObject(TOggettiHel::internetLink);
        link->SetSubtype(RecLink::WebAddress);
        link->Rec().Set(RecLink::Address, address);
        link->SetName(address);
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >Vea el " + authtest::MarkOf(*link) +
                                                            "otrolibro<%> ahora" + std::string(1, '\0')));
        ASSERT_TRUE(SaveBook(book, authtest::S(env.dir + "/cdlibro.nxh"), 2, false));
    }
    OpenWindowOn(authtest::S(env.dir + "/cdlibro.nxh"));
    TNXHbox* box = Box();
    ASSERT_NE(box, nullptr);
    tometest::CancelledQuestions questions;

    // The pointer rests on the link, long enough for its hint.
    const QPoint at = tometest::PointOfWord(box, "otrolibro");
    ASSERT_GE(at.x(), 0) << "the link is not on the page";
    const QPoint global = box->mapToGlobal(at);
    ASSERT_TRUE(tometest::xdotool({"mousemove", "--sync", QString::number(global.x() - 3), QString::number(global.y())}));
    ASSERT_TRUE(tometest::xdotool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())}));
    tometest::ExpectNoFolderAsked(questions, "the pointer on the link");

    // The caret in the link, long enough for the status bar.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(tometest::waitUntil([&] {
        TNXHTextAttributes* attributes = box->GetTextAttributes();
        return attributes && attributes->GetLink() && attributes->GetLink()->GetName() == address;
    }, 5000)) << "the caret is not in the link";
    tometest::ExpectNoFolderAsked(questions, "the caret in the link");

    // Followed, it asks once; cancelled, the request ends there.
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Formato", "Seguir enlace (doble click)"}));
    tometest::ExpectCdFolderAskedOnce(questions);
    EXPECT_EQ(form->mainNXHset().NXHFileName(), authtest::S(env.dir + "/cdlibro.nxh"));
    EXPECT_EQ(ReadRegString(kCdKey, "cddrive"), "");
}

} // namespace cdFolderLinkTest
