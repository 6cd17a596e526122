// The status bar follows what a command changed at the command's end,
// before the caret moves: "HY modificado" after the book's character set
// changed in its properties or the keywords window gave the page a keyword,
// and the caret place after every typed character.
#include "AuthoringWindow.h"

#include "authoring/uFileKinds.h"
#include "dialogs/u3keywordsF.h"
#include "dialogs/uKeywordSlots.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace statusAfterCommandsTest {

using namespace authwin;
using tometest::ModalAnswer;

// The text expected in panel 1 once the book has unsaved changes; the same panel is empty for a
// book just opened.
const char* const kModified = "HY modificado";

// Each test starts from an unchanged book, runs one command and reads the panels without moving
// the caret itself, so a text that only a later caret move would refresh fails the test.
class StatusAfterCommandsTest : public AuthoringWindowTest {
protected:
    StatusAfterCommandsTest() : AuthoringWindowTest("statuscmd") {}
    // A panel that does not exist reads as empty text, so a comparison with an expected text fails
    // with a message instead of dereferencing null.
    QString Panel(int i) { return form->StatusPanel(i) ? form->StatusPanel(i)->text() : QString(); }

    // Opens the book and checks that it starts unchanged.
    void OpenUnchanged()
    {
        OpenWindowOn(authtest::WriteBook(env.dir + "/estado.nxh", {"uno dos"}));
        ASSERT_FALSE(form->IsModified());
        ASSERT_EQ(Panel(1).toStdString(), "");
    }

    // Saves through the menu and reads the saved book.
    void SaveAndRead(TNXHset& saved)
    {
        // The ASSERT macros can only stand in a function returning void, so the book comes back
        // through the reference. The modified flag is checked before the file is read, which shows
        // that the save has finished.
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
        ASSERT_FALSE(form->IsModified());
        ASSERT_TRUE(saved.SetNXHFileName(file));
    }
};

TEST_F(StatusAfterCommandsTest, ACharacterSetChosenInTheBooksPropertiesShowsTheBookChanged)
{
    OpenUnchanged();
    bool chosen = false;
    // The handler is set up before the menu click, because the dialog is modal and has to be
    // answered while it is open.
    ModalAnswer properties(tometest::modalOf<QDialog>(), [&](QWidget* dialog) {
        auto* charsets = dialog->findChild<QComboBox*>(QStringLiteral("CBchar"));
        // Without the combo box or the entry the row is -1: chosen stays false, the dialog is left
        // with Cancel, and the test stops at the check of chosen below.
        const int row = charsets ? charsets->findText(QStringLiteral("Europa oriental")) : -1;
        if (row >= 0) {
            // The choice brings a warning a moment later.
            ModalAnswer warning(tometest::messageBoxSaying(QStringLiteral("juego de caracteres")),
                                [](QWidget* box) { tometest::clickBoxButton(box, QMessageBox::Ok); });
            charsets->setCurrentIndex(row);
            // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so
            // the test emits it by hand.
            emit charsets->activated(row);
            chosen = tometest::waitUntil([&] { return warning.answered(); });
        }
        tometest::clickButton(dialog, chosen ? QStringLiteral("Ok") : QStringLiteral("Cancel"));
    });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Hipertexto", "Propiedades del corriente hipertexto"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return properties.answered(); }));
    ASSERT_TRUE(chosen) << "no character set chosen";
    QCoreApplication::processEvents();

    EXPECT_TRUE(form->IsModified());
    EXPECT_EQ(Panel(1).toStdString(), kModified);

    TNXHset saved;
    SaveAndRead(saved);
    // The saved book must hold the value that belongs to the entry chosen above, so the status
    // text stood for a real change.
    EXPECT_EQ(saved.GetFontCharSet(), 238);
}

TEST_F(StatusAfterCommandsTest, AKeywordAddedToThePageInTheKeywordsWindowShowsTheBookChanged)
{
    OpenUnchanged();
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Hipertexto", "Palabras claves"}));
    ASSERT_TRUE(tometest::waitUntil([] { return TFKeywords::Existing() && TFKeywords::Existing()->isVisible(); }));
    TFKeywords* keywords = TFKeywords::Existing();
    ASSERT_TRUE(tometest::showAndActivate(keywords));

    // A new global keyword, named in place, then given to the page.
    QTest::mouseClick(keywords->NuovaParolaGlobale, Qt::LeftButton);
    // A line edit holding the focus is the sign that the new entry is open for typing; keys sent
    // earlier would go elsewhere.
    ASSERT_TRUE(tometest::waitUntil([] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; }))
        << "the new keyword's name is not open for typing";
    QWidget* editor = QApplication::focusWidget();
    QTest::keyClicks(editor, "tortuga");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QTest::mouseClick(keywords->AddKeyGloToPage, Qt::LeftButton);
    ASSERT_TRUE(tometest::waitUntil([&] { return keywords->KeyList->count() == 1; })) << "the page got no keyword";

    // The main window says so while the keywords window is in front.
    EXPECT_TRUE(form->IsModified());
    EXPECT_EQ(Panel(1).toStdString(), kModified);

    // Closed only after the status was read, so closing cannot be what refreshed the panel.
    keywords->close();
    TNXHset saved;
    SaveAndRead(saved);
    TNXHoggetto* page = saved.FindObject(0, 0);
    ASSERT_NE(page, nullptr);
    // Searching backwards from position 0 can match only at the start: a text beginning with
    // "tortuga" gives 0, "una tortuga" gives npos.
    EXPECT_EQ(KeywordSlots::MemoText(saved, *page).rfind("tortuga", 0), 0u) << KeywordSlots::MemoText(saved, *page);
}

TEST_F(StatusAfterCommandsTest, TheCaretPlaceFollowsEveryTypedCharacterOfANewBook)
{
    OpenUnchanged();
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Nuevo ebook/elibro"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return form->CurrentFileName() == kUntitled && Box(); }));
    QCoreApplication::processEvents();
    // Fetched after the new book is shown, since the box of the book opened before may be gone.
    TNXHbox* box = Box();
    box->setFocus();
    QCoreApplication::processEvents();

    const std::string text = "Una tortuga camina muy despacio";
    // Mismatches are gathered, so one run reports every wrong place instead of stopping at the
    // first.
    QStringList wrong;
    for (size_t i = 0; i < text.size(); ++i) {
        QTest::keyClicks(box, QString(QChar(text[i])));
        QCoreApplication::processEvents();
        // The text has no line break, so the first number stays 0 while the second counts the
        // characters typed: "0: 1" after "U", "0: 31" after the last "o".
        const QString want = QStringLiteral("0: %1").arg(i + 1);
        if (Panel(0) != want)
            wrong << want + " shown as " + Panel(0);
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join("; ").toStdString();
    EXPECT_EQ(Panel(1).toStdString(), kModified);
}

} // namespace statusAfterCommandsTest
