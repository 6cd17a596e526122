// Writes a book of generated pages (styles, runs, tables and pictures) as
// one RTF file of about 10 MB through our RTF export, imports that file into
// the pages of an empty book and prints the time. The import is checked
// first: a wrong import is not timed as a good one. When LibreOffice is
// installed, the time of its conversion of the same file to text is
// printed too, with the ratio.
//   bench_rtfimport [folder] [MB]
// Goal: the import is faster than LibreOffice's conversion to text.
#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "convert/uNXHtortf.h"
#include "platform/Streams.h"

#include <QBuffer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Seconds since t as a double. The steady clock never goes backwards, so a change of the system
// time during a run cannot spoil a figure.
double Since(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

constexpr const char* kGoal = "goal: faster than LibreOffice's conversion to text";

// Writes the id as eight lowercase hex digits, padded with zeros: 26 gives <$0000001a>. That is 11
// characters and the closing null, so the 16 bytes are enough for every 32-bit id.
std::string Reference(uint32_t id)
{
    char text[16];
    std::snprintf(text, sizeof text, "<$%08x>", id);
    return text;
}

// Builds one page: a title with its number and the picture, the table, the four cell texts, then
// six paragraphs. Accented letters are single bytes written as hex escapes. Such an escape takes
// in every hex digit that follows it, so a letter from a to f or a digit right after one needs the
// literal split in two.
std::string PageMarkup(int i, uint32_t pictureId, uint32_t tableId, int titleStyle)
{
    std::string m = "<Z S" + std::to_string(titleStyle) + " >Cap\xEDtulo " + std::to_string(i) + " " +
                    Reference(pictureId) + "<Z S0 >" + Reference(tableId);
    // Four cells, each closed by <T>, for the table of 2 rows by 2 columns that main creates.
    // Change both together.
    for (int c = 0; c < 4; ++c)
        m += "<Z S0 >Celda " + std::to_string(c) + "<T>";
    // The paragraphs are numbered 0 to 5, and the import check in main searches for number 5, the
    // last one. With fewer paragraphs here that check would fail.
    for (int p = 0; p < 6; ++p)
        m += "<Z S0 >Este es el p\xE1rrafo " + std::to_string(p) +
             " de la p\xE1gina, con <Y y1 >negrita<Y y0 >, <Y y2 >cursiva<Y y0 > y caracteres &lt;especiales&gt; "
             "&#38; acentos: \xE1\xE9\xED\xF3\xFA\xF1. Lorem ipsum dolor sit amet, consectetur adipiscing elit.";
    return m;
}

// The export of a large file asks whether to go on: the benchmark goes on,
// and counts the questions so that the run says it answered them.
class TAnswerYes : public TBookMessages {
public:
    int questions = 0;
    void ShowInfo(const std::string& t) override { std::printf("info: %s\n", t.c_str()); }
    void ShowWarning(const std::string& t) override { std::printf("warning: %s\n", t.c_str()); }
    void ShowError(const std::string& t) override { std::printf("error: %s\n", t.c_str()); }
    int AskYesNo(const std::string&) override
    {
        ++questions;
        return idYes;
    }
    // Goes through AskYesNo, so these questions are counted as well.
    int AskYesNoAll(const std::string& t) override { return AskYesNo(t); }
};

} // namespace

