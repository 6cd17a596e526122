// The spelling dialog is kept after its first check; when the book's
// language changes in the book's properties, the dialog's title names the
// new language at the next check.
#include "AuthoringWindow.h"

#include "foundation/u3Utils_settings.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace spellCaptionTest {

using namespace authwin;
using tometest::ModalAnswer;

const std::string kZero(1, '\0');

class SpellCaptionTest : public AuthoringWindowTest {
protected:
    SpellCaptionTest() : AuthoringWindowTest("spellcaption") {}

    void SetUp() override
    {
        // Spanish and American English dictionaries in the user's folder.
        const QString folder = env.dir + "/diccionarios";
        QDir().mkpath(folder);
        for (const char* tag : {"es_ES", "en_US"}) {
            tometest::writeFile(folder + "/" + tag + ".aff", "SET UTF-8\n");
            tometest::writeFile(folder + "/" + tag + ".dic", "2\nhola\nhello\n");
        }
        WriteOption("SpellPath", authtest::S(folder) + "/");
        WriteOption("SpellDisable", "0");
        WriteSetting("orto", "matchfilelang", "1");
    }

    // A Spanish book with a word no dictionary knows.
    std::string WriteSpanishBook()
    {
        TNXHset book;
        book.NewBook();
        book.Header().Set(BookHdr::Language, 0x0C0A);
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >hola xyzzy" + kZero));
        const std::string name = authtest::S(env.dir + "/idioma.nxh");
        EXPECT_TRUE(SaveBook(book, name, 2, false));
        return name;
    }

    // Herramientas > Control de ortografía de la página; the dialog's title
    // is read and the check cancelled.
    QString SpellDialogTitle()
    {
        ModalAnswer speller([](QWidget* w) { return w->objectName() == QLatin1String("TKoSpellerDialog"); },
                            [](QWidget* w) {
                                if (!tometest::clickButton(w, QStringLiteral("Cancelar")))
                                    static_cast<QDialog*>(w)->reject();
                            });
        EXPECT_TRUE(tometest::clickMenu(form.get(), {"Herramientas", "Control de ortografía de la página"}));
        EXPECT_TRUE(tometest::waitUntil([&] { return speller.answered(); })) << "no spelling dialog";
        QCoreApplication::processEvents();
        return speller.title();
    }
};

TEST_F(SpellCaptionTest, TheKeptDialogNamesTheBooksNewLanguage)
{
    OpenWindowOn(WriteSpanishBook());
    const QString spanish = SpellDialogTitle();
    ASSERT_TRUE(spanish.startsWith(QString::fromUtf8("Control de Ortografía espa"))) << spanish.toStdString();

    // Hipertexto > Propiedades: the language on the Información sheet
    // becomes American English.
    bool chosen = false;
    ModalAnswer properties(tometest::modalOf<QDialog>(), [&](QWidget* dialog) {
        for (QTabWidget* tabs : dialog->findChildren<QTabWidget*>())
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i).remove('&') == QLatin1String("Información"))
                    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
        if (auto* list = dialog->findChild<QComboBox*>(QStringLiteral("CBlang"))) {
            const int english = list->findText(QStringLiteral("English (United States)"));
            if (english >= 0) {
                list->setCurrentIndex(english);
                emit list->activated(english);
                chosen = true;
            }
        }
        tometest::clickButton(dialog, chosen ? QStringLiteral("Ok") : QStringLiteral("Cancel"));
    });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Hipertexto", "Propiedades del corriente hipertexto"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return properties.answered(); }));
    QCoreApplication::processEvents();
    ASSERT_TRUE(chosen) << "no English entry in the language list";
    ASSERT_EQ(form->mainNXHset().Header().Get(BookHdr::Language), 1033);

    const QString english = SpellDialogTitle();
    EXPECT_EQ(english.toStdString(), "Control de Ortograf\xC3\xAD" "a English (United States)");
}

} // namespace spellCaptionTest
