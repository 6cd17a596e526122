#pragma once
// What the import tests share: an import host over a book with the real
// converters, a page view that only remembers its page number (no text box
// takes an index here) and an office converter that is soffice or a fake.
#include "ExportFixture.h"

#include "convert/uImportHost.h"

namespace importfixture {

using exportfixture::FakeOffice;

// The export tests' host, with no text box to take an index.
class ImportTestHost : public TImportHost {
public:
    explicit ImportTestHost(TNXHset& book) : base(book), html(base.html), rtf(base.rtf), fake(base.fake) {}
    TNXHset* Book() override { return base.Book(); }
    TNXHtoHtml& HtmlConverter() override { return base.html; }
    TNXHtortf& RtfConverter() override { return base.rtf; }
    TNXHtoTxt& TextConverter() override { return base.text; }
    TOfficeConverter& OfficeConverter() override { return base.OfficeConverter(); }
    int32_t MainPageNumber() override { return base.shownPage; }
    void SetMainPageNumber(int32_t page) override { base.SetMainPageNumber(page); }
    std::vector<int32_t> ChoosePages(QWidget* parent) override { return base.ChoosePages(parent); }
    void OpenDocument(const std::string& pathOrUrl) override { base.OpenDocument(pathOrUrl); }
    void OpenHelp() override { base.OpenHelp(); }
    TPictureChoice ChoosePicture(QWidget* parent, int32_t preselectId) override
    {
        return base.ChoosePicture(parent, preselectId);
    }
    TNXHTextAttributes* SelectedText() override { return nullptr; }
    void ClearSelectionAtPageStart() override { ++caretToStart; }

    exportfixture::ExportTestHost base;
    TNXHtoHtml& html;
    TNXHtortf& rtf;
    FakeOffice& fake;
    int caretToStart = 0;
};

inline const char* const kRtfHead = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n";

// An RTF document of pages cut by page breaks, each with its one line.
inline std::string RtfPages(const std::vector<std::string>& lines)
{
    std::string rtf = kRtfHead;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            rtf += "\\page\n";
        rtf += "\\pard " + lines[i] + "\\par\n";
    }
    return rtf + "}";
}

// The indexes of the live pages of a book, in slot order.
inline std::vector<int32_t> LivePageSlots(const TNXHset& book)
{
    std::vector<int32_t> live;
    for (int32_t i = 0; i < book.ObjectCount(0); ++i)
        if (const TNXHoggetto* o = book.ObjectAt(0, i); o && !o->IsFree())
            live.push_back(i);
    return live;
}

} // namespace importfixture
