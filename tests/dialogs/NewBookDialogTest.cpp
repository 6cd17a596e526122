// The new book dialog over real book files in scratch folders.
#include "DialogFixture.h"

#include "dialogs/u3newHyp.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uflview_controls.h"

#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace newBookDialogTest {

using namespace dialogfixture;

namespace {

// Both fields are set before show(), and the tests read the current tab and the lists as soon as
// this returns. An empty `file` stands for no existing book.
std::unique_ptr<TFNewHyp> NewBookDialog(const std::string& templates, const std::string& file = {})
{
    auto d = std::make_unique<TFNewHyp>();
    d->TemplateFolder = QString::fromStdString(templates);
    d->FileName = file;
    d->show();
    return d;
}

// Finds the first row whose first column contains `name` and gives nullptr when there is none. The
// match is on part of the text, so callers can leave out the extension.
QTreeWidgetItem* NewBookRow(TKoFileListView* list, const QString& name)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0).contains(name))
            return list->topLevelItem(i);
    return nullptr;
}

} // namespace

TEST(NewBookChoice, ExtensionInAnyCase)
{
    const std::string folder = Folder("newbook-ext");
    SaveBookFile(folder + "a.nxh", {"A"});
    // The copies hold the same bytes as a.nxh, so a different answer for c.txt can come only from
    // its extension.
    QFile::copy(QString::fromStdString(folder + "a.nxh"), QString::fromStdString(folder + "B.NXH"));
    QFile::copy(QString::fromStdString(folder + "a.nxh"), QString::fromStdString(folder + "c.txt"));
    struct Case {
        std::string path;
        bool usable;
    };
    // none.nxh has the right extension but is not on disk: the extension alone does not make a
    // choice usable, and neither does an empty path.
    for (const Case& c : {Case{folder + "a.nxh", true}, Case{folder + "B.NXH", true}, Case{folder + "c.txt", false},
                          Case{folder + "none.nxh", false}, Case{"", false}})
        EXPECT_EQ(TFNewHyp::UsableChoice(c.path), c.usable) << c.path;
}

TEST(NewBookDialog, EmptyTemplateFolderLeavesOnlyTheBlankBook)
{
    const std::string empty = Folder("newbook-empty");
    auto d = NewBookDialog(empty);
    // Without templates and without a file name the dialog still opens on the template tab, where
    // there is nothing to accept.
    EXPECT_EQ(d->PageControl1->currentWidget(), d->TSmodel);
    EXPECT_FALSE(d->BOk->isEnabled());
    // Changing the tab is enough to enable OK, because a blank book needs no file to be chosen.
    d->PageControl1->setCurrentWidget(d->TSnuovo);
    EXPECT_TRUE(d->BOk->isEnabled());
    d->BOk->click();
    // Result 1 with an empty FileName is how a blank book is told apart from a template, which
    // comes back with its path.
    EXPECT_EQ(d->result(), 1);
    EXPECT_EQ(d->property("FileName").toString(), QString());
}

TEST(NewBookDialog, TemplatesPreviewOnceAndOkGivesThePath)
{
    const std::string templates = Folder("newbook-templates");
    SaveBookFile(templates + "informe.nxh", {"Portada del informe", "Dos"});
    SaveBookFile(templates + "carta.nxh", {"Portada de la carta"});
    auto d = NewBookDialog(templates);
    ASSERT_EQ(d->ModelliList->topLevelItemCount(), 2);
    EXPECT_TRUE(d->BOk->isEnabled());
    // One template is already chosen and previewed when the dialog appears, and that costs exactly
    // one load.
    EXPECT_EQ(d->LoadCount(), 1);
    EXPECT_GE(d->PreviewMod->MainPageNumber(), 0);
    const std::string first = d->EditMod->text().toStdString();

    // Choosing the same template again does not load it again.
    QTreeWidgetItem* row = d->ModelliList->currentItem();
    // clearSelection() leaves the current item as it was, so the selection goes away and comes
    // back on the same row. The count must stay at 1.
    d->ModelliList->clearSelection();
    row->setSelected(true);
    EXPECT_EQ(d->LoadCount(), 1);
    // The test does not assume which template is listed first. If the path in EditMod contains
    // "carta", the other row is "informe", and the other way round.
    QTreeWidgetItem* other = NewBookRow(d->ModelliList, first.find("carta") != std::string::npos
                                                            ? QStringLiteral("informe")
                                                            : QStringLiteral("carta"));
    ASSERT_NE(other, nullptr);
    d->ModelliList->setCurrentItem(other);
    EXPECT_EQ(d->LoadCount(), 2);

    // click() does not move the focus, so it is given to the button first; OK pressed with the
    // focus in a file field may search instead of closing.
    d->BOk->setFocus();
    d->BOk->click();
    EXPECT_EQ(d->result(), 1);
    EXPECT_EQ(d->FileName, d->ModelliList->GetItemPath(other));
    EXPECT_NE(d->FileName, first);
}

