// Editing and preview: what each mode shows, F11, the edit password and
// the query-view button.
#include "AuthoringFixture.h"
#include "../foundation/DialogDriver.h"

#include "authoring/uEditModeCommands.h"
#include "book/uNXHrecord.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

namespace editModeTest {

using authtest::S;

// Items visible only while editing, as the designed window names them
// (those the window has).
const char* const kEditingOnly[] = {
    "NewButton", "BFileExport", "BEbook", "BfileSave", "FileSaveItem", "SaveSFXebook1", "SaveMobiEpub1",
    "Esporta1", "Newebookimportingdocrtf1", "FileSaveAsItem", "Salvacomemodello1", "Importa1", "Listapagine1",
    "EditCutItem", "EditPasteItem", "EditUndoItem", "Incollapaginada1", "Pastefromtemplate1", "CercaSostituisci2",
    "Inserisci1", "Formato1", "Opzioni1", "Collegamentospecialevelocea1", "Proprietaipertesto1", "Passwords1",
    "Mostracornici1", "Pagina11", "Pagina12", "Vaiapagina1", "Paginedellipertesto1", "Albumimmaginiefiles1",
    "Ordinepredefinitopagine1", "Slides1", "Parolechiave1", "Ricercheipertestualiecancellazioni1",
    "Diagrammadeicollegamenti1", "Cancellapagine1", "Editacornicedasola1", "PscegliPag1", "SalvaDispCornici",
    "Caricadisposizionecornici1", "Edita1", "AggiungiZona2", "DefCollImage", "DefCollSpecImage", "Img50perc",
    "Img100perc", "ProprietaTabella", "Selezionatabella1", "Aggiungi1", "ProprietaOggettoIn", "ProprietaBottoni",
    "Vaiapaginariferita1", "Vaiapaginariferita2",
};
// Visible in both modes.
const char* const kBothModes[] = {"EditCopyItem", "FileOpenItem", "Copertina1", "Indietro1", "FilePrintItem"};

// The framework makes a new fixture for each test, so window, environment and recorded message
// boxes are not shared between tests.
class EditModeTest : public ::testing::Test, protected authtest::TBookWindow {
protected:
    // The running test's name becomes the environment's name, which keeps the tests' environments
    // apart.
    EditModeTest() : env(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        dir = S(env.dir) + "/";
        // Offscreen no hand holds a pointer: the one the toolkit makes up
        // (at 10, 10, on the window's menu bar) stands outside the window,
        // so that no menu it hovers tells the status bar of itself when a
        // box closes and the window is told where the pointer rests.
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QCursor::setPos(-1000, -1000);
    }
    // Visibility of an item within its menu or toolbar.
    bool Shown(const char* name) { return form->Item(name)->isVisible(); }
    // Checks the whole window against one mode; `when` goes into the messages, since one test
    // calls this several times.
    void CheckMode(bool editing, const char* when)
    {
        EXPECT_EQ(form->Editor()->ReadOnly(), !editing) << when;
        // The two switches are opposites: the edit button is down while editing, the read-only
        // item is checked in preview.
        EXPECT_EQ(form->Item("EditButton")->isChecked(), editing) << when;
        EXPECT_EQ(form->Item("Sololettura1")->isChecked(), !editing) << when;
        EXPECT_EQ(form->StatusSimple(), !editing) << when;
        EXPECT_EQ(form->Toolbar("ToolbarEdit")->isVisible(), editing) << when;
        EXPECT_EQ(Shown("Ricaricapagina1"), !editing) << when;
        for (const char* name : kEditingOnly) {
            // The list may name items this window lacks. They are skipped here because Shown
            // dereferences the item without testing it.
            if (form->Item(name)) {
                EXPECT_EQ(Shown(name), editing) << name << " " << when;
            }
        }
        // There is no such test here: these items have to exist.
        for (const char* name : kBothModes)
            EXPECT_TRUE(Shown(name)) << name << " " << when;
        for (const char* name : {"Immagine2", "Tabella2", "Oggetto1"}) {
            // These three are checked only in preview, where they must be hidden. While editing,
            // nothing is required of them.
            if (!editing) {
                EXPECT_FALSE(Shown(name)) << name << " " << when;
            }
        }
        // Expected hidden in both modes, if the window has it.
        if (QAction* cut = form->Item("Taglia9")) {
            EXPECT_FALSE(cut->isVisible()) << when;
        }
    }
    // Writes a one-page book protected by the given password and returns its path. The book object
    // is local, so the window gets it only through the file.
    std::string Locked(const char* password)
    {
        TNXHset book;
        book.NewBook();
        // The zero byte is added to a std::string because one inside the literal would end the
        // text when converted. The stream is handed over with its ownership.
        book.NewObject(TOggettiHel::testoHtml)
            ->SetMemoryData(std::make_unique<TMemoryStream>(std::string("<Z S0 >cerrado") + '\0'));
        // The protection flag and the password are separate header fields, and both must be set
        // before the book is saved.
        book.Header().Set(BookHdr::EditProtected, uint8_t(1));
        book.Header().Set(BookHdr::EditPassword, std::string(password));
        const std::string name = dir + "cerrado.nxh";
        // EXPECT rather than ASSERT, since ASSERT returns without a value and would not compile in
        // a function that returns a string.
        EXPECT_TRUE(SaveBook(book, name, 2, false));
        return name;
    }
    // Presses the edit button with a password typed, or the box cancelled.
    void PressEditWith(const char* typed)
    {
        // The driver must exist before the trigger, which does not return until the password box
        // is closed. A null `typed` means cancel; an empty string would still be typed and
        // confirmed.
        tometest::DialogDriver driver([typed](QDialog* d) {
            if (!typed)
                return d->reject();
            d->findChild<QLineEdit*>(QStringLiteral("Edit"))->setText(QString::fromUtf8(typed));
            d->findChild<QPushButton*>(QStringLiteral("OK"))->click();
        });
        form->Item("EditButton")->trigger();
        QCoreApplication::processEvents();
        // Without this, a command that never asked for the password could pass unnoticed.
        EXPECT_TRUE(driver.Answered());
    }

