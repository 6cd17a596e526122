#include "ReaderTestUtil.h"

#include "book/uNXHfile.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "foundation/u3Utils_settings.h"
#include "platform/Streams.h"

#include <gtest/gtest.h>

namespace readertest {

std::vector<int> WriteBook(const QString& path, const TBookPlan& plan)
{
    TNXHset book;
    book.NewBook();
    book.Header().Set(BookHdr::Title, plan.title);
    std::vector<int> pages;
    for (const std::string& text : plan.pages) {
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >" + text + std::string(1, '\0')));
        page->Rec().Set(RecPage::Title, "Pagina " + text);
        pages.push_back(page->Index());
    }
    book.Header().Set(BookHdr::CoverPage, pages.at(static_cast<std::size_t>(plan.cover)));
    book.Header().Set(BookHdr::ShowChapterTree, static_cast<uint8_t>(plan.showTree ? 1 : 0));
    book.Header().Set(BookHdr::ReaderWindowOption, static_cast<uint8_t>(plan.windowMode));
    book.Header().Set(BookHdr::ReaderWindowFlag, static_cast<uint8_t>(plan.forceFullScreen ? 1 : 0));
    if (!plan.rdwindow.empty())
        book.GetPropertiesObject()->SetProperty("rdwindow", plan.rdwindow);
    EXPECT_TRUE(SaveBook(book, path.toStdString(), 2, false));
    return pages;
}

void ClearReaderSettings()
{
    for (const char* option : {"LastFile", "AtStartBlank", "inst", "WTree", "WRemark", "Main_left", "Main_top",
                               "Main_width", "Main_height"})
        WriteOption(option, "");
    DeleteSettingsSection("RecentFile");
    DeleteSettingsSection("InstalledFolders");
}

} // namespace readertest
