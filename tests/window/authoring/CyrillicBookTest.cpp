// A book whose code page is Cyrillic (1251), opened in the window: the
// program's own words read as the program wrote them ("[ningún estilo]"),
// and a page made with Insertar > Página Nueva gets a title that the
// book's code page holds and the window shows as it is stored
// ("Sin Titulo N": the code page has no "í").
#include "AuthoringWindow.h"

#include "foundation/u3Utils_settings.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QTest>

#include <set>

namespace cyrillicBookTest {

using namespace authwin;

class CyrillicBookTest : public AuthoringWindowTest {
protected:
    std::string WriteCyrillicBook()
    {
        TNXHset book;
        book.NewBook();
        book.GetPropertiesObject()->SetProperty("FCharSet", "204");
        book.Header().Set(BookHdr::Title, std::string("\xCA\xED\xE8\xE3\xE0")); // Книга
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        // "Привет, мир" in code page 1251.
        page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0" +
                                                            std::string(1, '\0')));
        page->Rec().Set(RecPage::Title, std::string("\xC3\xEB\xE0\xE2\xED\xE0\xFF")); // Главная
        const std::string name = authtest::S(env.dir + "/kniga.nxh");
        EXPECT_TRUE(SaveBook(book, name, 2, false));
        return name;
    }

    std::set<int32_t> PageIds()
    {
        std::set<int32_t> ids;
        TNXHset& book = form->mainNXHset();
        for (int i = 0; i < book.ObjectCount(0); ++i)
            if (TNXHoggetto* p = book.FindObject(0, i); p && !p->IsFree())
                ids.insert(p->GetId());
        return ids;
    }
};

TEST_F(CyrillicBookTest, TheProgramsWordsReadRightAndANewPageHasATitleTheCodePageHolds)
{
    OpenWindowOn(WriteCyrillicBook());
    ASSERT_EQ(BookCodePage(&form->mainNXHset()), 1251);

    // The caret in the text: the style box names the paragraph's style.
    TNXHbox* box = Box();
    ASSERT_NE(box, nullptr);
    const TNXHtextPos at = box->Navigator().Resolve(TNXHcharPos{0, 3});
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(at.x + 1, at.y + 4));
    auto* styles = form->findChild<QComboBox*>(QStringLiteral("ParStyle"));
    ASSERT_NE(styles, nullptr);
    EXPECT_TRUE(tometest::waitUntil(
        [&] { return styles->currentText() == QString::fromUtf8("[ning\xC3\xBAn estilo]"); }, 5000))
        << "the style box shows " << styles->currentText().toStdString();
    // The list offers both of the book's own styles in the program's words.
    EXPECT_GE(styles->findText(QString::fromUtf8("[ning\xC3\xBAn estilo en la tabla]")), 0);

    // Insertar > Página Nueva, an empty page.
    const std::set<int32_t> before = PageIds();
    tometest::ModalAnswer newPage(tometest::modalOf<QDialog>(), [](QWidget* dialog) {
        if (!tometest::clickButton(dialog, QStringLiteral("Ok")))
            qobject_cast<QDialog*>(dialog)->reject();
    });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Insertar", "P\xC3\xA1gina Nueva"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return newPage.answered(); }));
    ASSERT_TRUE(tometest::waitUntil([&] { return PageIds().size() == before.size() + 1; })) << "no new page";
    TNXHoggetto* made = nullptr;
    for (int32_t id : PageIds())
        if (!before.count(id))
            made = form->mainNXHset().FindObjectById(id);
    ASSERT_NE(made, nullptr);

    // Stored in the book's code page: bytes that page reads as the title.
    const std::string title = made->Rec().Get(RecPage::Title);
    EXPECT_EQ(title.rfind("Sin Titulo ", 0), 0u) << title;
    for (char c : title)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80u) << "a letter of another alphabet in \"" << title << "\"";

    // The window shows it so: the new page is the one shown.
    QLabel* panel = form->StatusPanel(3);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(tometest::waitUntil([&] { return panel->text().contains(QStringLiteral("Sin Titulo ")); }, 5000))
        << panel->text().toStdString();
    EXPECT_FALSE(panel->text().contains(QString::fromUtf8("\xD0\xBD"))) << panel->text().toStdString(); // "н"
}

} // namespace cyrillicBookTest
