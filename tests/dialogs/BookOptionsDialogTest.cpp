// The book options dialog and its passwords tab over a small open book:
// the header fields at their offsets, the reader window text, the edit
// password kept as a digest, character sets, carried properties, and the
// global page passwords (rows from the password file, masked texts, page
// slots changed only at OK, the file rewritten, protected pages saved and
// read back enciphered).
#include "DialogFixture.h"
#include "book/uNXHListView.h"
#include "book/uNXHrecord.h"
#include "book/uPagePasswords.h"
#include "book/uRdWindow.h"
#include "dialogs/u3opzHyp.h"
#include "dialogs/uPagePasswordsTab.h"
#include "dialogs/uRegisterBookOptionDialogs.h"
#include "foundation/u3Utils_files.h"
#include "foundation/uHtmlEntity.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "tools/uKoSpellChecker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace bookOptionsDialogTest {

using namespace dialogfixture;

namespace {

// Each test gets its own scratch folder, where the settings and the password file live. The book,
// its pages and the editor are not declared here but come from the base fixture. A test opens the
// dialog with Open, works on its widgets, and ends with Ok or a click on BAnnulla; what was stored
// is then read from the book or seen by opening again.
class BookOptionsDialogTest : public LinkDialogFixture {
protected:
    void SetUp() override
    {
        LinkDialogFixture::SetUp();
        dir = tometest::newScratchSubdir("bookoptions");
        // The variable must point to the scratch folder before the store is reset, so that the
        // settings used afterwards belong to this test.
        env.set("TOME_CONFIG_DIR", dir + "/config");
        QDir().mkpath(dir + "/config");
        SettingsStore::reset();
        RegisterBookOptionDialogs();
        // This only gives the book a path. The file exists once WritePasswordFile or an accepted
        // dialog has written it, so a test that does neither starts without passwords.
        book.SetPasswordFile((dir + "/libro.tsp").toStdString());
    }
    void TearDown() override
    {
        // The dialog was given the address of the editor, so it has to go before the base fixture
        // takes down what it set up. Left to the member's destructor, it would outlive that step.
        dialog.reset();
        LinkDialogFixture::TearDown();
        SettingsStore::reset();
    }
    // ShowPasswords is set between construction and show. A dialog left by Cancel is still held
    // here; the assignment destroys it only after the new one has been built.
    TFopzHyp& Open(bool passwords = false)
    {
        dialog = std::make_unique<TFopzHyp>(nullptr, &editor);
        dialog->ShowPasswords = passwords;
        dialog->show();
        return *dialog;
    }
    // For the cases where OK must be accepted. The dialog is destroyed at the end, so a tab, row
    // or other widget taken from it may not be used after this call. Where OK is expected to be
    // held back, the test clicks BOk itself.
    void Ok()
    {
        dialog->BOk->click();
        EXPECT_TRUE(dialog->OkPressed);
        dialog.reset();
    }
    TNXHoggetto& Props() { return *book.GetPropertiesObject(); }
    // The section line is added here; callers pass only lines of the form pass3=tres, each ended
    // by CR LF. Call it before Open, since the rows are expected to be there as soon as the dialog
    // is shown.
    void WritePasswordFile(const std::string& lines)
    {
        tometest::writeFile(QString::fromStdString(book.PasswordFile()),
                            QByteArray::fromStdString("[globalpasswords]\r\n" + lines));
    }
    // The raw number in the page record. The tests meet 255 on a fresh page, 0 on a freed one, 128
    // + n on a page that has password n and is readable in memory, and plain n on a page stored
    // enciphered. Password 3 therefore shows as 131 and password 5 as 133.
    int Slot(TNXHoggetto* page) { return page->Rec().Get(RecPage::PasswordSlot); }
    // Asks the tab of the dialog now open, so it works only between Open and Ok.
    QTreeWidgetItem* PageRow(TNXHoggetto* page) { return dialog->PasswordsTab()->PageRow(*page); }

    QString dir;
    tometest::ScopedEnv env;
    std::unique_ptr<TFopzHyp> dialog;
    // Answers are queued ahead of the message boxes, and shown() keeps the boxes that came, so a
    // test can check both their number and their text.
    platform::MessageBoxAnswerer answers;
};

} // namespace