// Returns 1 only when the import check fails. A missing or failing LibreOffice, or a goal that is
// not met, still ends with 0.
int main(int argc, char** argv)
{
    // Must come before the application object, which picks its platform plugin while it is
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir scratch;
    // Without a folder argument the files go to the scratch folder, which is deleted when main
    // ends; in a folder given by the caller they stay.
    const std::string folder = argc > 1 ? argv[1] : scratch.path().toStdString();
    const double megabytes = argc > 2 ? std::atof(argv[2]) : 10.0;
    TAnswerYes answers;
    BookServices::SetMessages(&answers);

    TNXHset book;
    book.NewBook();
    TNXHoggetto* title = book.NewObject(TOggettiHel::stileParagrafo);
    title->SetName("heading 1");
    title->Rec().Set(RecStyle::FontSize, 16);
    title->Rec().Set(RecStyle::FontStyle, 1);
    QImage pixels(48, 32, QImage::Format_RGB32);
    pixels.fill(qRgb(30, 120, 200));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    pixels.save(&buffer, "PNG");
    // Two objects make up a picture: this one holds the PNG bytes, and the one below points to it
    // by Index. The markup refers to the picture and the table by GetId, but to the title style by
    // Index, so the two kinds of number must not be swapped.
    TNXHoggetto* image = book.NewObject(TOggettiHel::immagine);
    image->SetFileName("foto.png");
    image->Rec().Set(RecImage::Width, 48);
    image->Rec().Set(RecImage::Height, 32);
    image->SetMemoryData(std::make_unique<TMemoryStream>(png.toStdString()));
    TNXHoggetto* picture = book.NewObject(TOggettiHel::immagineNew);
    picture->Rec().Set(RecPicture::MainImage, image->Index());
    picture->Rec().Set(RecPicture::Width, 48);
    picture->Rec().Set(RecPicture::Height, 32);
    TNXHoggetto* table = book.NewObject(TOggettiHel::tabellaHtml);
    table->Rec().Set(RecTable::Rows, 2);
    table->Rec().Set(RecTable::Columns, 2);

    // Pages until the export passes the size asked for.
    TNXHtortf exporter;
    exporter.SetLinkedNXHset(&book);
    const std::string file = folder + "/bench.rtf";
    exporter.SetExportFileName(file);
    std::vector<int32_t> indexes;
    const std::string sample =
        PageMarkup(0, static_cast<uint32_t>(picture->GetId()), static_cast<uint32_t>(table->GetId()), title->Index());
    // Estimates the count from one sample page, taking 1.6 bytes of RTF for each byte of markup
    // plus 4000 bytes a page. A sample of 1,500 bytes counts as 6,400, so 10 MB asks for 1,562
    // pages. A size of zero, or text that atof cannot read, still gives one page. The size printed
    // later is measured from the file.
    const int pages = std::max(1, static_cast<int>(megabytes * 1e6 / (sample.size() * 1.6 + 4000)));
    for (int i = 0; i < pages; ++i) {
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->Rec().Set(RecPage::HeaderPage, -2);
        page->Rec().Set(RecPage::FooterPage, -2);
        // The page data ends with a null byte. It is added as a string of length 1 because a plain
        // "\0" literal would be taken as an empty string and add nothing.
        page->SetMemoryData(std::make_unique<TMemoryStream>(
            PageMarkup(i, static_cast<uint32_t>(picture->GetId()), static_cast<uint32_t>(table->GetId()),
                       title->Index()) +
            std::string(1, '\0')));
        indexes.push_back(page->Index());
    }
    exporter.ExportPages(indexes);
    const double size = static_cast<double>(QFileInfo(QString::fromStdString(file)).size()) / 1e6;
    if (answers.questions > 0)
        std::printf("export: answered yes to %d question(s) about the file's size\n", answers.questions);

    TNXHset target;
    // A second book, so that the objects counted below come from the import and not from the pages
    // just written.
    target.NewBook();
    TNXHtortf importer;
    importer.SetLinkedNXHset(&target);
    const auto t0 = std::chrono::steady_clock::now();
    const int32_t first = importer.ImportFiles({file}, true);
    const double importTime = Since(t0);

    // The check: every page came back with its table and picture.
    const int made = target.LiveObjectCount(0);
    // A negative first index leaves the text empty, and the search below then fails.
    const std::string text = first >= 0 ? target.FindObject(0, first)->ReadDataBytes() : std::string();
    // The numbers are object types: 0 pages, 8 tables, 16 pictures, 5 images. More pages than were
    // written are accepted, fewer are not. All pages show the same picture, so exactly one image
    // must come back, not one per page. The searched words lie between two accented letters, so
    // the match does not depend on how those are stored.
    if (made < pages || text.find("rrafo 5 de la p") == std::string::npos || target.LiveObjectCount(8) < pages ||
        target.LiveObjectCount(16) < pages || target.LiveObjectCount(5) != 1) {
        std::printf("import check failed: %d pages of %d, %d tables, %d pictures, %d images\n", made, pages,
                    target.LiveObjectCount(8), target.LiveObjectCount(16), target.LiveObjectCount(5));
        return 1;
    }
    std::printf("RTF: %.1f MB, %d pages written, %d pages made by the import\n", size, pages, made);
    std::printf("import into pages: %.3f s (%.1f MB/s)  [%s]\n", importTime, size / importTime, kGoal);

    QString office;
    // The second name is looked up only when the first is not found.
    for (const char* name : {"soffice", "libreoffice"})
        if (office.isEmpty())
            office = QStandardPaths::findExecutable(name);
    if (office.isEmpty()) {
        std::printf("LibreOffice: not installed, no comparison with the goal  [%s]\n", kGoal);
        return 0;
    }
    QProcess p;
    const auto t1 = std::chrono::steady_clock::now();
    // The profile is kept in the work folder, apart from the user's own LibreOffice profile. The
    // time measured includes the start of the program as well as the conversion.
    p.start(office, {"-env:UserInstallation=file://" + QString::fromStdString(folder) + "/profile", "--headless",
                     "--convert-to", "txt:Text (encoded):UTF8", "--outdir", QString::fromStdString(folder + "/txt"),
                     QString::fromStdString(file)});
    // The wait has no time limit, since a large file can take longer than the 30 seconds Qt waits
    // by default.
    if (!p.waitForStarted() || !p.waitForFinished(-1) || p.exitCode() != 0) {
        std::printf("LibreOffice: failed (%s)\n", p.readAllStandardError().constData());
        return 0;
    }
    const double officeTime = Since(t1);
    std::printf("LibreOffice to text: %.3f s  [%s]\n", officeTime, kGoal);
    // Above 1 the import is the faster one: 6 s against 2 s prints 3.0 and "met".
    std::printf("ratio (LibreOffice / import): %.1f  [%s: %s]\n", officeTime / importTime, kGoal,
                importTime < officeTime ? "met" : "NOT met");
    return 0;
}
