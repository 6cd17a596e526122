// Printing the page shown from the reading window: a table prints with the
// columns the screen shows, and a one-line form field prints the value it
// shows. Printed to a PDF file and read back with pdftotext -layout.
#include "ReaderTestUtil.h"
#include "TestEnv.h"
#include "WindowTest.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "convert/uFprint.h"
#include "convert/uRegisterPrint.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHvisu_table.h"
#include "pageview/uRegisterPageView.h"
#include "platform/ProgramKind.h"
#include "platform/Registry.h"
#include "platform/Streams.h"
#include "reader/u3MainFormR.h"

#include <QPrinter>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdio>

namespace tablePrintTest {

namespace {

std::string Mark(const TNXHoggetto* o)
{
    char m[16];
    std::snprintf(m, sizeof m, "<$%08X>", static_cast<unsigned>(o->GetId()));
    return m;
}

QString Layout(const QString& pdf)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    tool.waitForFinished(60000);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// Where the cells of a table row stand on a printed line: the column at
// which each starts, in order; empty when no line holds them all.
std::vector<qsizetype> RowOnOneLine(const QString& text, const QStringList& cells)
{
    for (const QString& line : text.split('\n')) {
        std::vector<qsizetype> at;
        qsizetype from = 0;
        for (const QString& cell : cells) {
            const QRegularExpression word(QStringLiteral("(^|\\s)") + QRegularExpression::escape(cell) +
                                          QStringLiteral("(\\s|$)"));
            const QRegularExpressionMatch m = word.match(line, from);
            if (!m.hasMatch())
                break;
            at.push_back(m.capturedStart() + m.capturedLength(1));
            from = m.capturedEnd();
        }
        if (at.size() == static_cast<size_t>(cells.size()))
            return at;
    }
    return {};
}

// Each row of the two tables on one printed line, its cells in order, each
// column starting where it starts in the other row.
void CheckTables(const QString& text)
{
    const std::vector<qsizetype> first = RowOnOneLine(text, {"Alfa", "Beta", "Gamma"});
    const std::vector<qsizetype> second = RowOnOneLine(text, {"Delta", "Epsilon", "Zeta"});
    EXPECT_EQ(first.size(), 3u) << text.toStdString();
    EXPECT_EQ(first, second) << "the columns of the two rows differ:\n" << text.toStdString();
    // The automatic table: its last column takes what the others leave, so
    // its phrases stay on one line, as on the screen.
    const std::vector<qsizetype> third = RowOnOneLine(text, {"Uno", "Dos", "Tres y cuatro"});
    const std::vector<qsizetype> fourth = RowOnOneLine(text, {"Cinco", "Seis", "Siete y ocho"});
    EXPECT_EQ(third.size(), 3u) << text.toStdString();
    EXPECT_EQ(third, fourth) << "the columns of the two rows differ:\n" << text.toStdString();
}

} // namespace

class TablePrintTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        RegisterPageViewServices();
        RegisterPrintServices();
    }
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "pdftotext is not installed (poppler-utils): the PDF check is skipped";
        readertest::ClearReaderSettings();
        TRegistry().DeleteKey("\\Software\\BM\\printerProfiles");
        platform::setProgramKind(platform::ProgramKind::Reading);
        dir = tometest::newScratchSubdir("tableprint");
    }
    void TearDown() override
    {
        SetPrinterDialogRunner(nullptr);
        TRegistry().DeleteKey("\\Software\\BM\\printerProfiles");
        platform::setProgramKind(platform::ProgramKind::Authoring);
    }

    QString dir;
};