TEST_F(BookOptionsDialogTest, TextsStoreAtTheirOffsetsAndNeverPassTheirFields)
{
    // A sentinel: an overlong text that ran past its field could change this number, which is
    // checked after every length.
    book.Header().Set(BookHdr::ChapterTree, 0x11223344);
    // One text that fills the field exactly, one that is a single character too long, and one far
    // beyond it.
    for (int length : {1256, 1257, 2000}) {
        Open();
        dialog->Etitolo->setText(QString(100, 'T'));
        dialog->Memo1->setPlainText(QString(length, 'm'));
        Ok();
        const std::string memo = book.Header().Get(BookHdr::Description);
        // The field may come back with zeros behind the text, so it is cut at the first one. If
        // there is none, find gives npos and the whole string is compared.
        EXPECT_EQ(memo.substr(0, memo.find('\0')), std::string(1256, 'm')) << length;
        // The description starts at offset 84 and holds 1256 characters, so its closing zero
        // stands at 84 + 1256 = 1340.
        EXPECT_EQ(book.Header().Data()[84 + 1256], 0) << "zero-terminated";
        EXPECT_EQ(book.Header().Get(BookHdr::ChapterTree), 0x11223344) << length;
        // The title is cut in the same way: of the 100 letters typed, 79 are kept.
        EXPECT_EQ(book.Header().Get(BookHdr::Title), std::string(79, 'T'));
    }
    // Shown again as stored.
    Open();
    // The last round typed 2000 characters; the dialog shows the 1256 that were kept, not the text
    // as typed.
    EXPECT_EQ(dialog->Memo1->toPlainText(), QString(1256, 'm'));
}

// One text and one check box are changed, then dropped. The empty rdwindow matters too: a
// cancelled dialog must not leave behind a window text the book did not have before.
TEST_F(BookOptionsDialogTest, CancelWritesNothing)
{
    book.Header().Set(BookHdr::Title, "Libro");
    Open();
    dialog->Etitolo->setText(QStringLiteral("Otro"));
    dialog->CBviewTOC->setChecked(true);
    dialog->BAnnulla->click();
    EXPECT_EQ(book.Header().Get(BookHdr::Title), "Libro");
    EXPECT_EQ(book.Header().Get(BookHdr::ShowChapterTree), 0);
    EXPECT_EQ(Props().GetProperty("rdwindow"), "");
}

TEST_F(BookOptionsDialogTest, TheReaderWindowTextIsReadFieldByFieldAndWrittenWhole)
{
    struct Case {
        const char* stored;
        int mode;
        bool size, noToolbars, pageTitle;
        int x;
    };
    // The fifth field is the width, the seventh the horizontal position and the ninth the page
    // title flag. In the second case the ninth is absent and counts as off. The third has the same
    // text as the first, but the window option in the header is 1, and that alone leaves CBsize
    // unchecked. In the last, the sixth field is no number: the width 640 is already taken, while
    // position and title flag keep 0 and off.
    const Case cases[] = {
        {"1,0,1,0,640,480,10,20,1,", 0, true, true, true, 10},
        {"1,0,1,0,640,480,10,20,", 0, true, true, false, 10},
        {"1,0,1,0,640,480,10,20,1,", 1, false, true, true, 10},
        // A malformed field stops the reading; what came before stays.
        {"1,0,1,0,640,x,10,20,1,", 0, true, true, false, 0},
    };
    for (const Case& c : cases) {
        Props().SetProperty("rdwindow", c.stored);
        book.Header().Set(BookHdr::ReaderWindowOption, static_cast<uint8_t>(c.mode));
        Open();
        EXPECT_EQ(dialog->CBsize->isChecked(), c.size) << c.stored;
        EXPECT_FALSE(dialog->CBnoMainMenu->isChecked());
        EXPECT_EQ(dialog->CBnoToolbars->isChecked(), c.noToolbars);
        EXPECT_EQ(dialog->EsizeX->value(), 640);
        EXPECT_EQ(dialog->EposX->value(), c.x) << c.stored;
        EXPECT_EQ(dialog->CBpagetitle->isChecked(), c.pageTitle) << c.stored;
        EXPECT_FALSE(dialog->CBpagetitle->isEnabled());
        dialog->BAnnulla->click();
    }
    // Eight fields go in and nine come out: OK writes the complete text from the controls, so the
    // missing title flag is added as "0,".
    Props().SetProperty("rdwindow", "1,0,1,0,640,480,10,20,");
    book.Header().Set(BookHdr::ReaderWindowOption, 0);
    Open();
    Ok();
    EXPECT_EQ(Props().GetProperty("rdwindow"), "1,0,1,0,640,480,10,20,0,");
    // Without a text the bars follow the full-window mode.
    Props().SetProperty("rdwindow", "");
    book.Header().Set(BookHdr::ReaderWindowOption, 1);
    Open();
    EXPECT_TRUE(dialog->CBnoMainMenu->isChecked() && dialog->CBnoToolbars->isChecked() &&
                dialog->CBnoTopBar->isChecked());
}

