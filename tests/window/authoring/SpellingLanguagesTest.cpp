// The spelling language lists, opened through their menus: the program
// options' spelling sheet and the book's properties. With dictionaries of
// several countries of one language, each entry names its country, so no
// two entries read the same.
#include "AuthoringWindow.h"

#include "foundation/u3Utils_settings.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <set>

namespace spellingLanguagesTest {

using namespace authwin;

class SpellingLanguagesTest : public AuthoringWindowTest {
protected:
    void SetUp() override
    {
        // The user's dictionary folder holds Spanish of three countries and
        // American English; the system's dictionaries may add more.
        const QString folder = env.dir + "/diccionarios";
        QDir().mkpath(folder);
        for (const char* tag : {"es_ES", "es_MX", "es_AR", "en_US"}) {
            QFile aff(folder + "/" + tag + ".aff");
            ASSERT_TRUE(aff.open(QIODevice::WriteOnly));
            aff.write("SET UTF-8\n");
            QFile dic(folder + "/" + tag + ".dic");
            ASSERT_TRUE(dic.open(QIODevice::WriteOnly));
            dic.write("1\nhola\n");
        }
        WriteOption("SpellPath", authtest::S(folder) + "/");
        WriteOption("SpellDisable", "0");
    }

    // Clicks the tab of that caption, as a person does.
    static bool ClickTab(QWidget* dialog, const QString& caption)
    {
        for (QTabWidget* tabs : dialog->findChildren<QTabWidget*>()) {
            QTabBar* bar = tabs->tabBar();
            for (int i = 0; i < bar->count(); ++i)
                if (bar->tabText(i).remove('&') == caption) {
                    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
                    return tabs->currentIndex() == i;
                }
        }
        return false;
    }

    // The entries of the dialog's language list as shown, read after the
    // sheet was opened; the dialog is then cancelled.
    QStringList LanguagesOf(const QStringList& menu, const QString& sheet, const QString& cancel)
    {
        QStringList shown;
        bool visible = false;
        tometest::ModalAnswer answer(tometest::modalOf<QDialog>(), [&](QWidget* dialog) {
            if (ClickTab(dialog, sheet))
                if (auto* list = dialog->findChild<QComboBox*>(QStringLiteral("CBlang"))) {
                    visible = list->isVisible();
                    for (int i = 0; i < list->count(); ++i)
                        shown << list->itemText(i);
                }
            if (!tometest::clickButton(dialog, cancel))
                qobject_cast<QDialog*>(dialog)->reject();
        });
        EXPECT_TRUE(tometest::clickMenu(form.get(), menu)) << menu.join(" > ").toStdString();
        EXPECT_TRUE(tometest::waitUntil([&] { return answer.answered(); }));
        EXPECT_TRUE(visible) << "the language list is not shown on the sheet " << sheet.toStdString();
        return shown;
    }

    static void ExpectCountriesTellApart(const QStringList& shown)
    {
        std::set<QString> distinct;
        for (const QString& name : shown)
            EXPECT_TRUE(distinct.insert(name).second) << name.toStdString() << " shown twice";
        for (const char* name : {"espa\xC3\xB1ol (M\xC3\xA9xico)", "espa\xC3\xB1ol (Argentina)",
                                 "espa\xC3\xB1ol (Espa\xC3\xB1" "a)", "English (United States)"})
            EXPECT_TRUE(shown.contains(QString::fromUtf8(name))) << name << " missing in: "
                                                                 << shown.join(" | ").toStdString();
    }
};

TEST_F(SpellingLanguagesTest, TheProgramOptionsSpellingSheetNamesEachDictionarysCountry)
{
    OpenWindowOn(authtest::WriteBook(env.dir + "/libro.nxh", {"uno"}));
    const QStringList shown =
        LanguagesOf({"Opciones", "Opciones de Programa"}, QStringLiteral("Deletrear"), QStringLiteral("Cancelar"));
    ExpectCountriesTellApart(shown);
}

TEST_F(SpellingLanguagesTest, TheBooksPropertiesNameEachDictionarysCountry)
{
    OpenWindowOn(authtest::WriteBook(env.dir + "/libro.nxh", {"uno"}));
    const QStringList shown = LanguagesOf({"Hipertexto", "Propiedades del corriente hipertexto"},
                                          QStringLiteral("Información"), QStringLiteral("Cancel"));
    ExpectCountriesTellApart(shown);
}

} // namespace spellingLanguagesTest
