// Insertar > Símbolo shows the whole grid of 32 columns and 7 rows, so that
// every character can be reached with the mouse: a click on the last cell
// and Ok types that character at the caret, and the saved page holds it.
// With the keyboard only, the arrow keys walk the grid and Tab goes on to
// Ok.
#include "AuthoringWindow.h"
#include "RealPointer.h"

#include "dialogs/u3inssymF.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace symbolGridTest {

using namespace authwin;

class SymbolGridTest : public AuthoringWindowTest {
protected:
    SymbolGridTest() : AuthoringWindowTest("symbol") {}
};

TEST_F(SymbolGridTest, EveryCellShowsAndTheLastOneIsTypedWithTheMouse)
{
    OpenWindowOn(authtest::WriteBook(env.dir + "/simbolos.nxh", {"abc"}));
    TNXHbox* box = Box();
    ASSERT_NE(box, nullptr);
    QTest::keyClick(box, Qt::Key_End);
    QCoreApplication::processEvents();

    QSize gridSize;
    QStringList hidden;
    tometest::ModalAnswer pick(tometest::modalOf<TFInsSym>(), [&](QWidget* w) {
        auto* dialog = static_cast<TFInsSym*>(w);
        QTableWidget* grid = dialog->StringGrid1;
        gridSize = grid->size();
        const QRect shown = grid->viewport()->rect();
        for (int r = 0; r < TFInsSym::kRows; ++r)
            for (int c = 0; c < TFInsSym::kColumns; ++c)
                if (!shown.contains(grid->visualItemRect(grid->item(r, c))))
                    hidden << QStringLiteral("%1,%2").arg(r).arg(c);
        // The last cell (code 255), clicked as a user does, then Ok.
        const QRect last = grid->visualItemRect(grid->item(TFInsSym::kRows - 1, TFInsSym::kColumns - 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, last.center());
        tometest::clickButton(dialog, QStringLiteral("Ok"));
    });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Insertar", "Símbolo"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return pick.answered(); }));
    QCoreApplication::processEvents();

    // The designed 612 x 170 grid fits its cells: 612 x 165.
    EXPECT_EQ(gridSize, QSize(612, 165));
    EXPECT_TRUE(hidden.isEmpty()) << "cells out of sight (row,column): " << hidden.join(" ").toStdString();
    EXPECT_EQ(box->Model().Paragraph(0).text, "abc\xFF");

    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
    TNXHset saved;
    ASSERT_TRUE(saved.SetNXHFileName(file));
    TNXHoggetto* page = saved.FindObject(0, 0);
    ASSERT_TRUE(page && page->MemoryData());
    EXPECT_NE(page->MemoryData()->Bytes().find("abc\xFF"), std::string::npos) << page->MemoryData()->Bytes();
}

// Real keys on the X display: the arrows choose "B" (row 1, column 2), Tab
// leaves the grid for Ok and the space bar presses it.
TEST_F(SymbolGridTest, TheArrowsChooseASymbolAndTabGoesOnToOk)
{
    if (!realPointer::Available())
        GTEST_SKIP() << "xdotool is not installed";
    OpenWindowOn(authtest::WriteBook(env.dir + "/teclas.nxh", {"abc"}));
    TNXHbox* box = Box();
    ASSERT_NE(box, nullptr);
    QTest::keyClick(box, Qt::Key_End);
    QCoreApplication::processEvents();

    const auto key = [](const char* name) {
        return tometest::xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QString::fromLatin1(name)});
    };
    QString focusAfterTab;
    tometest::ModalAnswer pick(tometest::modalOf<TFInsSym>(), [&](QWidget* w) {
        const QPointer<TFInsSym> dialog(static_cast<TFInsSym*>(w));
        ASSERT_TRUE(tometest::waitUntil([&] { return dialog && QApplication::focusWidget() == dialog->StringGrid1; }, 10000))
            << "the grid never had the focus";
        for (const char* arrow : {"Right", "Right", "Down"})
            ASSERT_TRUE(key(arrow));
        EXPECT_TRUE(tometest::waitUntil([&] {
            return dialog && dialog->StringGrid1->currentRow() == 1 && dialog->StringGrid1->currentColumn() == 2;
        }, 10000)) << "the arrows did not reach row 1, column 2";
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(key("Tab"));
        tometest::waitUntil([&] { return !dialog || QApplication::focusWidget() != dialog->StringGrid1; }, 10000);
        ASSERT_TRUE(dialog);
        QWidget* focus = QApplication::focusWidget();
        focusAfterTab = focus ? focus->objectName() : QStringLiteral("(nothing)");
        if (focus != dialog->Button2) {
            dialog->reject();
            return;
        }
        ASSERT_TRUE(key("space"));
        EXPECT_TRUE(tometest::waitUntil([&] { return !dialog || !dialog->isVisible(); }, 10000)) << "Ok was not pressed";
    });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Insertar", "Símbolo"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return pick.answered(); }, 30000));
    QCoreApplication::processEvents();
    EXPECT_EQ(focusAfterTab.toStdString(), "Button2") << "Tab from the grid did not reach Ok";
    EXPECT_EQ(box->Model().Paragraph(0).text, "abcB");
}

} // namespace symbolGridTest
