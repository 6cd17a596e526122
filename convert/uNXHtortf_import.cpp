// The RTF converter, import side: RTF files into pages and pasted RTF into
// the editor's clipboard object stream.
#include "convert/uNXHtortf.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "convert/uImportCodePage.h"
#include "convert/uRtfHeader.h"
#include "convert/uRtfPage.h"
#include "platform/Streams.h"
#include "platform/WaitCursor.h"

#include <QFile>

#include <algorithm>
#include <new>
#include <stdexcept>

namespace {

constexpr const char* kNoMemory =
    "Memoria es insuficiente para leer el archivo. Para poder leer el archivo, intente dividir el texto en 3 o 4 "
    "capítulos y guardarlos por separado.";
constexpr const char* kFailedFiles =
    "Hay problemas al leer los archivos de importar. Asegúrese que no están en uso con otra aplicación.";

// The file's bytes; raises when it cannot be read.
std::string LoadFile(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("No se puede abrir el archivo " + path);
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error("No se puede leer el archivo " + path);
    return data.toStdString();
}

} // namespace

// Imports each file with its own reader state and returns the index of the page to show first, or
// -1 when none was made. With manyPages each ReadPage round is stored as a page; otherwise the
// rounds gather in one markup text that is stored after the file's end.
int32_t TNXHtortf::ImportFiles(const std::vector<std::string>& files, bool manyPages)
{
    platform::TWaitCursor wait;
    // A book the import makes takes the code page of its documents.
    if (TNXHset* book = LinkedNXHset(); book && BookHoldsNoText(*book)) {
        // This extra pass reads every file before any page is stored, because the code page has to
        // be settled for the book as a whole and not by the first document alone.
        TDocumentLetters letters;
        for (const std::string& file : files) {
            try {
                letters.Merge(RtfDocumentLetters(LoadFile(file)));
            } catch (const std::exception&) {
                // The reading below reports the file.
            }
        }
        TakeDocumentCodePage(*book, letters);
    }
    // These members belong to the converter and outlive a call, so leftovers of an earlier import
    // or paste must be cleared before the first file is read.
    ReplacedCharacters = 0;
    ClipboardMode = false;
    KeptContentsPage = nullptr;
    KeptContentsMarkup.clear();
    std::vector<std::string> failed;
    int32_t first = -1;
    const int total = static_cast<int>(files.size());
    for (int k = 0; k < total; ++k) {
        const std::string& file = files[static_cast<size_t>(k)];
        ReportProgress(k, total, 2);
        try {
            const std::string bytes = LoadFile(file);
            TRtfImp run(*this);
            TRtfInput in(bytes);
            // A file that is not RTF fails alone; the others are imported.
            if (!run.Header().ReadHeader(in)) {
                failed.push_back(file);
                continue;
            }
            TRtfPage page(run);
            page.FileName = file;
            bool more = true;
            while (more) {
                SkipLineBreaks(in);
                ReportProgress(k, total, 2);
                if (manyPages)
                    page.PageParagraphs = 0;
                // The result tells whether input remains; the round that returns false has still
                // delivered text, which is why storing comes after the call and not in the loop's
                // condition.
                more = page.ReadPage(in, 0);
                if (manyPages) {
                    // Taken before StorePage runs, so the choice below rests on the list as
                    // ReadPage left it.
                    const TNXHtesto* split = page.SplitPages.empty() ? nullptr : page.SplitPages.front();
                    const int32_t stored = page.StorePage();
                    // Set once, by the first file that stores a page. With stored page 14 and a
                    // first split page 12 the result is 12, as the text begins there; when the run
                    // has a contents page it is 14.
                    if (first < 0 && stored >= 0)
                        first = run.ContentsPage || !split ? stored : split->Index();
                } else {
                    // Footnotes follow the text of their round. Clearing them keeps the next round
                    // from adding them a second time.
                    page.Markup += page.FootnoteTexts;
                    page.FootnoteTexts.clear();
                }
            }
            if (!manyPages) {
                // The text carried to the end becomes the file's last page,
                // linked to the pages cut before it like any other.
                TNXHtesto* last = NewImportPage();
                // The exception is caught below, so running out of pages lists this file as failed
                // and the loop goes on.
                if (!last)
                    throw std::runtime_error("no free page");
                const TNXHtesto* split = page.SplitPages.empty() ? nullptr : page.SplitPages.front();
                // The new page gets an empty stream first, so that WriteContinuation starts from
                // no data and what is read back below is its output alone.
                last->SetMemoryData(std::make_unique<TMemoryStream>());
                page.WriteContinuation(*last, 0);
                std::string markup = page.Markup;
                // Stored markup has to open with a style tag. Text that lacks one, an empty text
                // included, gets "<Z S0 >" in front.
                if (markup.compare(0, 4, "<Z S") != 0)
                    markup.insert(0, "<Z S0 >");
                RepairTableMarkup(markup);
                std::string data = last->ReadDataBytes();
                // Closing zero bytes would end the text before the markup is reached, so they are
                // removed and a single one is put back at the very end: "abc\0\0" plus markup
                // becomes "abc", markup, "\0".
                while (!data.empty() && data.back() == '\0')
                    data.pop_back();
                last->SetMemoryData(std::make_unique<TMemoryStream>(data + markup + std::string(1, '\0')));
                page.Markup.clear();
                // The order of preference is the contents page, then the first page split off,
                // then the page just written.
                if (first < 0)
                    first = run.ContentsPage ? run.ContentsPage->Index() : split ? split->Index() : last->Index();
            }
        } catch (const std::bad_alloc&) {
            // bad_alloc derives from std::exception, so its handler must stand first. Such a file
            // gets this message at once and is not repeated in the list of failed files.
            BookServices::Messages().ShowError(kNoMemory);
        } catch (const std::exception&) {
            failed.push_back(file);
        }
    }
    KeptContentsPage = nullptr;
    KeptContentsMarkup.clear();
    if (!failed.empty()) {
        std::string text = kFailedFiles;
        for (const std::string& f : failed)
            text += "\n" + f;
        BookServices::Messages().ShowWarning(text);
    }
    ReportReplacedCharacters(ReplacedCharacters);
    return first;
}

