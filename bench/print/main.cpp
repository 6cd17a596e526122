// Prints a generated book of 500 pages to a PDF file and prints the time.
// When LibreOffice is installed, the same text is written as one RTF file
// by the RTF export and converted to PDF by soffice in headless mode; the
// ratio of the two times is printed.
//   bench_print [folder] [pages]
// Goal: printing is faster than LibreOffice's conversion of the same text.
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "convert/uNXHpageP.h"
#include "convert/uNXHtortf.h"
#include "convert/uPrintDevice.h"
#include "convert/uRegisterPrint.h"
#include "platform/Streams.h"

#include <QApplication>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

double Since(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

constexpr const char* kGoal = "goal: faster than LibreOffice on the same text";

// The mark that places an object in the text, its id as eight hex digits: 255 gives <$000000FF>.
// That is 11 characters and the closing zero, within the 16 of the buffer.
std::string Reference(uint32_t id)
{
    char text[16];
    std::snprintf(text, sizeof text, "<$%08X>", id);
    return text;
}

// A page of about 2 KB of text in styled paragraphs with runs, a 2 x 2
// table and a numbered list.
std::string PageMarkup(int i, uint32_t tableId)
{
    // Accented letters are single windows-1252 bytes, the character set main gives the book. A hex
    // escape swallows every hex digit after it, so a letter from a to f right behind one needs a
    // split literal.
    std::string m = "<Z S0 s16 y1 >Cap\xEDtulo " + std::to_string(i);
    m += "<Z S0 >" + Reference(tableId);
    // Four cell texts, each closed by <T>, follow the table's mark; the count must match the 2 x 2
    // table made in main.
    for (int c = 0; c < 4; ++c)
        m += "<Z S0 >Celda " + std::to_string(c) + "<T>";
    for (int p = 0; p < 6; ++p)
        m += "<Z S0 A3 >Este es el p\xE1rrafo " + std::to_string(p) +
             " de la p\xE1gina, con texto corriente, <Y g1 >negrita<Y g0 >, <Y i1 >cursiva<Y i0 > y acentos: "
             "\xE1\xE9\xED\xF3\xFA\xF1. Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod "
             "tempor incididunt ut labore et dolore magna aliqua.";
    for (int n = 0; n < 3; ++n)
        m += "<Z S0 N6 >Elemento " + std::to_string(n);
    return m;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform when the application object is built, so this has to come first. A
    // value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    const std::string folder = argc > 1 ? argv[1] : scratch.path().toStdString();
    const int pages = argc > 2 ? std::atoi(argv[2]) : 500;
    RegisterPrintServices();

    TNXHset book;
    book.NewBook();
    book.CreateDefaultStyles();
    book.SetCharSet("windows-1252");
    book.SetFileNameField(folder + "/bench.nxh");
    // One table object serves the whole book: each page's markup carries the same mark.
    TNXHoggetto* table = book.NewObject(TOggettiHel::tabellaHtml);
    table->Rec().Set(RecTable::Rows, 2);
    table->Rec().Set(RecTable::Columns, 2);
    table->Rec().Set(RecTable::Border, 1);
    table->Rec().Set(RecTable::WidthInPercent, 1);
    table->Rec().Set(RecTable::WidthPercent, 100);
    table->Rec().SetInt16At(RecTable::ColumnSizes, 50);
    // Column sizes are 16-bit entries, so the second column lies two bytes on; the kinds below are
    // single bytes, one apart.
    table->Rec().SetInt16At(RecTable::ColumnSizes + 2, 50);
    table->Rec().SetByteAt(RecTable::ColumnKinds.offset, 0);
    table->Rec().SetByteAt(RecTable::ColumnKinds.offset + 1, 0);
    const auto tableId = static_cast<uint32_t>(table->GetId());
    std::vector<int32_t> indexes;
    size_t textBytes = 0;
    for (int i = 0; i < pages; ++i) {
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->SetName("P\xE1gina " + std::to_string(i));
        page->Rec().Set(RecPage::HeaderPage, -2);
        page->Rec().Set(RecPage::FooterPage, -2);
        const std::string markup = PageMarkup(i, tableId);
        textBytes += markup.size();
        // The stored text ends in a zero byte. It is added as a string of length one, since a "\0"
        // literal would append nothing.
        page->SetMemoryData(std::make_unique<TMemoryStream>(markup + std::string(1, '\0')));
        indexes.push_back(page->Index());
    }

    const std::string pdf = folder + "/libro.pdf";
    // The time covers making the printer as well as the pages. The block ends before the clock is
    // read, so the device and then the printer it refers to are gone by then and their closing
    // work is counted.
    const auto t0 = std::chrono::steady_clock::now();
    {
        std::unique_ptr<QPrinter> printer = MakePdfPrinter(pdf, 600);
        TQPrinterDevice device(*printer);
        TPrintSetup setup{1000, 1000, 1000, 1000, &device};
        for (size_t i = 0; i < indexes.size(); ++i) {
            TNXHpageP job;
            // Each page is a job of its own on the shared device. The two flags mark the first and
            // the last page; in a book of one page both are true.
            job.Riempi(book.FindObject(0, indexes[i]), &setup, i == 0, i + 1 == indexes.size());
        }
    }
    const double printTime = Since(t0);
    const qint64 pdfSize = QFileInfo(QString::fromStdString(pdf)).size();
    // The size is 0 for a missing file too, so this catches both no file and an empty one.
    if (pdfSize <= 0) {
        std::printf("print failed: no PDF was written\n");
        return 1;
    }
    std::printf("pages: %d, markup: %.1f MB, PDF: %.1f MB\n", pages, static_cast<double>(textBytes) / 1e6,
                static_cast<double>(pdfSize) / 1e6);
    std::printf("print to PDF: %.3f s (%.1f pages/s)  [%s]\n", printTime, pages / printTime, kGoal);

    const QString soffice = QStandardPaths::findExecutable("soffice");
    // The comparison is optional: without soffice, or when it fails below, the run still ends with
    // 0 because the print time is already out.
    if (soffice.isEmpty()) {
        std::printf("soffice: not installed, no comparison with the goal\n");
        return 0;
    }
    const std::string rtf = folder + "/libro.rtf";
    {
        // The RTF is written before the second clock starts, so the export is not charged to
        // LibreOffice.
        TNXHtortf conv;
        conv.SetLinkedNXHset(&book);
        conv.SetExportFileName(rtf);
        conv.ExportPages(indexes);
    }
    QProcess p;
    // soffice keeps the base name, so its libro.pdf needs a folder of its own or it would replace
    // the one printed above.
    const QString out = QString::fromStdString(folder) + "/lo";
    const auto t1 = std::chrono::steady_clock::now();
    p.start(soffice, {"--headless", "--convert-to", "pdf", "--outdir", out, QString::fromStdString(rtf)});
    // The -1 waits without a time limit, as a large book may take longer than Qt's default wait.
    if (!p.waitForStarted() || !p.waitForFinished(-1) || p.exitCode() != 0) {
        std::printf("soffice: failed (%s)\n", p.readAllStandardError().constData());
        return 0;
    }
    // This includes the start of soffice, not just the conversion.
    const double loTime = Since(t1);
    std::printf("LibreOffice on the same text (RTF to PDF): %.3f s\n", loTime);
    // Above 1 the goal is met: 12 s for LibreOffice against 3 s for printing gives 4.0.
    std::printf("ratio (LibreOffice / print): %.1f  [%s: %s]\n", loTime / printTime, kGoal,
                printTime < loTime ? "met" : "NOT met");
    return 0;
}
