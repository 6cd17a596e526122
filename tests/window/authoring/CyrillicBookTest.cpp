// A book whose code page is Cyrillic (1251), opened in the window: the
// program's own words read as the program wrote them ("[ningún estilo]"),
// and a page made with Insertar > Página Nueva gets a title that the
// book's code page holds and the window shows as it is stored
// ("Sin Titulo N": the code page has no "í").
#include "AuthoringWindow.h"

#include "CodePageReference.h"
#include "authoring/uSearchCommands.h"
#include "foundation/u3Utils_settings.h"
#include "platform/CodePage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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

// --- find, capitals ignored ------------------------------------------------------------

class CyrillicFindTest : public CyrillicBookTest {
protected:
    // Page 0: the small letters of every pair of the code page beyond
    // ASCII, a blank after each, then a paragraph of their capitals in the
    // same order; page 1: "ЁЛКА и ЩУКА".
    std::string WriteLettersBook()
    {
        pairs.clear();
        for (const auto& pair : tometest::ReadCasePairs(1251))
            if (pair.first >= 0x80)
                pairs.push_back(pair);
        std::string smalls, capitals;
        for (const auto& [capital, small] : pairs) {
            smalls += std::string(1, static_cast<char>(small)) + " ";
            capitals += std::string(1, static_cast<char>(capital)) + " ";
        }
        TNXHset book;
        book.NewBook();
        book.GetPropertiesObject()->SetProperty("FCharSet", "204");
        TNXHoggetto* letters = book.NewObject(TOggettiHel::testoHtml);
        letters->SetMemoryData(
            std::make_unique<TMemoryStream>("<Z S0 >" + smalls + "<Z S0 >" + capitals + std::string(1, '\0')));
        book.Header().Set(BookHdr::CoverPage, letters->Index());
        TNXHoggetto* words = book.NewObject(TOggettiHel::testoHtml);
        words->SetMemoryData(std::make_unique<TMemoryStream>(
            "<Z S0 >\xA8\xCB\xCA\xC0 \xE8 \xD9\xD3\xCA\xC0" + std::string(1, '\0')));
        wordsPage = words->Index();
        const std::string name = authtest::S(env.dir + "/letras.nxh");
        EXPECT_TRUE(SaveBook(book, name, 2, false));
        return name;
    }

    QDialog* Find() { return form->SearchCommands() ? form->SearchCommands()->FindDialog() : nullptr; }

    template <class T>
    T* In(const char* name)
    {
        return Find() ? Find()->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }

    // Clicks the button and waits until the command it runs has ended.
    bool Run(const char* name)
    {
        auto* button = In<QPushButton>(name);
        if (!button || !button->isEnabled())
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        const bool ended = tometest::waitUntil([&] { return button->isEnabled(); });
        QCoreApplication::processEvents();
        return ended;
    }

    // The selection of the page's text as "paragraph:from-to", "-" for none.
    std::string Selected()
    {
        TNXHbox* box = Box();
        if (!box || !box->Selection().hasSelection)
            return "-";
        const TTextSelection& s = box->Selection();
        return std::to_string(s.OrderedStart().paragraph) + ":" + std::to_string(s.OrderedStart().character) + "-" +
               std::to_string(s.OrderedEnd().character);
    }

    static QString Letter(unsigned char byte)
    {
        return QString::fromStdString(platform::CodePageToUtf8(std::string(1, static_cast<char>(byte)), 1251));
    }

    std::vector<std::pair<unsigned char, unsigned char>> pairs;
    int32_t wordsPage = -1;
};

// A 1251 book, Editar > Buscar with "ignorar mayúscula": each capital finds
// its small letter on the page, each small letter its capital (Ё and ё, Ў
// and ў, Є and є, Ї and ї, І and і, Ґ and ґ, Ђ and ђ and every other pair
// of the code page); through the book "ёлка" finds the page of "ЁЛКА" as
// "щука" finds the page of "ЩУКА".
TEST_F(CyrillicFindTest, IgnoringCapitalsMatchesEveryLetterOfTheCodePageWithItsCapital)
{
    OpenWindowOn(WriteLettersBook());
    ASSERT_EQ(BookCodePage(&form->mainNXHset()), 1251);
    ASSERT_GE(pairs.size(), 47u) << "the case pairs of 1251";
    ASSERT_EQ(form->Editor()->MainPageNumber(), 0);
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Editar", "Buscar"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return Find() && Find()->isVisible(); })) << "no find window";
    auto* what = In<QComboBox>("Edit2");
    auto* caps = In<QCheckBox>("CBcaps1");
    ASSERT_TRUE(what && caps);
    ASSERT_TRUE(caps->isChecked()) << "\"ignorar mayúscula\" is not ticked";

    // Each capital in turn finds its small letter in the first paragraph,
    // then each small letter its capital in the second.
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < pairs.size(); ++i) {
            const QString letter = Letter(pass == 0 ? pairs[i].first : pairs[i].second);
            what->setEditText(letter);
            ASSERT_TRUE(Run("BCNellaPagina")) << "the page search did not run";
            const int at = static_cast<int>(2 * i);
            EXPECT_EQ(Selected(), std::to_string(pass) + ":" + std::to_string(at) + "-" + std::to_string(at + 1))
                << letter.toStdString() << " (0x" << std::hex << int(pass == 0 ? pairs[i].first : pairs[i].second)
                << ")";
        }

    // Through the book: typed as a user types them.
    for (const char* word : {"\xD1\x91\xD0\xBB\xD0\xBA\xD0\xB0", "\xD1\x89\xD1\x83\xD0\xBA\xD0\xB0"}) {
        SCOPED_TRACE(word);
        form->Editor()->SetMainPageNumber(0);
        QCoreApplication::processEvents();
        what->lineEdit()->setFocus();
        what->lineEdit()->selectAll();
        QTest::keyClick(what->lineEdit(), Qt::Key_Delete);
        tometest::typeText(what->lineEdit(), QString::fromUtf8(word));
        ASSERT_EQ(what->currentText(), QString::fromUtf8(word));
        ASSERT_TRUE(Run("BContinuaNellIpertesto")) << "the book search did not run";
        EXPECT_TRUE(tometest::waitUntil([&] { return form->Editor()->MainPageNumber() == wordsPage; }, 5000))
            << "the editor shows page " << form->Editor()->MainPageNumber();
    }
}

} // namespace cyrillicBookTest