    authtest::AuthoringEnv env;
    platform::MessageBoxAnswerer boxes;
    // Ends in a slash, so file names are appended directly.
    std::string dir;
};

// Goes through the modes in sequence: editing, preview, editing, then preview by the other switch.
// Each step relies on the state the one before left.
TEST_F(EditModeTest, F11SwitchesBetweenEditingAndPreviewAndEveryItemFollows)
{
    StartWindow(authtest::WriteBook(QString::fromStdString(dir + "libro.nxh"), {"uno", "dos"}));
    Reopen();
    CheckMode(true, "opened");
    // The shortcut is only compared; the switching itself is done by triggering the item that
    // carries it.
    EXPECT_EQ(form->Item("Sololettura1")->shortcut(), QKeySequence(Qt::Key_F11));

    form->Item("Sololettura1")->trigger();
    QCoreApplication::processEvents();
    CheckMode(false, "after F11");
    form->Item("Sololettura1")->trigger();
    QCoreApplication::processEvents();
    CheckMode(true, "after F11 twice");

    form->Item("EditButton")->trigger();
    QCoreApplication::processEvents();
    CheckMode(false, "edit button up");

    // With the query view down the edit button stays up.
    form->Item("BDBloc")->setChecked(true);
    form->Item("EditButton")->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->Item("EditButton")->isChecked());
    EXPECT_TRUE(form->Editor()->ReadOnly());
    form->Item("BDBloc")->setChecked(false);
    // Changing modes in a book without a password must not bring up a message box.
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(EditModeTest, TheEditPasswordIsAskedRightWrongAndCancelled)
{
    // Opening a protected book asks nothing: it comes up in preview, and the password is needed
    // only when the edit button is pressed.
    StartWindow(Locked("secreto"));
    Reopen();
    CheckMode(false, "opened locked");
    EXPECT_FALSE(form->IsEditSession());

    struct TCase {
        // A null pointer stands for cancelling the box.
        const char* typed;
        bool editing;
    } cases[] = {{"otra", false}, {nullptr, false}, {"secreto", true}};
    // The order matters. Wrong and cancelled attempts leave the window in preview, ready for the
    // next one, while the right password starts editing, after which the button would switch back
    // instead of asking.
    for (const TCase& c : cases) {
        boxes.clearShown();
        // An answer is queued only when an error box is expected, so none is left over for a later
        // box.
        if (!c.editing)
            boxes.answerNext(platform::msgresult::Ok);
        PressEditWith(c.typed);
        // The null case is replaced first, because a std::string must not be built from a null
        // pointer.
        const std::string what = c.typed ? c.typed : "(cancelled)";
        CheckMode(c.editing, what.c_str());
        EXPECT_EQ(form->IsEditSession(), c.editing) << what;
        if (c.editing) {
            EXPECT_TRUE(boxes.shown().empty()) << what;
        } else {
            ASSERT_EQ(boxes.shown().size(), 1u) << what;
            EXPECT_EQ(boxes.shown()[0].text, "¡Error en la contraseña!");
        }
    }
    EXPECT_TRUE(TEditModeCommands::PasswordMatches(".", "x"));
    EXPECT_TRUE(TEditModeCommands::PasswordMatches("", "x"));
}

TEST_F(EditModeTest, ASlideTimeMovesOnOnlyInPreview)
{
    TNXHset book;
    book.NewBook();
    TNXHoggetto* cover = book.NewObject(TOggettiHel::testoHtml);
    cover->SetMemoryData(std::make_unique<TMemoryStream>(std::string("<Z S0 >portada") + '\0'));
    TNXHoggetto* next = book.NewObject(TOggettiHel::testoHtml);
    next->SetMemoryData(std::make_unique<TMemoryStream>(std::string("<Z S0 >siguiente") + '\0'));
    // The shortest slide time: the next page after 100 ms.
    cover->Rec().Set(RecPage::SlideDelay, int16_t(0));
    // The link stores the target's id, so the next page has to be created first. The editor's page
    // numbers are compared with Index() instead.
    cover->Rec().Set(RecPage::NextSlide, next->GetId());
    const int32_t coverPage = cover->Index();
    const int32_t nextPage = next->Index();
    const std::string name = dir + "diapositivas.nxh";
    ASSERT_TRUE(SaveBook(book, name, 2, false));

    StartWindow(name);
    Reopen();
    ASSERT_EQ(form->Editor()->MainPageNumber(), coverPage);
    ASSERT_FALSE(form->Editor()->ReadOnly());
    // Five times the slide time of 100 ms, so a timer running by mistake would have turned the
    // page by now.
    QTest::qWait(500);
    EXPECT_EQ(form->Editor()->MainPageNumber(), coverPage) << "opened for editing";
    EXPECT_FALSE(form->Editor()->Modified());
    EXPECT_FALSE(form->IsModified());

    // Preview shows the cover again and moves on; editing again stays.
    form->Item("Sololettura1")->trigger();
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->Editor()->ReadOnly());
    // Showing the cover in preview starts its slide time, and the switch back follows at once,
    // before 100 ms are likely to pass. The wait below then proves that the pending page turn was
    // dropped.
    form->Editor()->SetMainPageNumber(coverPage);
    form->Item("Sololettura1")->trigger();
    QCoreApplication::processEvents();
    ASSERT_FALSE(form->Editor()->ReadOnly());
    // The state is remembered rather than expected to be false, since only a change during the
    // wait matters.
    const bool modified = form->IsModified();
    QTest::qWait(500);
    EXPECT_EQ(form->Editor()->MainPageNumber(), coverPage) << "after leaving preview";
    EXPECT_EQ(form->IsModified(), modified);

    form->Item("Sololettura1")->trigger();
    QCoreApplication::processEvents();
    // The same steps without leaving preview: this shows that the slide does work, so the two
    // waits above did not pass merely because the link was broken.
    form->Editor()->SetMainPageNumber(coverPage);
    QTest::qWait(500);
    EXPECT_EQ(form->Editor()->MainPageNumber(), nextPage) << "the slide moves on in preview";
    EXPECT_TRUE(boxes.shown().empty());
}

} // namespace editModeTest