TEST(NewBookDialog, EnterInTheFileFieldSearchesInsteadOfClosing)
{
    const std::string books = Folder("newbook-existing");
    SaveBookFile(books + "sub/libro.nxh", {"Libro"});
    // The template folder is empty here, so it is the file name that brings the dialog up on the
    // existing-book tab, with the list in the file's folder and a row already current.
    auto d = NewBookDialog(Folder("newbook-none"), books + "sub/libro.nxh");
    EXPECT_EQ(d->PageControl1->currentWidget(), d->TSdaEsis);
    EXPECT_EQ(d->FileListAI->Directory(), books + "sub/");
    ASSERT_NE(d->FileListAI->currentItem(), nullptr);
    EXPECT_TRUE(d->BOk->isEnabled());

    // A typed full path: the list goes there; the dialog stays open.
    SaveBookFile(books + "otro/segundo.nxh", {"Segundo"});
    d->EditFileAI->setFocus();
    d->EditFileAI->setText(QString::fromStdString(books + "otro/segundo.nxh"));
    // Return in a QDialog normally presses the default button, so the field has to take the key
    // for itself to keep the dialog open.
    QTest::keyClick(d->EditFileAI, Qt::Key_Return);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->FileListAI->Directory(), books + "otro/");
    EXPECT_EQ(d->FileListAI->GetItemPath(d->FileListAI->currentItem()), books + "otro/segundo.nxh");
    // OK while the field has the focus searches too.
    d->EditFileAI->setFocus();
    d->EditFileAI->setText(QString::fromStdString(books + "sub/libro.nxh"));
    // Called directly, so the focus stays in the field and this first OK goes to the typed path.
    // Once the focus is on the button, the same call accepts the row that the search found.
    d->BOkClick();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->FileListAI->Directory(), books + "sub/");
    d->BOk->setFocus();
    d->BOkClick();
    EXPECT_EQ(d->result(), 1);
    EXPECT_EQ(d->FileName, books + "sub/libro.nxh");
}

TEST(NewBookDialog, ShowAtStartIsStoredHoweverTheDialogCloses)
{
    WriteOption("NuovoDa", "1");
    {
        // This block destroys the dialog before the option is read back.
        auto d = NewBookDialog(Folder("newbook-start"));
        EXPECT_TRUE(d->ShowAtStart->isChecked());
        d->ShowAtStart->setChecked(false);
        // Result 2 is a way out other than OK, and the unticked box is stored all the same.
        d->BLastfile->click();
        EXPECT_EQ(d->result(), 2);
    }
    EXPECT_EQ(ReadOption("NuovoDa"), "0");
    auto d = NewBookDialog(Folder("newbook-start"));
    EXPECT_FALSE(d->ShowAtStart->isChecked());
    d->ShowAtStart->setChecked(true);
    // The dialog is still alive when the option is read below, so reject() itself must have stored
    // the value, without waiting for the destructor.
    d->reject();
    EXPECT_EQ(ReadOption("NuovoDa"), "1");
}

} // namespace newBookDialogTest
