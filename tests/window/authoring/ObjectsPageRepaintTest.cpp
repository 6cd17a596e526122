// The objects page of the examples book, worked with the X pointer as a
// user does: the picture's size changed in Imágen > "Propiedades de la
// Imágen...", and a table column deleted with Tabla > "Borrar columna".
// After each command the status bar tells the new state, the window shows
// what the page paints afresh (nothing of the old picture or of the lines
// that moved is left on screen), and the change is kept in the book saved
// and opened by a new main window.
#include "AuthoringWindow.h"
#include "RealPointer.h"

#include "apps/tomescribe/ExamplesBook.h"
#include "book/uNXHrecord.h"
#include "pageview/uNXHvisu_image.h"
#include "pageview/uNXHvisu_table.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace objectsPageRepaintTest {

using namespace authwin;

namespace {

constexpr int32_t kObjectsPage = 5;

// The examples book as the program makes it, its picture's size kept in
// percent of the picture's own size.
std::string WriteExamples(const QString& file)
{
    TNXHset book;
    BuildExamplesBook(book);
    const int pictures = static_cast<int>(TOggettiHel::immagineNew);
    for (int32_t i = 0; i < book.ObjectCount(pictures); ++i)
        if (TNXHoggetto* p = book.FindObject(pictures, i); p && !p->IsFree())
            p->Rec().Set(RecPicture::SizeInPercent, 1);
    const std::string name = authtest::S(file);
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

// The stored shown size of the book's one picture.
QSize StoredPictureSize(const std::string& file)
{
    TNXHset book;
    if (!book.SetNXHFileName(file))
        return {};
    const int pictures = static_cast<int>(TOggettiHel::immagineNew);
    for (int32_t i = 0; i < book.ObjectCount(pictures); ++i)
        if (TNXHoggetto* p = book.FindObject(pictures, i); p && !p->IsFree())
            return QSize(p->Rec().Get(RecPicture::Width), p->Rec().Get(RecPicture::Height));
    return {};
}

} // namespace

class ObjectsPageRepaintTest : public AuthoringWindowTest {
protected:
    ObjectsPageRepaintTest() : AuthoringWindowTest("objectspage") {}

    void SetUp() override
    {
        if (!realPointer::Available())
            GTEST_SKIP() << "xdotool is not installed: no pointer to work with";
    }

    TMyyImage* Picture()
    {
        const QList<TMyyImage*> all = form->Editor()->findChildren<TMyyImage*>();
        return all.size() == 1 ? all.front() : nullptr;
    }
    TMyyTable* Table()
    {
        const QList<TMyyTable*> all = form->Editor()->findChildren<TMyyTable*>();
        return all.size() == 1 ? all.front() : nullptr;
    }
    QString Panel(int i) { return form->StatusPanel(i) ? form->StatusPanel(i)->text() : QString(); }

    void OpenObjectsPage(const std::string& name)
    {
        OpenWindowOn(name);
        // The size the program's window starts with.
        form->resize(800, 600);
        QCoreApplication::processEvents();
        form->Editor()->SetMainPageNumber(kObjectsPage);
        QCoreApplication::processEvents();
        ASSERT_EQ(form->Editor()->MainPageNumber(), kObjectsPage);
        ASSERT_TRUE(tometest::waitUntil([&] {
            return Picture() && Picture()->isVisible() && Picture()->x() >= 0 && Table() && Table()->isVisible();
        })) << "the objects page shows no picture or no table";
    }

    // From a line of the page down to the bottom of the box, the screen
    // shows what the page now paints; waits a few seconds for pending
    // paints and reports the picture of the screen otherwise.
    void ExpectScreenAsPainted(int fromY, const QString& what)
    {
        const QRect below = QRect(0, std::max(0, fromY), Box()->width(), Box()->height())
                                .intersected(Box()->visibleRegion().boundingRect());
        ASSERT_FALSE(below.isEmpty());
        int stale = -1;
        tometest::waitUntil([&] { return (stale = realPointer::StalePixels(Box(), below)) == 0; }, 3000);
        EXPECT_EQ(stale, 0) << what.toStdString() << ": the screen keeps what the page no longer shows; screen "
                            << tometest::saveScreenOfTest(what).toStdString();
    }
};

// The picture made half its size in percent in the properties dialog: the
// status bar gives "50x50 % (240x90)", the page below shows the lines
// moved up, and the size is saved.
TEST_F(ObjectsPageRepaintTest, ThePicturePropertiesSizeRefreshesTheStatusAndTheScreen)
{
    const std::string name = WriteExamples(env.dir + "/ejemplos.nxh");
    OpenObjectsPage(name);
    TMyyImage* picture = Picture();
    ASSERT_EQ(picture->size(), QSize(240, 90));
    const int top = picture->y();

    ASSERT_TRUE(realPointer::ClickOn(picture, QPoint(120, 45)));
    ASSERT_TRUE(tometest::waitUntil([&] { return picture->Selected(); }, 5000)) << "the click did not select it";
    ASSERT_TRUE(tometest::waitUntil([&] { return Panel(0) == QStringLiteral("100x100 %"); }, 5000))
        << Panel(0).toStdString();

    bool okClicked = false;
    tometest::ModalAnswer answer(
        [](QWidget* w) { return w->inherits("TFPropImm"); },
        [&](QWidget* dialog) {
            // The size fields of the properties page (the wrapper panel has
            // fields of the same names).
            QWidget* page = dialog->findChild<QWidget*>(QStringLiteral("TSprop"));
            auto* percent = page ? page->findChild<QCheckBox*>(QStringLiteral("CBpercent")) : nullptr;
            auto* x = page ? page->findChild<QLineEdit*>(QStringLiteral("EditX")) : nullptr;
            auto* y = page ? page->findChild<QLineEdit*>(QStringLiteral("EditY")) : nullptr;
            auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("BOk"));
            if (!page || !percent || !x || !y || !ok || !percent->isChecked() || x->text() != QLatin1String("100")) {
                ADD_FAILURE() << "the dialog does not show the picture at 100 %: " << (percent && percent->isChecked())
                              << " " << (x ? x->text().toStdString() : "no EditX");
                tometest::clickButton(dialog, QStringLiteral("Cancelar"));
                return;
            }
            x->setText(QStringLiteral("50"));
            y->setText(QStringLiteral("50"));
            okClicked = realPointer::ClickOn(ok, ok->rect().center());
            if (!okClicked)
                tometest::clickButton(dialog, QStringLiteral("Cancelar"));
        });
    ASSERT_TRUE(realPointer::ClickMenu(form.get(), QString::fromUtf8("Imágen"),
                                       QString::fromUtf8("Propiedades de la Imágen")));
    ASSERT_TRUE(tometest::waitUntil([&] { return answer.answered(); })) << "no properties dialog";
    ASSERT_TRUE(okClicked) << "the pointer did not reach the Ok button";

