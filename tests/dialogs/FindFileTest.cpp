// Find file: the search component over a real folder tree (names without
// case, folders by type, a symbolic link loop not followed, the abort flag
// of one search not stopping the next) and the dialog that runs it on a
// worker thread and previews the chosen book.
#include "DialogFixture.h"
#include "dialogs/uFindFile.h"
#include "dialogs/uRegisterFileDialogs.h"
#include "dialogs/uTrovaFile.h"
#include "foundation/uDialogFactories.h"
#include "foundation/uflview_controls.h"
#include "pageview/uNXHCornice.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <unistd.h>

namespace findFileTest {

namespace {

using dialogfixture::Folder;
using dialogfixture::WaitUntil;

void Touch(const std::string& path, const std::string& bytes = "x")
{
    tometest::writeFile(QString::fromStdString(path), QByteArray::fromStdString(bytes));
}

// root/ a.NXH, b.txt, .hidden.nxh, sub/ index.nxh, c.Nxh, deep/ index.nxh,
// loop -> root (a link to a folder above), a path of more than 255 bytes.
std::string MakeTree(std::string& longPath)
{
    const std::string root = Folder("findtree");
    Touch(root + "a.NXH", "12345");
    Touch(root + "b.txt");
    Touch(root + ".hidden.nxh");
    Touch(root + "sub/index.nxh", "1234567");
    Touch(root + "sub/c.Nxh");
    Touch(root + "sub/deep/index.nxh");
    EXPECT_EQ(symlink(root.c_str(), (root + "sub/loop").c_str()), 0);
    std::string dir = root + "long";
    while (dir.size() < 300)
        dir += "/carpeta_con_un_nombre_largo";
    longPath = dir + "/libro.nxh";
    Touch(longPath);
    return root;
}

std::vector<std::string> Relative(const std::vector<std::string>& files, const std::string& root)
{
    std::vector<std::string> out;
    for (const std::string& f : files)
        out.push_back(f.substr(root.size()));
    return out;
}

TEST(FindFileTest, SearchesByPatternInAFolderOrATree)
{
    std::string longPath;
    const std::string root = MakeTree(longPath);
    TFindFile find;
    find.Directory = root.substr(0, root.size() - 1); // a slash is added
    find.Filter = "*.nxh";
    find.Execute();
    // One folder; the pattern without case.
    EXPECT_EQ(Relative(find.Files, root), (std::vector<std::string>{".hidden.nxh", "a.NXH"}));
    EXPECT_EQ(find.FilesFound(), 2);
    EXPECT_EQ(find.BytesFound(), 6);
    // Hidden names only with ffHidden.
    find.Attributes = {ffReadOnly, ffArchive};
    find.Execute();
    EXPECT_EQ(Relative(find.Files, root), std::vector<std::string>{"a.NXH"});

    std::vector<std::string> folders;
    find.OnNewPath = [&](const std::string& p, bool&) { folders.push_back(p.substr(root.size())); };
    find.Recurse = true;
    find.Execute();
    // Breadth first; the link loop is listed by neither pattern nor entered.
    EXPECT_EQ(Relative(find.Files, root),
              (std::vector<std::string>{"a.NXH", "sub/c.Nxh", "sub/index.nxh", "sub/deep/index.nxh",
                                        longPath.substr(root.size())}));
    EXPECT_EQ(std::count(folders.begin(), folders.end(), "sub/"), 1);
    EXPECT_EQ(std::find(folders.begin(), folders.end(), "sub/loop/"), folders.end());

    find.Filter = "index.nxh";
    find.Execute();
    EXPECT_EQ(Relative(find.Files, root), (std::vector<std::string>{"sub/index.nxh", "sub/deep/index.nxh"}));

    // Folders are found by their type, with ffDirectory only; the link to
    // a folder counts as one.
    find.Filter = "*";
    find.Recurse = false;
    find.Directory = root + "sub";
    find.Attributes = {ffDirectory};
    find.Execute();
    EXPECT_EQ(Relative(find.Files, root + "sub/"), (std::vector<std::string>{"c.Nxh", "deep", "index.nxh", "loop"}));
    EXPECT_EQ(find.FoldersFound(), 2);
    EXPECT_EQ(find.FilesFound(), 2);
}

TEST(FindFileTest, AnAbortEndsOneSearchOnly)
{
    std::string longPath;
    const std::string root = MakeTree(longPath);
    TFindFile find;
    find.Directory = root;
    find.Recurse = true;
    find.Filter = "*.nxh";
    find.OnNewPath = [&](const std::string& p, bool& abort) { abort = p != root; };
    find.Execute();
    EXPECT_EQ(Relative(find.Files, root), (std::vector<std::string>{".hidden.nxh", "a.NXH"}));
    find.OnNewPath = nullptr;
    find.Execute();
    EXPECT_EQ(find.Files.size(), 6u);
}


TEST(FindFileTest, TheDialogListsWhatItsWorkerFindsAndPreviewsTheBook)
{
    RegisterPageViewServices();
    std::string longPath;
    const std::string root = MakeTree(longPath);
    dialogfixture::SaveBookFile(root + "sub/index.nxh", {"Portada", "Dos"});
    RegisterFileDialogs();
    std::unique_ptr<QDialog> made = DialogFactories::Create("TFTrovaFile", nullptr, nullptr);
    auto* dialog = qobject_cast<TFTrovaFile*>(made.get());
    ASSERT_NE(dialog, nullptr);
    dialog->setProperty("FileKind", 0);
    dialog->setProperty("Edit1", QStringLiteral("INDEX.nxh"));
    dialog->setProperty("RBuno", true);
    dialog->show();
    dialog->KoFileListView1->SetDirectory(root);
    dialog->BCerca->click();
    EXPECT_EQ(dialog->BCerca->text(), QStringLiteral("&Stop"));
    // A search that ends by itself leaves the button ready for the next.
    ASSERT_TRUE(WaitUntil([&] { return !dialog->Searching(); }));
    EXPECT_EQ(dialog->BCerca->text(), QStringLiteral("&Buscar..."));
    ASSERT_EQ(dialog->ListBox1->count(), 2);
    EXPECT_EQ(dialog->ListBox1->item(0)->text().toStdString(), root + "sub/index.nxh");
    EXPECT_FALSE(dialog->BApri->isEnabled());

    dialog->ListBox1->setCurrentRow(0);
    EXPECT_TRUE(dialog->BApri->isEnabled());
    EXPECT_TRUE(dialog->InsiemeCornici1->isVisible());
    EXPECT_GE(dialog->InsiemeCornici1->MainPageNumber(), 0);
    EXPECT_EQ(dialog->LabelFN->text().toStdString(), root + "sub/index.nxh");

    // The whole tree, all types: the long path arrives whole.
    dialog->RBtutti->setChecked(true);
    dialog->BCerca->click();
    ASSERT_TRUE(WaitUntil([&] { return !dialog->Searching(); }));
    QStringList found;
    for (int i = 0; i < dialog->ListBox1->count(); ++i)
        found << dialog->ListBox1->item(i)->text();
    EXPECT_TRUE(found.contains(QString::fromStdString(longPath))) << found.join('\n').toStdString();
    dialog->ListBox1->setCurrentRow(found.indexOf(QString::fromStdString(longPath)));
    dialog->BApri->click();
    EXPECT_EQ(dialog->result(), 1);
    EXPECT_EQ(dialog->property("FoundFile").toString().toStdString(), longPath);
}

TEST(FindFileTest, WithoutSubfoldersOnlyTheFolderIsSearched)
{
    std::string longPath;
    const std::string root = MakeTree(longPath);
    TFTrovaFile dialog;
    dialog.setProperty("FileKind", 0);
    dialog.show();
    dialog.KoFileListView1->SetDirectory(root);
    dialog.CheckBox1->setChecked(false);
    dialog.BCerca->click();
    ASSERT_TRUE(WaitUntil([&] { return !dialog.Searching(); }));
    ASSERT_EQ(dialog.ListBox1->count(), 2);
    EXPECT_EQ(dialog.ListBox1->item(1)->text().toStdString(), root + "a.NXH");
    // Stop in the middle and close: the worker is joined.
    dialog.CheckBox1->setChecked(true);
    dialog.BCerca->click();
    dialog.BCerca->click();
    EXPECT_FALSE(dialog.Searching());
    EXPECT_EQ(dialog.BCerca->text(), QStringLiteral("&Buscar..."));
    dialog.BChiudi->click();
    EXPECT_EQ(dialog.result(), 2);
}

} // namespace

} // namespace findFileTest
