// The predefined page order edited in File > "Página y orden predefinidos -
// TOC..." and confirmed with Ok is a change of the book: Salir asks to save
// it, and the saved book keeps the new order.
#include "AuthoringWindow.h"

#include "book/uNXHorderedTree.h"
#include "convert/uFprint.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <functional>

namespace pageOrderSaveTest {

using namespace authwin;
using tometest::ModalAnswer;

const std::string kZero(1, '\0');

std::string WriteNamedBook(const QString& file, const std::vector<std::string>& names)
{
    TNXHset book;
    book.NewBook();
    book.Header().Set(BookHdr::Title, std::string("Libro ordenado"));
    for (const std::string& name : names) {
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->SetName(name);
        page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >" + name + kZero));
    }
    const std::string path = authtest::S(file);
    EXPECT_TRUE(SaveBook(book, path, 2, false));
    return path;
}

// The page names of the book's stored order, read from the file by a tree
// of its own; "(none)" when the book keeps no order.
std::string StoredOrder(const std::string& file)
{
    TNXHset book;
    if (!book.SetNXHFileName(file))
        return "(not loaded)";
    TNXHoggetto* storage = book.GetChapterTreeObject();
    if (!storage || !storage->DataStream())
        return "(none)";
    TNXHorderedTree tree;
    tree.SetLinkedNXHset(&book);
    tree.Reload();
    std::vector<TNXHoggetto*> pages;
    tree.GetPagesInOrder(pages);
    std::string out;
    for (TNXHoggetto* page : pages)
        out += (page ? page->GetName() : std::string("?")) + ";";
    return out;
}

QTreeWidgetItem* PageNode(TNXHorderedTree* tree, const QString& caption)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (TNXHorderedTree::KindOf(*it) == TNXHnodeKind::Page && (*it)->text(0) == caption)
            return *it;
    return nullptr;
}

// Clicks the node as a user does; false when it is not there.
bool ClickNode(TNXHorderedTree* tree, const QString& caption)
{
    QTreeWidgetItem* node = PageNode(tree, caption);
    if (!node)
        return false;
    tree->scrollToItem(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
    return tree->currentItem() == node;
}

class PageOrderSaveTest : public AuthoringWindowTest {
protected:
    PageOrderSaveTest() : AuthoringWindowTest("order") {}
};

// Each edit of the order, made in the dialog and confirmed with "&Ok",
// then Salir: the question comes, Sí saves, and the file keeps the order.
TEST_F(PageOrderSaveTest, AnOrderConfirmedWithOkIsAskedAboutOnSalirAndSaved)
{
    struct Case {
        const char* what;
        std::function<bool(TFprint*)> edit;
        const char* savedOrder;
    };
    const Case cases[] = {
        {"a page moved up",
         [](TFprint* d) {
             if (!ClickNode(d->NXHorderedTree1, QStringLiteral("Tres")))
                 return false;
             QTest::mouseClick(d->BupN, Qt::LeftButton);
             return true;
         },
         "Uno;Tres;Dos;"},
        {"a page deleted from the order",
         [](TFprint* d) {
             if (!ClickNode(d->NXHorderedTree1, QStringLiteral("Dos")))
                 return false;
             QTest::mouseClick(d->BdelTOC, Qt::LeftButton);
             return PageNode(d->NXHorderedTree1, QStringLiteral("Dos")) == nullptr;
         },
         "Uno;Tres;"},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string book =
            WriteNamedBook(env.dir + QStringLiteral("/orden%1.nxh").arg(round++), {"Uno", "Dos", "Tres"});
        ASSERT_EQ(StoredOrder(book), "(none)");
        form.reset();
        OpenWindowOn(book);
        ASSERT_FALSE(form->IsModified());

        bool edited = false;
        ModalAnswer order(tometest::modalOf<TFprint>(), [&](QWidget* w) {
            auto* d = static_cast<TFprint*>(w);
            edited = c.edit(d);
            QTest::mouseClick(d->Bokey, Qt::LeftButton);
        });
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Página y orden predefinidos - TOC"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return order.answered(); })) << "the page order dialog never came";
        ASSERT_TRUE(edited) << "the edit could not be made in the dialog";
        QCoreApplication::processEvents();
        EXPECT_TRUE(form->IsModified()) << "the stored order left the book unchanged";

        ModalAnswer question(tometest::messageBoxSaying("guardar los cambios"),
                             [](QWidget* w) { tometest::clickBoxButton(w, QMessageBox::Yes); });
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Salir"}));
        tometest::waitUntil([&] { return question.answered() || !form->isVisible(); }, 5000);
        tometest::waitUntil([&] { return !form->isVisible(); }, 5000);
        EXPECT_TRUE(question.answered()) << "Salir quit without asking to save the new order";
        EXPECT_EQ(StoredOrder(book), c.savedOrder);
    }
}

} // namespace pageOrderSaveTest
