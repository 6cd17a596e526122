// The undo commands follow the undo list after each insert command: a
// picture or a table put into the page by its key or menu entry and its
// dialog's Ok makes "Deshacer" and the undo buttons available at once, and
// Ctrl+Z that takes it out again leaves them grey.
#include "AuthoringWindow.h"

#include "RealKeys.h"
#include "book/uNXHListView.h"
#include "dialogs/u3immagini.h"
#include "dialogs/u3newTab.h"
#include "pageview/uNXHvisu_image.h"
#include "pageview/uNXHvisu_table.h"

#include <QAction>
#include <QImage>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include <functional>

namespace undoAfterInsertTest {

using namespace authwin;
using tometest::ModalAnswer;

// A page of text and one picture in the book's collection.
std::string WriteBook(const QString& folder)
{
    const QString png = folder + "/punto.png";
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(qRgb(200, 40, 40));
    EXPECT_TRUE(image.save(png, "PNG"));
    TNXHset book;
    book.NewBook();
    TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
    page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >uno dos tres" + std::string(1, '\0')));
    EXPECT_NE(book.AddImageFile(authtest::S(png)), nullptr) << "the picture did not go into the collection";
    const std::string name = authtest::S(folder + "/insertar.nxh");
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

// The picture dialog: the first picture of the book's collection, then Ok.
void ChooseCollectionPicture(QWidget* w)
{
    auto* d = static_cast<TFimmagini*>(w);
    d->PageControl1->setCurrentWidget(d->TSinterno);
    QTreeWidgetItemIterator it(d->NXHListViewImg);
    if (*it) {
        d->NXHListViewImg->scrollToItem(*it);
        QTest::mouseClick(d->NXHListViewImg->viewport(), Qt::LeftButton, {},
                          d->NXHListViewImg->visualItemRect(*it).center());
    }
    QTest::mouseClick(d->BOk, Qt::LeftButton);
}

struct TInsertCase {
    const char* name;
    QString key;        // the key that runs the command, or empty
    QStringList menu;   // else the menu path
    std::function<bool(QWidget*)> isDialog;
    std::function<void(QWidget*)> answer;
};

class UndoAfterInsertTest : public AuthoringWindowTest {
protected:
    UndoAfterInsertTest() : AuthoringWindowTest("undoinsert") {}

    void SetUp() override
    {
        if (!tometest::HaveRealKeys())
            GTEST_SKIP() << "xdotool is not installed: no keyboard to press";
    }

    bool Activate()
    {
        if (form->isActiveWindow())
            return true;
        form->activateWindow();
        return tometest::waitUntil([&] { return form->isActiveWindow(); }, 5000);
    }

    // The undo entries of the Edit menu and the toolbar, with their state.
    std::string UndoCommands()
    {
        std::string all;
        for (const char* name : {"EditUndoItem", "UndoButton", "UndoDrop"}) {
            QAction* item = form->Item(name);
            all += std::string(name) + (item && item->isEnabled() ? " on; " : " off; ");
        }
        return all;
    }

    // The pictures and tables the page view shows.
    qsizetype Inserted()
    {
        return form->Editor()->findChildren<TMyyImage*>().size() + form->Editor()->findChildren<TMyyTable*>().size();
    }
};

TEST_F(UndoAfterInsertTest, EachInsertCommandMakesTheUndoCommandsAvailableAndCtrlZGreysThemAgain)
{
    const std::string book = WriteBook(env.dir);
    const std::string allOn = "EditUndoItem on; UndoButton on; UndoDrop on; ";
    const std::string allOff = "EditUndoItem off; UndoButton off; UndoDrop off; ";
    const TInsertCase cases[] = {
        {"Ctrl+G, a picture of the collection, Ok", QStringLiteral("ctrl+g"), {},
         tometest::modalOf<TFimmagini>(), ChooseCollectionPicture},
        {"Insertar > Imagen/mapa, a picture of the collection, Ok", {}, {"Insertar", "Imágen/mapa"},
         tometest::modalOf<TFimmagini>(), ChooseCollectionPicture},
        {"Ctrl+T, Ok", QStringLiteral("ctrl+t"), {}, tometest::modalOf<TFnewTab>(),
         [](QWidget* w) { QTest::mouseClick(static_cast<TFnewTab*>(w)->BOk, Qt::LeftButton); }},
    };
    for (const TInsertCase& c : cases) {
        SCOPED_TRACE(c.name);
        form.reset();
        OpenWindowOn(book);
        ASSERT_NE(Box(), nullptr);
        ASSERT_EQ(Steps(), 0);
        ASSERT_EQ(UndoCommands(), allOff);
        const std::string before = authtest::Texts(Box());
        ASSERT_EQ(Inserted(), 0);

        ModalAnswer dialog(c.isDialog, c.answer);
        ASSERT_TRUE(Activate()) << "the main window is not active";
        if (!c.key.isEmpty())
            ASSERT_TRUE(tometest::PressKeys({c.key}));
        else
            ASSERT_TRUE(tometest::clickMenu(form.get(), c.menu));
        ASSERT_TRUE(tometest::waitUntil([&] { return dialog.answered() && !QApplication::activeModalWidget(); }))
            << "the insert dialog did not open and close";
        ASSERT_TRUE(tometest::waitUntil([&] { return Steps() > 0; }))
            << "nothing was inserted: the undo list is empty";
        QCoreApplication::processEvents();
        EXPECT_EQ(Inserted(), 1) << "the page does not show what was inserted";
        EXPECT_EQ(UndoCommands(), allOn);

        // Ctrl+Z until the list is empty (a table comes with the paragraph
        // made for it, a step of its own): after each, the commands are
        // available exactly while a step is left.
        for (int press = 0; press < 4 && Steps() > 0; ++press) {
            const int steps = Steps();
            ASSERT_TRUE(Activate()) << "the main window is not active";
            ASSERT_TRUE(tometest::PressKeys({QStringLiteral("ctrl+z")}));
            ASSERT_TRUE(tometest::waitUntil([&] { return Steps() < steps; }))
                << "Ctrl+Z did not undo a step; the last " << LastCaption();
            QCoreApplication::processEvents();
            EXPECT_EQ(UndoCommands(), Steps() > 0 ? allOn : allOff) << Steps() << " steps left";
        }
        ASSERT_EQ(Steps(), 0);
        EXPECT_TRUE(tometest::waitUntil([&] { return Inserted() == 0; })) << "the insert is still shown";
        EXPECT_EQ(authtest::Texts(Box()), before);
        EXPECT_EQ(UndoCommands(), allOff);
    }
}

} // namespace undoAfterInsertTest
