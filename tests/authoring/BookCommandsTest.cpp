// The window's commands over the book as a whole in the offscreen window:
// Hipertexto > Propiedades and Contraseña open the book options dialog (the
// second on its passwords tab) and OK reaches the book; Herramientas >
// Control de ortografía de la página runs the spelling dialog over the
// page with the system's Spanish dictionary (skipped without it).
#include "AuthoringFixture.h"
#include "WhenShown.h"

#include "authoring/u3MainForm.h"
#include "book/uNXHfile.h"
#include "book/uNXHset.h"
#include "dialogs/u3opzHyp.h"
#include "dialogs/uKoSpellerDialog.h"
#include "dialogs/uPagePasswordsTab.h"
#include "dialogs/uRegisterBookOptionDialogs.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"
#include "platform/CodePage.h"
#include "platform/MessageBox.h"
#include "textengine/uNXHboxModel.h"
#include "textengine/uNXHbox.h"
#include "tools/uKoSpellChecker.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace bookCommandsTest {

namespace {

// Registers the book's dialogs for as long as it lives. The fixture holds it ahead of
// AuthoringEnv, so these names are already in the list that AuthoringEnv notes when it is built,
// and AuthoringEnv's own clean-up passes over them. That is why the destructor here has to take
// them out by name.
struct TBookOptionDialogsRegistered {
    TBookOptionDialogsRegistered() { RegisterBookOptionDialogs(); }
    ~TBookOptionDialogsRegistered()
    {
        for (const char* name : {"TKoSpellerDialog", "TFopzHyp"})
            DialogFactories::Unregister(name);
    }
};

using tometest::WhenShown;

class BookCommandsTest : public ::testing::Test {
protected:
    BookCommandsTest() : env(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        // Runs after env has pointed the settings at the test's own folder, so the option lands
        // there.
        WriteOption("demoShown", "1");
    }
    void Start(const std::string& text)
    {
        TNXHset book;
        book.NewBook();
        // The language id for Spanish (Spain), the same one the spelling test hands to
        // FindSpellEngine.
        book.Header().Set(BookHdr::Language, 3082);
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        // Page text ends with a zero byte. It is added as a counted string, since appending the
        // literal "\0" would add nothing.
        page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >" + text + std::string(1, '\0')));
        file = authtest::S(env.dir + "/libro.nxh");
        ASSERT_TRUE(SaveBook(book, file, 2, false));
        form = authtest::ShownFormOn(file);
    }

    TBookOptionDialogsRegistered registered;
    authtest::AuthoringEnv env;
    platform::MessageBoxAnswerer boxes;
    std::string file;
    // Declared last so that it is destroyed first, while the registered dialogs, the settings and
    // the box answerer are still there.
    std::unique_ptr<TMainForm> form;
};

} // namespace

TEST_F(BookCommandsTest, PropertiesAndPasswordsOpenTheBookOptions)
{
    Start("hola");
    QAction* properties = form->Item("Proprietaipertesto1");
    QAction* passwords = form->Item("Passwords1");
    ASSERT_TRUE(properties->isEnabled());
    ASSERT_TRUE(passwords->isEnabled());

    // Set up before the command is triggered: the title is checked right after trigger() returns,
    // so the dialog must have been filled in and closed by then.
    WhenShown<TFopzHyp>([](TFopzHyp& d) {
        EXPECT_EQ(d.PageControl1->currentWidget(), d.TSeditor);
        d.Etitolo->setText(QStringLiteral("Mi libro"));
        d.BOk->click();
    });
    properties->trigger();
    EXPECT_EQ(form->mainNXHset().Header().Get(BookHdr::Title), "Mi libro");

    WhenShown<TFopzHyp>([](TFopzHyp& d) {
        EXPECT_EQ(d.PageControl1->currentWidget(), d.PasswordsTab()) << "Contraseña opens its tab";
        EXPECT_TRUE(d.PasswordsTab()->Loaded());
        d.BAnnulla->click();
    });
    passwords->trigger();
}

TEST_F(BookCommandsTest, ThePageSpellingCommandCorrectsAWordWithASpanishSuggestion)
{
    std::string aff, dic;
    // Asked before any window is built, so a machine without the dictionary skips the test instead
    // of failing it.
    if (!FindSpellEngine(3082, aff, dic))
        GTEST_SKIP() << "the es_ES dictionary is not installed (hunspell-es)";
    Start("el perro come una cancion");
    ASSERT_TRUE(form->SpellChecker()->IsOpen());
    QAction* check = form->Item("Controlloortografia1");
    ASSERT_TRUE(check->isEnabled());
    TNXHbox* box = form->Editor()->GetMainTextBox();
    ASSERT_NE(box, nullptr);
    // An empty selection at the start of the first paragraph gives the check a fixed place to
    // begin.
    box->SetSelection(TNXHcharPos{0, 0}, TNXHcharPos{0, 0});
    std::vector<QString> offered;
    WhenShown<TKoSpellerDialog>([&](TKoSpellerDialog& d) {
        for (int i = 0; i < d.Variants->count(); ++i)
            offered.push_back(d.Variants->item(i)->text());
        // The two escaped bytes are the UTF-8 form of ó. The match is exact, so a longer word such
        // as "canciones" does not count.
        const auto found = d.Variants->findItems(QString::fromUtf8("canci\xC3\xB3n"), Qt::MatchExactly);
        if (found.isEmpty()) {
            // Records the failure without leaving at once, because the dialog still has to be
            // closed with Cancel before the handler returns.
            ADD_FAILURE() << "no suggestion for '" << d.Misspelling->toPlainText().toStdString() << "' "
                          << d.InfoMsg->text().toStdString();
            d.CancelButton->click();
            return;
        }
        d.Variants->setCurrentItem(found.front());
        d.ChangeButton->click();
    }, [](TKoSpellerDialog& d) { return !d.InfoMsg->text().isEmpty(); });
    check->trigger();
    EXPECT_FALSE(offered.empty());
    // The model holds its text in code page 1252, where ó is one byte, so the expected text is
    // converted first. Comparing the whole paragraph also shows that the other words were left
    // alone.
    EXPECT_EQ(form->Editor()->GetMainTextBox()->Model().Paragraph(0).text,
              platform::Utf8ToCodePage("el perro come una canción", 1252));
}

} // namespace bookCommandsTest
