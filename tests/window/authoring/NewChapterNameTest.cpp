// A chapter added with "Agregar capítulo" in Archivo > "Página y orden
// predefinidos - TOC..." is named "Capítulo nuevo" in the dialog's tree and
// in the main window's chapter tree, is stored in the book's code page, and
// reads so again after Guardar and a new start.
#include "AuthoringWindow.h"

#include "book/uNXHorderedTree.h"
#include "convert/uFprint.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace newChapterNameTest {

using namespace authwin;

const std::string kZero(1, '\0');
const QString kShown = QString::fromUtf8("Cap\xC3\xADtulo nuevo");

// The captions of the tree's chapter nodes, as shown.
QStringList ChapterCaptions(TNXHorderedTree* tree)
{
    QStringList captions;
    if (!tree)
        return captions;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (TNXHorderedTree::KindOf(*it) == TNXHnodeKind::Chapter)
            captions << (*it)->text(0);
    return captions;
}

// The chapter captions the book file keeps, as bytes.
std::vector<std::string> StoredChapters(const std::string& file)
{
    std::vector<std::string> out;
    TNXHset book;
    if (!book.SetNXHFileName(file))
        return {"(not loaded)"};
    TNXHorderedTree tree;
    tree.SetLinkedNXHset(&book);
    tree.Reload();
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        if (TNXHorderedTree::KindOf(*it) == TNXHnodeKind::Chapter)
            out.push_back(tree.Caption(*it));
    return out;
}

class NewChapterNameTest : public AuthoringWindowTest {
protected:
    NewChapterNameTest() : AuthoringWindowTest("newchapter") {}
};

TEST_F(NewChapterNameTest, TheNewChapterIsNamedInTheBooksCodePageAndKeepsItsNameThroughASave)
{
    const std::string file = authtest::S(env.dir + "/capitulos.nxh");
    {
        TNXHset book;
        book.NewBook();
        book.Header().Set(BookHdr::ShowChapterTree, uint8_t(1));
        for (const char* name : {"Uno", "Dos"}) {
            TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
            page->SetName(name);
            page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >" + std::string(name) + kZero));
        }
        ASSERT_TRUE(SaveBook(book, file, 2, false));
    }
    OpenWindowOn(file);

    QStringList inDialog;
    std::string steps;
    tometest::ModalAnswer order(tometest::modalOf<TFprint>(), [&](QWidget* w) {
        auto* d = static_cast<TFprint*>(w);
        TNXHorderedTree* tree = d->NXHorderedTree1;
        QTreeWidgetItem* root = tree->topLevelItem(0);
        if (!root) {
            steps = "no root in the dialog's tree";
            d->reject();
            return;
        }
        // The root clicked, "Agregar capítulo" once it is enabled.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(root).center());
        if (!tometest::waitUntil([&] { return d->BaddCapitolo->isEnabled() && tree->currentItem() == root; }, 5000)) {
            steps = "Agregar capitulo stayed disabled";
            d->reject();
            return;
        }
        QTest::mouseClick(d->BaddCapitolo, Qt::LeftButton);
        // The new chapter's caption is open for editing; Enter keeps it.
        QLineEdit* edit = nullptr;
        tometest::waitUntil([&] { return (edit = tree->viewport()->findChild<QLineEdit*>()) != nullptr; }, 5000);
        if (!edit) {
            steps = "no caption editor for the new chapter";
        } else {
            QTest::keyClick(edit, Qt::Key_Return);
            tometest::waitUntil([&] { return tree->viewport()->findChild<QLineEdit*>() == nullptr; }, 5000);
        }
        inDialog = ChapterCaptions(tree);
        QTest::mouseClick(d->Bokey, Qt::LeftButton);
    });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "P\xC3\xA1gina y orden predefinidos - TOC"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return order.answered(); })) << "the page order dialog never came";
    ASSERT_TRUE(steps.empty()) << steps;
    EXPECT_EQ(inDialog, QStringList{kShown});
    ASSERT_TRUE(tometest::waitUntil([&] { return ChapterCaptions(form->ChapterTree()) == QStringList{kShown}; }))
        << "the main window's tree shows " << ChapterCaptions(form->ChapterTree()).join('|').toStdString();

    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return !form->IsModified(); })) << "the book was not saved";
    EXPECT_EQ(StoredChapters(file), std::vector<std::string>{"Cap\xEDtulo nuevo"});

    // A new start on the saved book.
    form.reset();
    OpenWindowOn(file);
    EXPECT_TRUE(tometest::waitUntil([&] { return ChapterCaptions(form->ChapterTree()) == QStringList{kShown}; }))
        << "after a new start the tree shows " << ChapterCaptions(form->ChapterTree()).join('|').toStdString();
}

} // namespace newChapterNameTest
