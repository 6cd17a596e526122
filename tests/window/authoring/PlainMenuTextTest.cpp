// Page titles and file names with "&" in the menus that list them: the
// item shows the text as it is, makes no key letter, and still acts on
// its page or file.
#include "AuthoringWindow.h"

#include "foundation/u3Utils_settings.h"

#include <QKeySequence>
#include <QMenu>

namespace plainMenuTextTest {

using namespace authwin;

const std::string kZero(1, '\0');

// What a menu item shows: "&&" as one "&", a lone "&" marks the key letter
// and is not shown.
QString Shown(const QString& caption)
{
    QString out;
    for (int i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        out += caption[i];
    }
    return out;
}

class PlainMenuTextTest : public AuthoringWindowTest {
protected:
    PlainMenuTextTest() : AuthoringWindowTest("plainmenu") {}
};

TEST_F(PlainMenuTextTest, TitlesAndFileNamesShowTheirAmpersands)
{
    TNXHset book;
    book.NewBook();
    for (const char* name : {"Uno & dos", "R&D"}) {
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->SetName(name);
        page->SetMemoryData(std::make_unique<TMemoryStream>(std::string("<Z S0 >") + name + kZero));
    }
    const std::string other = authtest::S(env.dir + "/notas & ideas.nxh");
    ASSERT_TRUE(SaveBook(book, other, 2, false));
    const std::string file = authtest::S(env.dir + "/libro.nxh");
    ASSERT_TRUE(SaveBook(book, file, 2, false));
    WriteSetting("RecentFile", "0", other);
    OpenWindowOn(file);

    // Ver > Pasar a la página: each page's entry.
    QMenu* pages = form->Menu("Vaiapagina1");
    ASSERT_NE(pages, nullptr);
    const struct {
        int page;
        const char* shown;
    } cases[] = {{0, "Uno & dos (@0)"}, {1, "R&D (@1)"}};
    for (const auto& c : cases) {
        QAction* entry = nullptr;
        for (QAction* a : pages->actions())
            if (!a->isSeparator() && a->data().isValid() && a->data().toInt() == c.page)
                entry = a;
        ASSERT_NE(entry, nullptr) << "no entry for page " << c.page;
        EXPECT_EQ(Shown(entry->text()).toStdString(), c.shown);
        EXPECT_TRUE(QKeySequence::mnemonic(entry->text()).isEmpty()) << entry->text().toStdString();
    }
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Ver", "Pasar a la página", QStringLiteral("R&&D (@1)")}));
    EXPECT_TRUE(tometest::waitUntil([&] { return form->Editor()->MainPageNumber() == 1; }))
        << "the entry did not show its page";

    // Archivo: the recent file's item, clicked, opens that file.
    QAction* recent = nullptr;
    for (QAction* a : form->Menu("FileMenu") ? form->Menu("FileMenu")->actions() : QList<QAction*>())
        if (Shown(a->text()).endsWith(QStringLiteral("notas & ideas.nxh")))
            recent = a;
    ASSERT_NE(recent, nullptr) << "no recent file item shows the file's name";
    EXPECT_TRUE(QKeySequence::mnemonic(recent->text()).isEmpty()) << recent->text().toStdString();
    recent->trigger();
    EXPECT_TRUE(tometest::waitUntil([&] { return form->mainNXHset().NXHFileName() == other; }))
        << "the recent item did not open " << other;
}

} // namespace plainMenuTextTest
