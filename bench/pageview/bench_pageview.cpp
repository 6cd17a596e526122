// Shows pages of a 5,000-page book one after another in an offscreen page
// view, editable and storing each page when it is left, with the page
// view's services installed as the programs install them, and prints the
// median and the worst time of a page change (storing the page shown,
// building the next one with its text box, reading and laying out its text,
// painting it). Once, it checks that the pages shown are real: the box
// holds the page's text, and an edit typed into it is stored on leaving.
//   bench_pageview [changes]
// Then it shows, the same way, pages that hold on-page objects: 200 pages
// with a picture, a table and a few form fields each, and one page of 200
// such objects shown again and again, and prints their medians.
// Run it with QT_QPA_PLATFORM=offscreen where there is no display.
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHvisu_image.h"
#include "pageview/uNXHvisu_table.h"
#include "platform/GifImage.h"
#include "pageview/uRegisterPageView.h"
#include "platform/Streams.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHboxModel.h"
#include "textengine/uNXHparag.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPages = 5000;

// A page of 20 to 60 paragraphs of words, some of them bold runs.
std::string PageMarkup(std::mt19937& rng)
{
    std::uniform_int_distribution<int> paragraphs(20, 60), words(8, 40), length(1, 9), letter('a', 'z'), bold(0, 9);
    std::string s;
    const int n = paragraphs(rng);
    for (int p = 0; p < n; ++p) {
        s += "<Z S0 >";
        const int w = words(rng);
        for (int i = 0; i < w; ++i) {
            const bool strong = bold(rng) == 0;
            if (strong)
                s += "<Y y1 >";
            const int l = length(rng);
            for (int c = 0; c < l; ++c)
                s += static_cast<char>(letter(rng));
            s += ' ';
            if (strong)
                s += "<Y y0 >";
        }
    }
    s += '\0';
    return s;
}

int ParagraphTags(const std::string& markup)
{
    int n = 0;
    for (size_t at = markup.find("<Z "); at != std::string::npos; at = markup.find("<Z ", at + 1))
        ++n;
    return n;
}

// The page shown holds the page's text, and a word typed into it is in
// the page's stored text once the view has moved to another page.
bool ShowsRealPages(TInsiemeCornici& view, TNXHset& book, int32_t page, int32_t other)
{
    view.SetMainPageNumber(page);
    QApplication::processEvents();
    TNXHbox* box = view.GetMainTextBox();
    TNXHoggetto* object = book.FindObject(0, page);
    if (!box || !object) {
        std::fprintf(stderr, "check: no text box on the page shown\n");
        return false;
    }
    const std::string stored = object->ReadDataBytes();
    if (box->Model().ParagraphCount() != ParagraphTags(stored) || box->Model().Paragraph(0).TextLength() == 0) {
        std::fprintf(stderr, "check: the box holds %d paragraphs, the page %d\n", box->Model().ParagraphCount(),
                     ParagraphTags(stored));
        return false;
    }
    box->StoreSelection({0, 0}, {0, 0});
    TNXHTextAttributes* attributes = box->GetTextAttributes();
    if (!attributes) {
        std::fprintf(stderr, "check: the box takes no typing\n");
        return false;
    }
    for (char c : std::string("zyzzyva "))
        if (attributes->InsertChar(c))
            box->MoveCaretNext();
    view.SetMainPageNumber(other);
    QApplication::processEvents();
    TNXHoggetto* after = book.FindObject(0, page);
    if (!after || after->ReadDataBytes().find("zyzzyva") == std::string::npos) {
        std::fprintf(stderr, "check: the edit was not stored when the page was left\n");
        return false;
    }
    return true;
}

std::string Mark(const TNXHoggetto& o)
{
    char tag[16];
    std::snprintf(tag, sizeof tag, "<$%08X>", static_cast<unsigned>(o.GetId()));
    return tag;
}

// An image of the book: a 120 x 60 GIF drawn here.
TNXHoggetto* AddImage(TNXHset& book, const QString& folder)
{
    QImage image(120, 60, QImage::Format_RGB32);
    image.fill(QColor(41, 128, 185));
    const std::string path = QDir(folder).filePath("b.gif").toStdString();
    TGIFImage gif;
    gif.Assign(image, TGIFColorReduction::Optimized);
    gif.SaveToFile(path);
    return book.AddImageFile(path);
}

// A picture with two zones, a 2 x 3 table and a field: their marks.
std::string ObjectGroup(TNXHset& book, const TNXHoggetto& image, int n)
{
    TNXHoggetto* picture = book.NewObject(TOggettiHel::immagineNew);
    TObjectRecord& r = picture->Rec();
    r.Set(RecPicture::MainImage, image.Index());
    r.Set(RecPicture::HoverImage, -1);
    r.Set(RecPicture::Align, RecPicture::AlignMiddle);
    r.Set(RecPicture::Width, 120);
    r.Set(RecPicture::Height, 60);
    r.Set(RecPicture::WholeLink, -1);
    std::vector<TZoneRecord> zones = {{0, 5, 5, 30, 30}, {0, 50, 5, 30, 30}};
    ZoneRecords::Store(r, zones);
    TNXHoggetto* table = book.NewObject(TOggettiHel::tabellaHtml);
    TObjectRecord& t = table->Rec();
    t.Set(RecTable::Rows, 2);
    t.Set(RecTable::Columns, 3);
    t.Set(RecTable::WidthInPercent, 1);
    t.Set(RecTable::WidthPercent, 90);
    t.Set(RecTable::CellSpacing, 2);
    t.Set(RecTable::CellPadding, 2);
    for (int c = 0; c < 3; ++c) {
        t.SetByteAt(RecTable::ColumnKinds.offset + c, 0);
        t.SetInt16At(RecTable::ColumnSizes + 2 * c, 10);
    }
    TNXHoggetto* field = book.NewObject(TOggettiHel::inputStat);
    field->Rec().Set(RecFormField::Subtype, 1);
    field->Rec().Set(RecFormField::Name, "f" + std::to_string(n));
    field->Rec().Set(RecFormField::Width, 15);
    std::string cells;
    for (int i = 0; i < 6; ++i)
        cells += "<Z S0 >celda " + std::to_string(i) + "<T>";
    return "<Z S0 >Objetos " + std::to_string(n) + " " + Mark(*picture) + " " + Mark(*field) + "<Z S0 >" + Mark(*table)
           + cells;
}