TEST_F(BookOptionsDialogTest, TheEditPasswordIsKeptOnlyAsItsDigest)
{
    book.Header().Set(BookHdr::Version, 2);
    Open();
    EXPECT_EQ(dialog->Epass->text(), QString());
    dialog->Epass->setText(QStringLiteral("secreto"));
    Ok();
    EXPECT_EQ(book.Header().Get(BookHdr::EditPassword), EditPasswordMarker());
    EXPECT_EQ(book.Header().Get(BookHdr::EditProtected), 1);
    // The kept digest is a part of the digest letters: up to 14 of them, starting at the third.
    // The header field holds only the marker, which says that a password exists.
    const std::string digest = DigestLetters("secreto", 16).substr(2, 14);
    EXPECT_EQ(Props().GetProperty("NewPHa_h"), digest);
    EXPECT_EQ(book.GetEditPasswordDigest(), digest);

    // Shown again: the placeholder, which OK leaves alone.
    Open();
    // The password cannot be shown again, as only its digest is kept. OK has to recognise the
    // placeholder as untouched; taken for a typed password, it would replace the digest with its
    // own.
    EXPECT_EQ(dialog->Epass->text(), QString::fromLatin1(TFopzHyp::kPasswordPlaceholder));
    Ok();
    EXPECT_EQ(Props().GetProperty("NewPHa_h"), digest);

    // A password of the older form, kept in clear, becomes marker and digest.
    book.Header().Set(BookHdr::EditPassword, "viejo");
    // Nothing is typed here. Opening and accepting the dialog is enough to convert the old text,
    // and the digest must be that of "viejo", not of the placeholder on show.
    Open();
    EXPECT_EQ(dialog->Epass->text(), QString::fromLatin1(TFopzHyp::kPasswordPlaceholder));
    Ok();
    EXPECT_EQ(book.Header().Get(BookHdr::EditPassword), EditPasswordMarker());
    EXPECT_EQ(Props().GetProperty("NewPHa_h"), DigestLetters("viejo", 16).substr(2, 14));

    // Emptied: no edit password.
    Open();
    dialog->Epass->clear();
    Ok();
    EXPECT_EQ(book.Header().Get(BookHdr::EditPassword), "");
}

TEST_F(BookOptionsDialogTest, CharacterSetsAndTheEntityFlagFollowTheChoice)
{
    // A known start: no named character set and the flag off, so that the values checked after OK
    // can only come from the choice made in the dialog.
    book.SetFontCharSet(255);
    book.SetCharSet("");
    SetKeepUpperChars(false);
    Open();
    EXPECT_EQ(dialog->CBchar->currentText(), QStringLiteral("Default"));
    // Símbolo has no HTML name: the field stays, the warning still comes.
    dialog->Echarset->setText(QStringLiteral("mio"));
    dialog->CBchar->setCurrentIndex(2);
    // In Qt setCurrentIndex does not emit activated, which stands for a choice made by the user,
    // so the test emits it.
    emit dialog->CBchar->activated(2);
    // The answer can be queued after the signal because the warning does not come inside it; it
    // appears while the ticks run.
    answers.answerNext(platform::msgresult::Ok);
    Ticks(2);
    EXPECT_EQ(dialog->Echarset->text(), QStringLiteral("mio"));
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_NE(answers.shown()[0].text.find("juego de caracteres"), std::string::npos);
    // Griego names its HTML set.
    dialog->CBchar->setCurrentIndex(8);
    emit dialog->CBchar->activated(8);
    answers.answerNext(platform::msgresult::Ok);
    Ticks(2);
    // The typed "mio" survived a choice without an HTML name, but gives way to one that has a
    // name.
    EXPECT_EQ(dialog->Echarset->text(), QStringLiteral("windows-1253"));
    Ok();
    // OK stores three things from the one choice: the number of the font character set, the HTML
    // name, and the flag that was off at the start.
    EXPECT_EQ(book.GetFontCharSet(), 161);
    EXPECT_EQ(book.GetCharSet(), "windows-1253");
    EXPECT_TRUE(KeepUpperChars()) << "the flag follows the character set just stored";
}

