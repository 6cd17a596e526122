// Following text links in the authoring window (Formato > Seguir enlace):
// a link whose address names no file, such as the self-referring link
// that "Enlace Autoreferenciado" puts on a word, follows without a word
// said; a "run:" link to a missing file says which file it could not
// open. Following changes nothing in the book.
#include "AuthoringWindow.h"

#include "book/uNXHrecord.h"
#include "textengine/uNXHTextAttributes.h"

#include <QMessageBox>
#include <QTest>

namespace linkShellFailureTest {

using namespace authwin;

class LinkShellFailureTest : public AuthoringWindowTest {
protected:
    LinkShellFailureTest() : AuthoringWindowTest("linkshell") {}
};

TEST_F(LinkShellFailureTest, OnlyAMissingRunFileIsSaid)
{
    const struct {
        const char* word;
        const char* address;
        const char* said; // the start of the box's text; nullptr: no box
    } cases[] = {
        {"tortuga", "tortuga", nullptr},
        {"falta", "run:falta.txt", "Error al abrir el archivo: "},
    };
    {
        TNXHset book;
        book.NewBook();
        std::string text = "<Z S0 >Vea";
        for (const auto& c : cases) {
            TNXHoggetto* link = book.NewObject(TOggettiHel::internetLink);
            link->SetSubtype(RecLink::WebAddress);
            link->Rec().Set(RecLink::Address, std::string(c.address));
            link->SetName(c.address);
            text += " " + authtest::MarkOf(*link) + c.word + "<%>";
        }
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->SetMemoryData(std::make_unique<TMemoryStream>(text + " aqui" + std::string(1, '\0')));
        ASSERT_TRUE(SaveBook(book, authtest::S(env.dir + "/enlaces.nxh"), 2, false));
    }
    OpenWindowOn(authtest::S(env.dir + "/enlaces.nxh"));
    TNXHbox* box = Box();
    ASSERT_NE(box, nullptr);
    const std::string paragraph = box->Model().Paragraph(0).text;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const auto at = paragraph.find(c.word);
        ASSERT_NE(at, std::string::npos) << paragraph;
        const TNXHtextPos p = box->Navigator().Resolve(TNXHcharPos{0, static_cast<int>(at) + 2});
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(p.x + 1, p.y + 4));
        ASSERT_TRUE(tometest::waitUntil([&] {
            TNXHTextAttributes* attributes = box->GetTextAttributes();
            return attributes && attributes->GetLink() && attributes->GetLink()->GetName() == c.address;
        }, 5000)) << "the caret is not in the link";

        QString said;
        tometest::ModalAnswer answer(tometest::modalOf<QMessageBox>(), [&](QWidget* w) {
            said = static_cast<QMessageBox*>(w)->text();
            static_cast<QMessageBox*>(w)->accept();
        });
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Formato", "Seguir enlace (doble click)"}));
        // The file is looked for before the menu command returns.
        if (c.said) {
            ASSERT_TRUE(tometest::waitUntil([&] { return answer.answered(); })) << "nothing was said";
            EXPECT_TRUE(said.startsWith(QString::fromUtf8(c.said))) << said.toStdString();
            EXPECT_TRUE(said.endsWith(QStringLiteral("/falta.txt"))) << said.toStdString();
        } else {
            QCoreApplication::processEvents();
            EXPECT_FALSE(answer.answered()) << "the link said: " << said.toStdString();
        }
    }
    EXPECT_FALSE(form->IsModified());
    // The book read again still holds both links as they were.
    TNXHset saved;
    ASSERT_TRUE(saved.SetNXHFileName(file));
    int links = 0;
    for (int32_t i = 0; i < saved.ObjectCount(static_cast<int>(TOggettiHel::internetLink)); ++i)
        if (TNXHoggetto* o = saved.FindObject(static_cast<int>(TOggettiHel::internetLink), i); o && !o->IsFree())
            ++links;
    EXPECT_EQ(links, 2);
}

} // namespace linkShellFailureTest