double Median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Pages with objects: their median change, and the median showing of one
// page of `groups` x 3 objects (a picture, a table, a field each).
void ObjectPages(int changes)
{
    QTemporaryDir folder;
    TNXHset book;
    book.NewBook();
    TNXHoggetto* image = AddImage(book, folder.path());
    if (!image) {
        std::printf("object pages      no image could be made\n");
        return;
    }
    std::vector<int32_t> pages;
    for (int i = 0; i < 200; ++i) {
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->SetMemoryData(std::make_unique<TMemoryStream>(ObjectGroup(book, *image, i) + "<Z S0 >fin" + '\0'));
        pages.push_back(page->Index());
    }
    std::string big;
    for (int i = 0; i < 67; ++i)
        big += ObjectGroup(book, *image, 1000 + i);
    TNXHoggetto* crowded = book.NewObject(TOggettiHel::testoHtml);
    crowded->SetMemoryData(std::make_unique<TMemoryStream>(big + "<Z S0 >fin" + '\0'));
    const int32_t crowdedIndex = crowded->Index();

    TInsiemeCornici view;
    view.resize(800, 600);
    view.SetLinkedNXHset(&book);
    view.SetReadOnly(false);
    view.SetSaveOnExit(true);
    view.show();
    view.SetMainPageNumber(pages[0]);
    QApplication::processEvents();
    const int shown = static_cast<int>(view.findChildren<TMyyImage*>().size() + view.findChildren<TMyyTable*>().size());

    std::mt19937 rng(99);
    std::uniform_int_distribution<size_t> pick(0, pages.size() - 1);
    std::vector<double> times;
    for (int i = 0; i < changes; ++i) {
        const auto start = Clock::now();
        view.SetMainPageNumber(pages[pick(rng)]);
        QApplication::processEvents();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::vector<double> crowdedTimes;
    int crowdedShown = 0;
    for (int i = 0; i < std::max(5, changes / 20); ++i) {
        view.SetMainPageNumber(pages[static_cast<size_t>(i) % pages.size()]);
        QApplication::processEvents();
        const auto start = Clock::now();
        view.SetMainPageNumber(crowdedIndex);
        QApplication::processEvents();
        crowdedTimes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        crowdedShown = static_cast<int>(view.findChildren<TMyyVisual*>().size() + view.findChildren<TMyyTable*>().size());
    }
    std::printf("object pages      200, each a picture with 2 zones, a 2 x 3 table and a field (%d shown on the first)\n",
                shown);
    std::printf("median change ms  %.3f (object pages)\n", Median(times));
    std::printf("crowded page      201 objects (67 pictures, tables and fields; %d controls found)\n", crowdedShown);
    std::printf("median show ms    %.3f (goal under 20)\n", Median(crowdedTimes));
    std::printf("error latch       %s\n", view.ErrorLatch() ? "set" : "clear");
}

} // namespace

int main(int argc, char** argv)
{
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    RegisterPageViewServices();
    const int changes = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;

    TNXHset book;
    book.NewBook();
    std::mt19937 rng(4711);
    std::vector<int32_t> pages;
    for (int i = 0; i < kPages; ++i) {
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->SetMemoryData(std::make_unique<TMemoryStream>(PageMarkup(rng)));
        pages.push_back(page->Index());
    }

    TInsiemeCornici view;
    view.resize(800, 600);
    view.SetLinkedNXHset(&book);
    view.SetReadOnly(false);
    view.SetSaveOnExit(true);
    view.show();
    if (!ShowsRealPages(view, book, pages[0], pages[1]))
        return 1;

    std::uniform_int_distribution<size_t> pick(0, pages.size() - 1);
    std::vector<double> times;
    times.reserve(static_cast<size_t>(changes));
    for (int i = 0; i < changes; ++i) {
        const int32_t next = pages[pick(rng)];
        const auto start = Clock::now();
        view.SetMainPageNumber(next);
        QApplication::processEvents();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("pages in book     %d\n", kPages);
    std::printf("page changes      %d\n", changes);
    std::printf("page shown        editable text box, stored on leaving (checked)\n");
    std::printf("median change ms  %.3f (goal under 20)\n", times[times.size() / 2]);
    std::printf("worst change ms   %.3f (goal under 100)\n", times.back());
    std::printf("error latch       %s\n", view.ErrorLatch() ? "set" : "clear");
    ObjectPages(std::max(20, changes / 5));
    return 0;
}
