#pragma once
// What the import tests share: an import host over a book with the real
// converters, a page view that only remembers its page number (no text box
// takes an index here) and an office converter that is soffice or a fake.
#include "ExportFixture.h"

#include "convert/uImportHost.h"

namespace importfixture {

using exportfixture::FakeOffice;

class ImportTestHost : public TImportHost {
public:
    explicit ImportTestHost(TNXHset& book) : m_book(book)
    {
        html.SetLinkedNXHset(&book);
        rtf.SetLinkedNXHset(&book);
        text.SetLinkedNXHset(&book);
    }
    TNXHset* Book() override { return &m_book; }
    TNXHtoHtml& HtmlConverter() override { return html; }
    TNXHtortf& RtfConverter() override { return rtf; }
    TNXHtoTxt& TextConverter() override { return text; }
    TOfficeConverter& OfficeConverter() override
    {
        if (useSoffice)
            return soffice;
        return fake;
    }
    int32_t MainPageNumber() override { return shownPage; }
    void SetMainPageNumber(int32_t page) override { shownPage = page; }
    std::vector<int32_t> ChoosePages(QWidget*) override { return {}; }
    void OpenDocument(const std::string& pathOrUrl) override { opened.push_back(pathOrUrl); }
    void OpenHelp() override {}
    TNXHTextAttributes* SelectedText() override { return nullptr; }
    void ClearSelectionAtPageStart() override { ++caretToStart; }

    TNXHtoHtml html;
    TNXHtortf rtf;
    TNXHtoTxt text;
    FakeOffice fake;
    TSofficeConverter soffice;
    bool useSoffice = false;
    int32_t shownPage = -1;
    int caretToStart = 0;
    std::vector<std::string> opened;

private:
    TNXHset& m_book;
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