TEST_F(BookOptionsDialogTest, CarriedPropertiesLanguageAndPages)
{
    // The link is stored without its final slash, which OK adds. The prefix ends in a blank that
    // must survive, since trimming it would join the prefix to the title.
    Props().SetProperty("upgradelink", "http://libros.example/tomo");
    Props().SetProperty("titleprefix", "Mi ");
    book.Header().Set(BookHdr::SummaryPage, 77);
    book.Header().Set(BookHdr::Language, 1036);
    Open();
    EXPECT_EQ(dialog->RolePage(1), book.FindObject(0, 0)) << "a summary id naming no page shows the first page";
    const int fr = dialog->CBlang->findData(1036);
    ASSERT_GE(fr, 0);
    dialog->CBlang->setCurrentIndex(dialog->CBlang->findData(1036));
    Ok();
    EXPECT_EQ(Props().GetProperty("upgradelink"), "http://libros.example/tomo/");
    EXPECT_EQ(Props().GetProperty("titleprefix"), "Mi ");
    // The id 77 named no page, so the dialog fell back to the first one, and OK stores that page's
    // index in place of the stale id.
    EXPECT_EQ(book.Header().Get(BookHdr::SummaryPage), 0);
    EXPECT_EQ(book.Header().Get(BookHdr::Language), 1036) << "stored without a speller";
    Props().SetProperty("upgradelink", "http://");
    Open();
    Ok();
    EXPECT_EQ(Props().GetProperty("upgradelink"), "");

    // A header page raises the change stamps to save counter - 1.
    book.Header().Set(BookHdr::SaveCounter, 9);
    capa->SetChangeStamp(2);
    mapa->SetChangeStamp(20);
    Open();
    // Role 2 is the header page, as the stored index shows after OK; role 1, used above, is the
    // summary page.
    dialog->SetRolePage(2, mapa);
    dialog->MarkPagesChanged();
    EXPECT_EQ(capa->GetChangeStamp(), 8);
    EXPECT_EQ(mapa->GetChangeStamp(), 20);
    Ok();
    EXPECT_EQ(book.Header().Get(BookHdr::HeaderPage), mapa->Index());
    Open();
    // The button takes the header page away. The label then shows dots, and -1 is stored, because
    // 0 would be the index of a real page.
    dialog->SpeedButton2->click();
    EXPECT_EQ(dialog->LabelH->text(), QStringLiteral("..."));
    Ok();
    EXPECT_EQ(book.Header().Get(BookHdr::HeaderPage), -1);
}

TEST_F(BookOptionsDialogTest, ALanguageTheSpellerCannotTakeIsToldAndTheOldOneComesBack)
{
    QDir().mkpath(dir + "/dic");
    tometest::writeFile(dir + "/dic/es_ES.aff", "SET UTF-8\n");
    tometest::writeFile(dir + "/dic/es_ES.dic", "2\nhola\ncasa\n");
    SetSpellFolder("");
    // The dictionary search is limited to the scratch folder, so the result does not depend on
    // what the machine has installed. Only language 3082 can be opened there.
    SetSystemDictionaryFolders({(dir + "/dic").toStdString()});
    TKoHunspellChecker checker;
    checker.SetLanguage(3082);
    checker.Open();
    ASSERT_TRUE(checker.IsOpen());
    editor.SetLinkedSpellChecker(&checker);
    book.Header().Set(BookHdr::Language, 3082);
    Open();
    // French has no dictionary here.
    dialog->CBlang->addItem(QStringLiteral("francés"), 1036);
    dialog->CBlang->setCurrentIndex(dialog->CBlang->count() - 1);
    // Here the message comes during the click on OK, so its answer must be waiting beforehand.
    answers.answerNext(platform::msgresult::Ok);
    Ok();
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(answers.shown()[0].text, "Some problems with spell check");
    // After the failure the checker has to be open again in its former language. The book's own
    // setting is a separate matter and keeps the new choice.
    EXPECT_TRUE(checker.IsOpen());
    EXPECT_EQ(checker.Language(), 3082);
    EXPECT_EQ(book.Header().Get(BookHdr::Language), 1036) << "the book's language is stored all the same";
    EXPECT_FALSE(editor.ReadOnly());
    // The checker is a local object. The editor must let go of its address before the function
    // ends.
    editor.SetLinkedSpellChecker(nullptr);
    // The folder list is not part of the fixture, so it is put back by hand; otherwise later tests
    // in this process would search the scratch folder.
    SetSystemDictionaryFolders({"/usr/share/hunspell", "/usr/share/myspell/dicts", "/usr/share/myspell"});
}

