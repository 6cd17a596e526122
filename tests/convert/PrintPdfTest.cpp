// A book printed to a real PDF file through the program's printer code,
// read back with the poppler tools: sheet count, the text of each sheet in
// order, and the printed size of a picture.
#include "PrintFixture.h"

#include "book/uNXHpicture.h"
#include "convert/uPrintDevice.h"
#include "convert/uRegisterPrint.h"
#include "TestEnv.h"

#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace printPdfTest {

using namespace printtest;

namespace {

// Neither the exit code nor a failed start or a timeout is reported. Such a run returns whatever
// reached standard output, often nothing, so the callers notice it through the text they fail to
// find.
QString RunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class PrintPdf : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp returns from it at once and the test body is not run, so a machine
        // without the tools reports a skip and not a failure.
        for (const char* tool : {"pdfinfo", "pdftotext", "pdftoppm"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                GTEST_SKIP() << tool << " is not installed (poppler-utils): the PDF checks are skipped";
        RegisterPrintServices();
        book.NewBook();
        folder = tometest::newScratchSubdir("printpdf");
    }

    // A picture object showing a red image of 100 × 100 screen pixels.
    TNXHoggetto* RedPicture()
    {
        // Two objects make one picture: this one stands for the image and its pixels, and the one
        // built below places it on a page by referring to this one's index. The image therefore
        // has to exist first.
        TNXHoggetto* image = book.NewObject(TOggettiHel::immagine);
        image->Rec().Set(RecImage::Width, 100);
        image->Rec().Set(RecImage::Height, 100);
        QImage red(100, 100, QImage::Format_RGB32);
        red.fill(Qt::red);
        auto picture = std::make_unique<TNXHpicture>();
        picture->AssignImage(red);
        // The red pixels reach the book only through this call, as nothing here writes image data
        // into the object itself. The pointer is moved away, so it must not be used afterwards.
        book.CachePicture(image, std::move(picture));
        TNXHoggetto* p = book.NewObject(TOggettiHel::immagineNew);
        TObjectRecord& r = p->Rec();
        r.Set(RecPicture::MainImage, image->Index());
        // The unscaled size equals the size shown, so the picture is placed at scale 1 and the
        // printed width can be worked out from 100 pixels alone.
        r.Set(RecPicture::UnscaledWidth, 100);
        r.Set(RecPicture::UnscaledHeight, 100);
        r.Set(RecPicture::Width, 100);
        r.Set(RecPicture::Height, 100);
        r.Set(RecPicture::Align, RecPicture::AlignBase);
        return p;
    }

    TNXHset book;
    QString folder;
};

TEST_F(PrintPdf, PagesPrintInOrderWithHeaderFooterTablesAndPictures)
{
    TNXHtesto* header = NewPage(book, "cab", "<Z S0 >CABECERA");
    TNXHtesto* footer = NewPage(book, "pie", "<Z S0 >PIEDEPAGINA");
    std::string long1;
    // At 14 points each, 70 lines take 980 points. An A4 sheet is about 842 points high, so they
    // overflow one sheet even without margins and fit on two.
    for (int i = 0; i < 70; ++i)
        long1 += "<Z S0 s14 >Linea" + std::to_string(i) + " del primer capitulo";
    TNXHtesto* first = NewPage(book, "uno", long1);
    first->Rec().Set(RecPage::HeaderPage, header->GetId());
    first->Rec().Set(RecPage::FooterPage, footer->GetId());
    TNXHoggetto* table = book.NewObject(TOggettiHel::tabellaHtml);
    table->Rec().Set(RecTable::Rows, 1);
    table->Rec().Set(RecTable::Columns, 2);
    table->Rec().Set(RecTable::WidthInPercent, 1);
    table->Rec().Set(RecTable::WidthPercent, 100);
    // The column sizes are 16-bit values, so the second one lies 2 bytes further on. The column
    // kinds are single bytes, so theirs lies 1 further on.
    table->Rec().SetInt16At(RecTable::ColumnSizes, 50);
    table->Rec().SetInt16At(RecTable::ColumnSizes + 2, 50);
    table->Rec().SetByteAt(RecTable::ColumnKinds.offset, 0);
    table->Rec().SetByteAt(RecTable::ColumnKinds.offset + 1, 0);
    TNXHoggetto* picture = RedPicture();
    // The texts of the cells follow the table's mark, each closed by <T>: one row of two columns
    // needs exactly two. What comes after the second <T> is ordinary page text again.
    TNXHtesto* second = NewPage(book, "dos",
                                "<Z S0 >SEGUNDA<Z S0 >" + Mark(*table) + "<Z S0 >CELDAIZQ<T><Z S0 >CELDADER<T>" +
                                    "<Z S0 >" + Mark(*picture) + "<Z S0 >FINAL");

    const QString pdf = folder + "/libro.pdf";
    {
        // The inner block destroys the device and the printer before the tools open the file. The
        // device holds on to the printer, so the printer is declared first and goes last.
        std::unique_ptr<QPrinter> printer = MakePdfPrinter(pdf.toStdString(), 600);
        TQPrinterDevice device(*printer);
        TPrintSetup setup{1000, 1000, 1000, 1000, &device};
        TNXHpageP a;
        // Both pages go through the same device into one file. The first call passes true, false
        // and the second false, true, and the count of three sheets below checks that they form a
        // single document.
        a.Riempi(first, &setup, true, false);
        TNXHpageP b;
        b.Riempi(second, &setup, false, true);
    }
    const QString info = RunTool("pdfinfo", {pdf});
    const QRegularExpression pagesRe("Pages:\\s+(\\d+)");
    const auto m = pagesRe.match(info);
    ASSERT_TRUE(m.hasMatch()) << info.toStdString();
    const int sheets = m.captured(1).toInt();
    ASSERT_EQ(sheets, 3) << "70 lines of 14 points need two A4 sheets; the second page a third";

    auto sheetText = [&](int n) {
        // The same number as first and last sheet limits the output to that sheet, and "-" sends
        // it to standard output, where RunTool collects it. With -layout, cells printed side by
        // side keep their left to right order.
        return RunTool("pdftotext", {"-layout", "-f", QString::number(n), "-l", QString::number(n), pdf, "-"});
    };
    const QString s1 = sheetText(1), s2 = sheetText(2), s3 = sheetText(3);
    // indexOf gives -1 for a missing text, which would pass as smaller than any position, hence
    // the separate test for >= 0. The space after the number keeps "Linea1 " from matching Linea10
    // to Linea19.
    EXPECT_TRUE(s1.indexOf("CABECERA") >= 0 && s1.indexOf("CABECERA") < s1.indexOf("Linea0 "));
    EXPECT_LT(s1.indexOf("Linea0 "), s1.indexOf("Linea1 "));
    EXPECT_LT(s2.indexOf("Linea69"), s2.indexOf("PIEDEPAGINA"));
    // The header belongs to the first sheet of a page and the footer to its last, so each must be
    // absent from the other sheet.
    EXPECT_EQ(s1.indexOf("PIEDEPAGINA"), -1);
    EXPECT_EQ(s2.indexOf("CABECERA"), -1);
    // Every line once, across the two sheets.
    for (int i = 0; i < 70; ++i) {
        // A sum of 0 means a line lost at the sheet break, 2 a line printed on both sheets.
        const QString line = QString("Linea%1 del").arg(i);
        EXPECT_EQ(s1.count(line) + s2.count(line), 1) << i;
    }
    EXPECT_TRUE(s3.indexOf("SEGUNDA") >= 0);
    EXPECT_LT(s3.indexOf("SEGUNDA"), s3.indexOf("CELDAIZQ"));
    EXPECT_LT(s3.indexOf("CELDAIZQ"), s3.indexOf("CELDADER")); // side by side
    EXPECT_LT(s3.indexOf("CELDADER"), s3.indexOf("FINAL"));

    // At 254 dots per inch a millimetre is 10 pixels: 100 screen pixels at
    // the default scale print 25 mm wide.
    RunTool("pdftoppm", {"-r", "254", "-f", "3", "-l", "3", pdf, folder + "/sheet"});
    QImage sheet(folder + "/sheet-3.ppm");
    if (sheet.isNull())
        sheet.load(folder + "/sheet-1.ppm");
    ASSERT_FALSE(sheet.isNull());
    int widest = 0, tallest = 0;
    for (int y = 0; y < sheet.height(); ++y) {
        int run = 0;
        for (int x = 0; x < sheet.width(); ++x) {
            const QRgb c = sheet.pixel(x, y);
            // Counts neighbouring red pixels and starts again at any other colour, so separate red
            // spots never add up. The thresholds allow for slightly altered shades.
            run = qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80 ? run + 1 : 0;
            widest = std::max(widest, run);
        }
    }
    // The same measure with the loops exchanged, so that runs go down the columns and give the
    // height.
    for (int x = 0; x < sheet.width(); ++x) {
        int run = 0;
        for (int y = 0; y < sheet.height(); ++y) {
            const QRgb c = sheet.pixel(x, y);
            run = qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80 ? run + 1 : 0;
            tallest = std::max(tallest, run);
        }
    }
    // 25 mm at 10 pixels a millimetre is 250. The tolerance of 3 pixels is 0.3 mm, and a picture
    // that was not printed leaves 0 and fails.
    EXPECT_NEAR(widest, 250, 3);
    EXPECT_NEAR(tallest, 250, 3);
}

} // namespace

} // namespace printPdfTest

