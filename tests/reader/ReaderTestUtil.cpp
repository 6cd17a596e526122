/*
 * Builds real book files with the book classes and drives a real reading window, so tests cover
 * the same loading code as a reader's session. A test usually clears the settings, writes a book,
 * opens a window on its path and compares the text shown. After an action that leaves a layout
 * pass waiting, Settle must run before the window is checked.
 */
#include "ReaderTestUtil.h"

#include "book/uNXHfile.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "book/uPagePasswords.h"
#include "foundation/u3Utils_settings.h"
#include "pageview/uNXHCornice.h"
#include "platform/Streams.h"
#include "reader/u3MainFormR.h"
#include "reader/uReaderStart.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHparag.h"

#include <QFile>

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
        // The page data is one marked-up paragraph and must end with a zero byte, which is added
        // as a string of length one.
        page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >" + text + std::string(1, '\0')));
        page->Rec().Set(RecPage::Title, "Pagina " + text);
        pages.push_back(page->Index());
    }
    // A cover outside the plan's pages, or a plan without pages, throws here instead of writing a
    // broken book.
    book.Header().Set(BookHdr::CoverPage, pages.at(static_cast<std::size_t>(plan.cover)));
    book.Header().Set(BookHdr::ShowChapterTree, static_cast<uint8_t>(plan.showTree ? 1 : 0));
    book.Header().Set(BookHdr::ReaderWindowOption, static_cast<uint8_t>(plan.windowMode));
    book.Header().Set(BookHdr::ReaderWindowFlag, static_cast<uint8_t>(plan.forceFullScreen ? 1 : 0));
    if (!plan.rdwindow.empty())
        book.GetPropertiesObject()->SetProperty("rdwindow", plan.rdwindow);
    for (const auto& [name, value] : plan.properties)
        book.GetPropertiesObject()->SetProperty(name, value);
    if (plan.extra)
        plan.extra(book, pages);
    std::string tmpPasswords;
    if (plan.protectedPage >= 0) {
        // The authoring program's password file of the new book holds the
        // password while it is saved; the reader never sees that file.
        book.FindObject(0, pages.at(static_cast<std::size_t>(plan.protectedPage)))
            ->Rec()
            .Set(RecPage::PasswordSlot, static_cast<uint8_t>(plan.passwordSlot % 128 + 128)); // plain in memory
        // The password file's name is derived from the book, and saving may change it. It is taken
        // here and again after the save, and both files are removed.
        tmpPasswords = PagePasswordFileName(book);
        SetPagePassword(plan.passwordSlot, book, plan.password);
    }
    // A failed save is recorded as a test failure, but the function still cleans up and returns.
    EXPECT_TRUE(SaveBook(book, path.toStdString(), 2, false));
    if (plan.protectedPage >= 0) {
        QFile::remove(QString::fromStdString(PagePasswordFileName(book)));
        QFile::remove(QString::fromStdString(tmpPasswords));
    }
    return pages;
}

void ClearReaderSettings()
{
    for (const char* option : {"LastFile", "AtStartBlank", "inst", "WTree", "WRemark", "Main_left", "Main_top",
                               "Main_width", "Main_height"})
        WriteOption(option, "");
    DeleteSettingsSection("RecentFile");
    DeleteSettingsSection("InstalledFolders");
    DeleteSettingsSection("InstalledBooks");
}

std::unique_ptr<TMainForm> MakeWindow(const std::vector<std::string>& args)
{
    return std::make_unique<TMainForm>(ParseReaderSwitches(args), args);
}

void Settle(TMainForm& form)
{
    // Calls the timer's handler directly, so tests need not wait for the timer; with nothing
    // pending it does nothing.
    if (form.LayoutPending())
        form.LayoutTimerFired();
}

std::unique_ptr<TMainForm> OpenWindow(const std::vector<std::string>& args)
{
    auto form = MakeWindow(args);
    form->show();
    Settle(*form);
    return form;
}

std::string ShownText(TMainForm& form)
{
    TNXHbox* box = form.Editor->GetMainTextBox();
    // Keeps a missing text box apart from a page without paragraphs, which gives an empty string.
    if (!box)
        return "(no box)";
    std::string all;
    for (int i = 0; i < box->Model().ParagraphCount(); ++i)
        all += box->Model().Paragraph(i).text + "|";
    return all;
}

} // namespace readertest