// --- passwords -------------------------------------------------------------------------------

TEST_F(BookOptionsDialogTest, PasswordRowsComeFromTheFileMaskedAndTheFileKeepsExactlyTheRows)
{
    // The numbers 3 and 9 differ from the row positions 0 and 1, so a mix-up of row and password
    // number would show.
    WritePasswordFile("pass3=tres\r\npass9=nueve\r\n");
    Open(true);
    TPagePasswordsTab& tab = *dialog->PasswordsTab();
    ASSERT_TRUE(tab.Loaded());
    ASSERT_EQ(tab.ListViewPass->topLevelItemCount(), 2);
    EXPECT_EQ(tab.ListViewPass->topLevelItem(0)->text(1), QStringLiteral("3"));
    EXPECT_EQ(tab.ListViewPass->topLevelItem(1)->text(1), QStringLiteral("9"));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(tab.ListViewPass->topLevelItem(i)->text(0), QStringLiteral("*****")) << "never the text";

    tab.ListViewPass->topLevelItem(1)->setSelected(true);
    EXPECT_EQ(tab.SelectedPassword(), 9);
    // The button names the selected password by its number, and its text must not appear there
    // either.
    EXPECT_NE(tab.BAtutte->text().indexOf(QStringLiteral("#9")), -1);
    EXPECT_EQ(tab.BAtutte->text().indexOf(QStringLiteral("nueve")), -1);

    // A typed text keeps letters, digits and blanks only.
    tab.TextEdited(tab.ListViewPass->topLevelItem(1), QStringLiteral("  a&b <c>  d  "));
    EXPECT_EQ(tab.Passwords()[1].second, "a b  c  d");

    tab.ListViewPass->clearSelection();
    // Row 0 is password 3. Deleting asks first, hence the queued Yes; afterwards the selection
    // moves to a row that still exists.
    tab.ListViewPass->topLevelItem(0)->setSelected(true);
    answers.answerNext(platform::msgresult::Yes);
    tab.BCancPass->click();
    ASSERT_EQ(tab.ListViewPass->topLevelItemCount(), 1);
    EXPECT_EQ(tab.SelectedPassword(), 9) << "the first remaining row";
    Ok();
    const QByteArray file = tometest::readFile(QString::fromStdString(book.PasswordFile()));
    // The entry has to vanish from the file altogether, not stay with an empty value.
    EXPECT_EQ(file.indexOf("pass3"), -1);
    EXPECT_EQ(GetPagePassword(3, book), "");
    EXPECT_EQ(GetPagePassword(9, book), "a b  c  d");
}

// Shown, the two lists take the tab's height, with their captions right
// above them, not in the middle of an empty band.
TEST_F(BookOptionsDialogTest, ThePasswordListsTakeTheTabsHeightUnderTheirCaptions)
{
    Open(true);
    TPagePasswordsTab& tab = *dialog->PasswordsTab();
    dialog->show();
    dialog->PageControl1->setCurrentWidget(&tab);
    // Sizes and positions are set when the layout runs, so the pending events are handled before
    // anything is measured.
    QCoreApplication::processEvents();
    // The captions share one band, as high as the higher of their texts.
    int band = 0;
    // A caption that wraps its lines needs a height that depends on its width; for one that does
    // not, the size hint is enough.
    for (QLabel* caption : {tab.Label24, tab.Label26})
        band = std::max(band, caption->hasHeightForWidth() ? caption->heightForWidth(caption->width())
                                                           : caption->sizeHint().height());
    for (QLabel* caption : {tab.Label24, tab.Label26}) {
        SCOPED_TRACE(caption->objectName().toStdString());
        EXPECT_LE(caption->height(), band + 8) << "the captions' band is higher than their texts";
    }
    // The two lists have different classes, so both are cast to their common base to stand in one
    // list.
    for (QWidget* list : {static_cast<QWidget*>(tab.ListViewPass), static_cast<QWidget*>(tab.NXHListViewPag)}) {
        SCOPED_TRACE(list->objectName().toStdString());
        EXPECT_GT(list->height(), tab.height() * 2 / 3);
    }
    EXPECT_LT(tab.BAddPass->y() - tab.ListViewPass->y(), 10) << "Agregar stands at the list's top";
}