namespace printPdfTest {

// A printer whose document could not start prints the next one: a PDF
// printer without a file is not started at all, one whose start failed is
// put back to rest, and the file named afterwards gets the document.
TEST_F(PrintPdf, APrinterWhoseStartFailedPrintsTheNextDocument)
{
    // Each call makes a new device, so whatever a failed start leaves behind can only pass to the
    // next call through the printer itself.
    const auto printOn = [](QPrinter& printer, const std::string& text) {
        TQPrinterDevice device(printer);
        device.BeginDoc("prueba");
        TMeasureFont font;
        font.Name = "Arial";
        font.Size = 14;
        device.Canvas().SelectFont(font);
        device.Canvas().TextOut(600, 600, text);
        device.EndDoc();
    };
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString());
    // Clearing the file name can also change the output format in Qt, so the case of a PDF printer
    // without a file is confirmed before it is used.
    ASSERT_EQ(printer.outputFormat(), QPrinter::PdfFormat);

    // No file: refused before it starts; the printer takes a file afterwards.
    EXPECT_THROW(printOn(printer, "nada"), EPrinterError);
    EXPECT_NE(printer.printerState(), QPrinter::Active);
    const QString first = folder + "/primero.pdf";
    printer.setOutputFileName(first);
    // Qt ignores a new file name while the printer is active, and the setter returns nothing.
    // Reading the name back is what shows that the printer was released.
    ASSERT_EQ(printer.outputFileName(), first) << "the printer refused its file after a failed start";
    printOn(printer, "primer documento");
    EXPECT_TRUE(RunTool("pdftotext", {first, "-"}).contains("primer documento"));

