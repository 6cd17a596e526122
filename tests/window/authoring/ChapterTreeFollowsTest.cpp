// The chapter tree beside the page follows the book: pages an import adds
// join it, a page named on save shows its name there, and a new book saved
// for the first time shows its file and its page.
#include "AuthoringWindow.h"

#include "authoring/uFileKinds.h"
#include "book/uNXHorderedTree.h"
#include "convert/u3ScegliApriHtml.h"

#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

namespace chapterTreeFollowsTest {

using namespace authwin;
using tometest::ModalAnswer;

const std::string kZero(1, '\0');

// What the tree shows: the root's caption, then one line per page node.
std::string TreeText(TNXHorderedTree* tree)
{
    std::string out;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const TNXHnodeKind kind = TNXHorderedTree::KindOf(*it);
        if (kind == TNXHnodeKind::Root)
            out += "[" + authtest::S((*it)->text(0)) + "]";
        else if (kind == TNXHnodeKind::Page)
            out += " " + authtest::S((*it)->text(0)) + ";";
    }
    return out;
}

class ChapterTreeFollowsTest : public AuthoringWindowTest {
protected:
    ChapterTreeFollowsTest() : AuthoringWindowTest("tree") {}

    TNXHorderedTree* Tree() { return form->ChapterTree(); }
};

TEST_F(ChapterTreeFollowsTest, PagesAnHtmlImportAddsJoinTheTree)
{
    // A book that shows its tree, with two named pages.
    const std::string file = authtest::S(env.dir + "/arbol.nxh");
    {
        TNXHset book;
        book.NewBook();
        book.Header().Set(BookHdr::ShowChapterTree, uint8_t(1));
        for (const char* name : {"Portada", "Segunda"}) {
            TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
            page->SetName(name);
            page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >" + std::string(name) + kZero));
        }
        ASSERT_TRUE(SaveBook(book, file, 2, false));
    }
    OpenWindowOn(file);
    ASSERT_TRUE(Tree() && Tree()->isVisible());
    ASSERT_EQ(TreeText(Tree()), "[arbol.nxh] Portada; Segunda;");

    // Archivo > Abrir of a plain page, "insertar página en el hipertexto
    // corriente (page import)".
    const QString html = env.dir + "/importada.html";
    tometest::writeFile(html, "<html><head><title>Importada</title></head><body><p>texto importado</p></body></html>\n");
    ModalAnswer open(tometest::fileDialog(), [&](QWidget* w) { tometest::answerFileDialog(w, html); });
    ModalAnswer choose(tometest::modalOf<TFScegliApriHtml>(), [](QWidget* w) {
        auto* d = static_cast<TFScegliApriHtml*>(w);
        QTest::mouseClick(d->RGkind->Item(0), Qt::LeftButton, {}, QPoint(6, 6));
        QTest::mouseClick(d->Button1, Qt::LeftButton);
    });
    // The first HTML import of a configuration says what to expect of it.
    ModalAnswer notice(tometest::messageBoxSaying("HTML"),
                       [](QWidget* w) { tometest::clickBoxButton(w, QMessageBox::Ok); });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Abrir ebook/elibro"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return form->mainNXHset().LiveObjectCount(0) == 3; })) << "nothing imported";
    QCoreApplication::processEvents();

    TNXHoggetto* imported = form->mainNXHset().FindObject(0, 2);
    ASSERT_NE(imported, nullptr);
    const std::string name = imported->GetName();
    EXPECT_EQ(TreeText(Tree()), "[arbol.nxh] Portada; Segunda; " + name + ";");

    // Saved and opened again, the tree still lists it.
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
    ASSERT_FALSE(form->IsModified());
    form->OpenFileByExtension(file, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(TreeText(Tree()), "[arbol.nxh] Portada; Segunda; " + name + ";");
}

TEST_F(ChapterTreeFollowsTest, ANewBookSavedShowsItsFileAndItsNamedPage)
{
    OpenWindowOn(authtest::WriteBook(env.dir + "/otro.nxh", {"otro"}));
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Nuevo ebook/elibro"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return form->CurrentFileName() == kUntitled && Box(); }));
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Ver", "Ver arbol TOC (tabla de contenidos)"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return Tree() && Tree()->isVisible(); }));

    Box()->setFocus();
    QTest::keyClicks(Box(), "Mi primera pagina");
    QCoreApplication::processEvents();

    // Archivo > Guardar como, the name typed into the save dialog.
    const QString file = env.dir + "/nuevo.nxh";
    ModalAnswer save(tometest::fileDialog(), [&](QWidget* w) { tometest::answerFileDialog(w, file); });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar como"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return form->CurrentFileName() == authtest::S(file); })) << "not saved";
    QCoreApplication::processEvents();

    // The page took its first line as its name when it was saved.
    TNXHset saved;
    ASSERT_TRUE(saved.SetNXHFileName(authtest::S(file)));
    ASSERT_EQ(saved.LiveObjectCount(0), 1);
    EXPECT_EQ(saved.FindObject(0, 0)->GetName(), "Mi primera pagina");
    EXPECT_EQ(TreeText(Tree()), "[nuevo.nxh] Mi primera pagina;");
}

} // namespace chapterTreeFollowsTest