TEST_F(BookOptionsDialogTest, PageSlotsChangeOnlyAtOkAndCancelKeepsThem)
{
    WritePasswordFile("pass3=tres\r\n");
    const int fresh = Slot(capa);
    ASSERT_EQ(fresh, 255) << "a fresh page record";
    Open(true);
    TPagePasswordsTab& tab = *dialog->PasswordsTab();
    tab.ListViewPass->topLevelItem(0)->setSelected(true);
    // A check mark says which pages are meant for the password selected in the other list. It
    // becomes a pending slot, here 128 + 3 = 131, which the tab keeps apart from the page record.
    PageRow(capa)->setCheckState(0, Qt::Checked);
    PageRow(mapa)->setCheckState(0, Qt::Checked);
    tab.ShowPagesWithoutPassword();
    EXPECT_EQ(tab.PendingSlot(*capa), 131);
    EXPECT_EQ(PageRow(capa)->checkState(0), Qt::Unchecked) << "capa has a password now";
    EXPECT_EQ(Slot(capa), fresh) << "nothing reaches the page before OK";
    // Cancel throws the pending slots away: both pages still have the 255 they started with.
    dialog->BAnnulla->click();
    EXPECT_EQ(Slot(capa), fresh);
    EXPECT_EQ(Slot(mapa), fresh);

    Open(true);
    dialog->PasswordsTab()->ListViewPass->topLevelItem(0)->setSelected(true);
    PageRow(capa)->setCheckState(0, Qt::Checked);
    PageRow(mapa)->setCheckState(0, Qt::Checked);
    Ok();
    EXPECT_EQ(Slot(capa), 131);
    EXPECT_EQ(Slot(mapa), 131);
    // A page that was not checked keeps its old value, although OK has written the others.
    EXPECT_EQ(Slot(indice), fresh);

    // With no password selected, checking a protected page frees it at OK.
    Open(true);
    PageRow(capa)->setCheckState(0, Qt::Checked);
    Ok();
    // A freed page gets 0, not the 255 of a fresh record. The other protected page was not checked
    // this time and keeps its password.
    EXPECT_EQ(Slot(capa), 0);
    EXPECT_EQ(Slot(mapa), 131);
}