// Runs the same reader as the file import, but gathers all rounds in one markup text and writes it
// as an object stream instead of storing it as a page of the book.
void TNXHtortf::ImportToClipboardStream(const std::string& source, TStream& dest, uint8_t, int32_t)
{
    ClipboardMode = true;
    WinHelpMode = false;
    TRtfImp run(*this);
    TRtfInput in(source);
    // Data that is not RTF leaves the destination empty: the paste then
    // takes the clipboard's plain text.
    if (!run.Header().ReadHeader(in))
        return;
    TRtfPage page(run);
    int step = 0;
    bool more = true;
    while (more) {
        SkipLineBreaks(in);
        page.PageParagraphs = 0;
        more = page.ReadPage(in, 0);
        page.Markup += page.FootnoteTexts;
        page.FootnoteTexts.clear();
        ReportProgress(step, 100, 4);
        step = step >= 101 ? 0 : step + 1;
    }
    std::string markup = page.Markup;
    if (markup.compare(0, 4, "<Z S") != 0)
        markup.insert(0, "<Z S0 >");
    const std::vector<const TNXHoggetto*> listA;
    // Copies the run's objects into a list of const pointers, the form the stream writer takes;
    // the first list stays empty here.
    const std::vector<const TNXHoggetto*> listB(run.ListB.begin(), run.ListB.end());
    // The paragraph count passed on is at least 1, even when the reader counted none outside.
    WriteClipboardObjectStream(dest, listA, listB, std::max(1, page.OutsideParagraphs), markup);
}
