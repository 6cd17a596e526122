// The page chooser of Hipertexto > Pasar a la página...: the title search
// typed in its box (Return a real key) finds a page whose title holds accented
// letters, as the book stores them in its code page: "Página 1999", "á" and
// "gina 1999" each select it, the letters A to Z in any case.
#include "AuthoringWindow.h"
#include "RealKeys.h"

#include "book/uNXHListView.h"
#include "dialogs/u3CollegaF.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QKeyEvent>

namespace pageSearchAccentsTest {

using namespace authwin;

namespace {

// The caption of the page chosen in the list; empty when none is.
QString Chosen(QTreeWidget* list)
{
    QTreeWidgetItem* item = list->currentItem();
    return item && item->isSelected() ? item->text(0) : QString();
}

} // namespace

class PageSearchAccentsTest : public AuthoringWindowTest {
protected:
    PageSearchAccentsTest() : AuthoringWindowTest("pagesearch") {}

    std::string WriteTitledBook()
    {
        TNXHset book;
        book.NewBook();
        // Titles in the book's code page, Windows-1252.
        for (const char* title : {"Portada", "Otra p\xE1gina", "P\xE1gina 1999", "Final"}) {
            TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
            page->SetName(title);
            page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >texto" + std::string(1, '\0')));
        }
        const std::string name = authtest::S(env.dir + "/titulos.nxh");
        EXPECT_TRUE(SaveBook(book, name, 2, false));
        return name;
    }
};

TEST_F(PageSearchAccentsTest, TheTitleSearchFindsAccentedTitles)
{
    if (!tometest::HaveRealKeys())
        GTEST_SKIP() << "xdotool is not installed: no keys to type with";
    OpenWindowOn(WriteTitledBook());
    const struct {
        const char* typed; // UTF-8, as the keyboard gives it
        const char* chosen;
    } cases[] = {
        {"Página 1999", "Página 1999"}, {"á", "Otra página"}, {"gina 1999", "Página 1999"},
        {"PáGINA 1", "Página 1999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(tometest::showAndActivate(form.get()));
        QString chosen = QStringLiteral("(no search)");
        tometest::ModalAnswer answer(tometest::modalOf<TFCollega>(), [&](QWidget* shown) {
            const QPointer<QWidget> dialog(shown);
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("Edit1"));
            auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("NXHListViewPag"));
            ASSERT_TRUE(edit && list);
            const auto close = qScopeGuard([&] {
                if (dialog)
                    static_cast<QDialog*>(dialog.data())->reject();
            });
            ASSERT_TRUE(tometest::waitUntil([&] { return edit->isVisible() && list->topLevelItemCount() == 4; }))
                << "the page list holds " << list->topLevelItemCount() << " pages";
            list->clearSelection();
            list->setCurrentItem(nullptr);
            edit->setFocus();
            ASSERT_TRUE(tometest::waitUntil([&] { return edit->hasFocus(); }, 5000)) << "the search box has no keys";
            // The text comes as key events that carry it (the test display's
            // keyboard has no accented letters); Return is a real key.
            for (const QChar ch : QString::fromUtf8(c.typed)) {
                QKeyEvent press(QEvent::KeyPress, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
                QApplication::sendEvent(edit, &press);
                QKeyEvent release(QEvent::KeyRelease, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
                QApplication::sendEvent(edit, &release);
            }
            EXPECT_EQ(edit->text(), QString::fromUtf8(c.typed));
            // Enter in the search box searches.
            ASSERT_TRUE(tometest::PressKeys({QStringLiteral("Return")}));
            tometest::waitUntil([&] { return !Chosen(list).isEmpty(); }, 3000);
            chosen = Chosen(list);
        });
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Hipertexto", "Pasar a la página..."}));
        ASSERT_TRUE(tometest::waitUntil([&] { return answer.answered(); }, 15000)) << "the page chooser did not open";
        EXPECT_EQ(chosen.toStdString(), c.chosen);
    }
}

} // namespace pageSearchAccentsTest