TEST_F(BookOptionsDialogTest, OnePasswordForEveryPageAndNumbersBelow127)
{
    Open(true);
    TPagePasswordsTab& tab = *dialog->PasswordsTab();
    // There is no password file, so numbering starts at 1. The new row opens its text field at
    // once, which is why Editing() is already true.
    tab.AddPassword();
    ASSERT_TRUE(tab.Editing());
    EXPECT_EQ(tab.Passwords().front().first, 1);
    // Typing ends with OK: the dialog stays open, the question comes.
    auto* edit = tab.ListViewPass->findChild<QLineEdit*>(QStringLiteral("PasswordEdit"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    edit->setText(QStringLiteral("clave"));
    answers.answerNext(platform::msgresult::Yes);
    // This click does not go through Ok(), which would demand OkPressed. The first OK only ends
    // the typing and brings the question; the second, below, stores the result.
    dialog->BOk->click();
    EXPECT_FALSE(dialog->OkPressed);
    EXPECT_FALSE(tab.Editing());
    Ok();
    // The Yes gave password 1 to every page, none of them checked by hand: 128 + 1 = 129.
    for (TNXHtesto* page : {capa, indice, mapa})
        EXPECT_EQ(Slot(page), 129);
    EXPECT_EQ(GetPagePassword(1, book), "clave");

    // Numbers run to 126: 127 deciphered would read as no password.
    std::string lines;
    // All usable numbers are taken, so AddPassword has none left and the list stays at 126 rows.
    // Number 127 would give the slot 128 + 127 = 255, the very value of a fresh page.
    for (int n = 1; n <= 126; ++n)
        lines += "pass" + std::to_string(n) + "=p" + std::to_string(n) + "\r\n";
    WritePasswordFile(lines);
    Open(true);
    dialog->PasswordsTab()->AddPassword();
    EXPECT_EQ(dialog->PasswordsTab()->ListViewPass->topLevelItemCount(), 126);
    dialog->BAnnulla->click();
}

TEST_F(BookOptionsDialogTest, EnterInANewPasswordEndsTheTypingAndKeepsTheDialogOpen)
{
    const int slot = Slot(capa);
    Open(true);
    TPagePasswordsTab& tab = *dialog->PasswordsTab();
    tab.BAddPass->click();
    auto* edit = tab.ListViewPass->findChild<QLineEdit*>(QStringLiteral("PasswordEdit"));
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, QStringLiteral("secreta"));
    // The question comes while the Return key is being handled, so the answer is queued before the
    // key is sent.
    answers.answerNext(platform::msgresult::No);
    // In a Qt dialog Return normally presses the default button. The text field must keep the key
    // to itself, or the dialog would close with the password just typed.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(dialog->OkPressed) << "Enter only ends the typing";
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(tab.Editing());
    EXPECT_EQ(answers.shown().size(), 1u) << "the one-password question";
    ASSERT_EQ(tab.ListViewPass->topLevelItemCount(), 1);
    EXPECT_EQ(tab.ListViewPass->topLevelItem(0)->text(0), QStringLiteral("*****"));
    Ok();
    // The No concerns only the pages: the password itself is still written to the file.
    EXPECT_EQ(GetPagePassword(1, book), "secreta");
    EXPECT_EQ(Slot(capa), slot) << "the question was answered no";
}

TEST_F(BookOptionsDialogTest, ProtectedPagesAreSavedEncipheredAndReadBack)
{
    WritePasswordFile("pass5=cinco\r\n");
    Open(true);
    dialog->PasswordsTab()->ListViewPass->topLevelItem(0)->setSelected(true);
    PageRow(capa)->setCheckState(0, Qt::Checked);
    PageRow(mapa)->setCheckState(0, Qt::Checked);
    Ok();
    editor.ClearView();
    const std::string path = (dir + "/libro.nxh").toStdString();
    ASSERT_TRUE(SaveBook(book, path, 2, false));

    TNXHset again;
    ASSERT_TRUE(LoadBook(again, path));
    // Looks a page up by name in the book just read. FindObject may give null for an index, so
    // that is checked before the name; an unknown name gives null.
    auto named = [&](const std::string& name) -> TNXHoggetto* {
        for (int i = 0; i < again.ObjectCount(0); ++i)
            if (TNXHoggetto* p = again.FindObject(0, i); p && p->GetName() == name)
                return p;
        return nullptr;
    };
    TNXHoggetto* first = named("Capa");
    TNXHoggetto* second = named("Mapa de capas");
    ASSERT_TRUE(first && second);
    // In the file the slot is the bare number 5. The 128 is added only once the page has been
    // deciphered, as the 133 further down shows.
    EXPECT_EQ(Slot(first), 5) << "stored enciphered";
    EXPECT_EQ(Slot(second), 5);
    EXPECT_NE(Slot(named("\xCDndice")), 5);
    EXPECT_EQ(first->MemoryData()->Bytes().find("capa"), std::string::npos);
    // The book's password file came along with the save.
    EXPECT_TRUE(DecodifIfNeeded(*first));
    EXPECT_EQ(Slot(first), 133);
    EXPECT_EQ(first->MemoryData()->Bytes().substr(0, 11), "<Z S0 >capa");
}

TEST_F(BookOptionsDialogTest, ADoubleClickedPageIsShownAndThePageItEndsOnIsSelected)
{
    Open(true);
    TPagePasswordsTab& tab = *dialog->PasswordsTab();
    TNXHoggetto* shown = nullptr;
    // The callback stands for a preview in which the user moves on: it is given the page that was
    // double-clicked and returns the one where the preview ended. The tab must select the returned
    // page, so the two are made different.
    tab.OnPreviewPage = [&](TNXHoggetto* page) {
        shown = page;
        return static_cast<TNXHoggetto*>(mapa);
    };
    emit tab.NXHListViewPag->itemDoubleClicked(PageRow(capa), 0);
    EXPECT_EQ(shown, capa);
    EXPECT_EQ(tab.NXHListViewPag->SelectedObject(), mapa);
}

} // namespace bookOptionsDialogTest