    // A file that cannot be made: the start fails, the next file prints.
    printer.setOutputFileName(folder + "/no/existe/x.pdf");
    EXPECT_THROW(printOn(printer, "nada"), EPrinterError);
    const QString second = folder + "/segundo.pdf";
    printer.setOutputFileName(second);
    ASSERT_EQ(printer.outputFileName(), second);
    printOn(printer, "segundo documento");
    EXPECT_TRUE(RunTool("pdftotext", {second, "-"}).contains("segundo documento"));
}

TEST_F(PrintPdf, ResetPrinterPutsAPrinterLeftPrintingBackToRestWithItsSettings)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString());
    // Landscape differs from the default, so a reset that lost the settings would show.
    printer.setPageOrientation(QPageLayout::Landscape);
    {
        // What a start without a file leaves behind in the toolkit.
        QPainter painter;
        ASSERT_FALSE(painter.begin(&printer));
    }
    // Makes sure that the failed begin really left the printer active; otherwise the checks after
    // ResetPrinter would prove nothing. The painter is already gone by now.
    ASSERT_EQ(printer.printerState(), QPrinter::Active);
    ResetPrinter(printer);
    EXPECT_EQ(printer.printerState(), QPrinter::Idle);
    EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    const QString file = folder + "/tras.pdf";
    printer.setOutputFileName(file);
    EXPECT_EQ(printer.outputFileName(), file);
}

} // namespace printPdfTest
