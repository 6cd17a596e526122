// Insertar > Símbolo shows the whole grid of 32 columns and 7 rows, so that
// every character can be reached with the mouse: a click on the last cell
// and Ok types that character at the caret, and the saved page holds it.
#include "AuthoringWindow.h"

#include "dialogs/u3inssymF.h"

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

} // namespace symbolGridTest