    ASSERT_TRUE(tometest::waitUntil([&] { return Picture() && Picture()->size() == QSize(120, 45); }, 5000))
        << "the picture is " << Picture()->width() << "x" << Picture()->height();
    EXPECT_TRUE(tometest::waitUntil([&] { return Picture()->x() >= 0; }, 5000)) << "the picture was never placed";
    EXPECT_TRUE(tometest::waitUntil([&] { return Panel(0) == QStringLiteral("50x50 % (240x90)"); }, 3000))
        << "after the dialog the status bar says " << Panel(0).toStdString();
    ExpectScreenAsPainted(top - 4, QStringLiteral("picture-properties"));

    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return !form->IsModified(); })) << "the book was not saved";
    form.reset();
    EXPECT_EQ(StoredPictureSize(name), QSize(120, 45));
    OpenObjectsPage(name);
    EXPECT_EQ(Picture()->size(), QSize(120, 45));
}

// A column deleted from the table with the caret in one of its cells, as
// the page comes and after the cell's text was made to run over several
// lines (the table gets shorter when the column goes and the lines below
// move up): the page below the table, down to the "« Anterior Contenido"
// line, shows on screen what the page now paints, and the two columns
// left are saved.
TEST_F(ObjectsPageRepaintTest, DeletingATableColumnLeavesNothingOfTheOldLinesOnScreen)
{
    // The headings of the columns, as the book stores them (windows-1252).
    const std::string headings[] = {"Objeto", "D\xF3nde", "Para qu\xE9"};
    const struct {
        int column;
        const char* typed;
    } cases[] = {
        {0, ""}, {1, ""}, {2, ""},
        {0, " una palabra y otra y otra mas para que la celda tenga dos lineas"},
        {1, " una palabra y otra y otra mas para que la celda tenga dos lineas"},
        {2, " una palabra y otra y otra mas para que la celda tenga dos lineas"},
        {1, " una palabra y otra y otra mas para que la celda tenga dos lineas, y aun tres o cuatro lineas"},
        {2, " una palabra y otra y otra mas para que la celda tenga dos lineas, y aun tres o cuatro lineas"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "column " << c.column << (*c.typed ? " with a long text" : ""));
        const std::string name = WriteExamples(env.dir + "/ejemplos.nxh");
        OpenObjectsPage(name);
        TMyyTable* table = Table();
        ASSERT_EQ(table->GetColCount(), 3);
        TNXHbox* cell = table->CellBox(0, c.column);
        ASSERT_NE(cell, nullptr);
        ASSERT_TRUE(realPointer::ClickOn(cell, QPoint(12, cell->height() / 2)));
        ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->SelectedControl() == cell; }, 5000))
            << "the click did not put the caret into the cell";
        if (*c.typed) {
            const int height = table->height();
            QTest::keyClick(cell, Qt::Key_End);
            QTest::keyClicks(cell, QString::fromLatin1(c.typed));
            ASSERT_TRUE(tometest::waitUntil([&] { return Table()->height() > height; }, 5000))
                << "the typed text did not make the row taller";
        }
        const int top = table->y();

        ASSERT_TRUE(realPointer::ClickMenu(form.get(), QStringLiteral("Tabla"), QStringLiteral("Borrar columna")));
        ASSERT_TRUE(tometest::waitUntil([&] { return Table() && Table()->GetColCount() == 2; }, 5000))
            << "the column was not deleted";
        ExpectScreenAsPainted(top, QStringLiteral("column-%1%2").arg(c.column).arg(*c.typed ? "-long" : ""));

        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return !form->IsModified(); })) << "the book was not saved";
        form.reset();
        OpenObjectsPage(name);
        ASSERT_EQ(Table()->GetColCount(), 2);
        int kept = 0;
        for (int column = 0; column < 3; ++column)
            if (column != c.column) {
                EXPECT_EQ(Table()->CellBox(0, kept)->Model().Paragraph(0).text, headings[column]);
                ++kept;
            }
        form.reset();
    }
}

} // namespace objectsPageRepaintTest