TEST_F(TablePrintTest, TablesPrintTheirCellsOnTheRowsTheScreenShowsAndAFieldItsValue)
{
    const QString path = dir + "/tablas.nxh";
    readertest::TBookPlan plan;
    plan.extra = [](TNXHset& book, const std::vector<int>& pages) {
        // A table that stores nothing but its rows and columns, and one as
        // an HTML page without widths makes it: automatic columns in a
        // table as wide as the page.
        TNXHoggetto* bare = book.NewObject(TOggettiHel::tabellaHtml);
        bare->Rec().Set(RecTable::Rows, 2);
        bare->Rec().Set(RecTable::Columns, 3);
        bare->Rec().Set(RecTable::Border, 1);
        TNXHoggetto* automatic = book.NewObject(TOggettiHel::tabellaHtml);
        TObjectRecord& r = automatic->Rec();
        r.Set(RecTable::Rows, 2);
        r.Set(RecTable::Columns, 3);
        r.Set(RecTable::Border, 1);
        r.Set(RecTable::WidthInPercent, 1);
        r.Set(RecTable::WidthPercent, 100);
        for (int c = 0; c < 3; ++c) {
            r.SetByteAt(RecTable::ColumnKinds.offset + c, 2);
            r.SetInt16At(RecTable::ColumnSizes + 2 * c, 100);
        }
        TNXHoggetto* field = book.NewObject(TOggettiHel::inputStat);
        field->Rec().Set(RecFormField::Subtype, 1);
        field->Rec().Set(RecFormField::Name, "nombre");
        field->Rec().Set(RecFormField::Value, "Valor inicial");
        field->Rec().Set(RecFormField::Width, 20);
        field->Rec().Set(RecFormField::ShowValue, 1);
        const std::string words = "<Z S0 >Alfa<T><Z S0 >Beta<T><Z S0 >Gamma<T>"
                                  "<Z S0 >Delta<T><Z S0 >Epsilon<T><Z S0 >Zeta<T>";
        const std::string phrases = "<Z S0 >Uno<T><Z S0 >Dos<T><Z S0 >Tres y cuatro<T>"
                                    "<Z S0 >Cinco<T><Z S0 >Seis<T><Z S0 >Siete y ocho<T>";
        book.FindObject(0, pages[0])
            ->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >antes<Z S0 >" + Mark(bare) + words +
                                                            "<Z S0 >medio<Z S0 >" + Mark(automatic) + phrases +
                                                            "<Z S0 >Nombre: " + Mark(field) + "<Z S0 >despues" +
                                                            std::string(1, '\0')));
    };
    readertest::WriteBook(path, plan);
    std::unique_ptr<TMainForm> form = readertest::OpenWindow({path.toStdString()});
    ASSERT_TRUE(tometest::showAndActivate(form.get()));
    readertest::Settle(*form);

    // The printer chosen is a PDF file, as in the printer dialog; the first
    // print command asks for it.
    const QString pdf = dir + "/pagina.pdf";
    int asked = 0;
    SetPrinterDialogRunner([&](QPrinter& printer, QWidget*) {
        ++asked;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Imprimir"}));
    ASSERT_EQ(asked, 1);

    // The page printed from the book through the print dialog.
    tometest::ModalAnswer dialog(tometest::modalOf<TFprint>(), [](QWidget* w) {
        EXPECT_TRUE(tometest::clickButton(w, "Corriente"));
        EXPECT_TRUE(tometest::clickButton(w, "Imprimir"));
    });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Imprimir"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return dialog.answered(); }));
    ASSERT_TRUE(QFile::exists(pdf));
    CheckTables(Layout(pdf));
    EXPECT_TRUE(Layout(pdf).contains(QStringLiteral("Nombre: Valor inicial"))) << Layout(pdf).toStdString();

    // The page shown, with what the reader typed into the field.
    QFile::remove(pdf);
    QLineEdit* edit = form->Editor->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(edit->text(), QStringLiteral("Valor inicial"));
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Juan Gil"));
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Imprimir corriente"}));
    ASSERT_TRUE(QFile::exists(pdf));
    const QString printed = Layout(pdf);
    CheckTables(printed);
    EXPECT_TRUE(printed.contains(QStringLiteral("Nombre: Juan Gil"))) << printed.toStdString();
    EXPECT_FALSE(printed.contains(QStringLiteral("Valor inicial"))) << printed.toStdString();
}

} // namespace tablePrintTest
