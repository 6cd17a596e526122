#pragma once
// The page and frame commands of the main window: moving between the pages
// (the page box "PageNumber", "Página +1" and "Página -1", the header and
// footer jumps, reloading), the page-level and book-level dialogs, new and
// pasted pages, copying a selection to a page template, select all, the
// background to the clipboard, showing frames, editing a frame alone and
// saving a frame layout.
//
// Dialogs of the registry and their properties:
//   "TFpropTesto": "PageObject" (object), "HostFrame" (the frame, or none),
//       "StartTab" (0 code, 1 frame, 2 header and footer, 3 page, 4 slides);
//   "TFKeywords" (kept, modeless): "Page" (object), its invokable Reload
//       after a book change; "TFCollega": "Mode" 6, 9, 10 or 11,
//       "InitialTarget" (object), "ResultObject" read back; "TFalbum":
//       "TabControl1"; "TFricerca" (kept, modeless): "ActivePage";
//   "TFpropCorn": "ActivePage" ("TSmodello" to load a layout).
#include "authoring/uCommandGroup.h"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>

class QDialog;
class TKoSpinEdit;
class TNXHbox;
class TNXHFrame;
class TNXHpage;
class TNXHtesto;

class TPageCommands : public TCommandGroup {
public:
    explicit TPageCommands(TMainForm& form);
    ~TPageCommands() override;

    // The page box shows a page index (its colour stays).
    void ShowPageNumber(int32_t page);
    TKoSpinEdit* PageBox() const;

    // --- moving between pages
    void GoToPageNumber();
    void StepPage(int tag);
    void PageNumberBtnClick();
    void ScegliDaAnteprima1Click();
    void Ricaricapagina1Click();
    void GoToHeaderOrFooter(bool footer);
    // --- header, footer and properties
    void RemoveHeaderOrFooter(bool footer);
    void DiPagina1Click(int tag);
    void KeyPageButtonClick();
    // --- pages, templates and lists
    void NuovaPaginaClick();
    void Incollapaginada1Click(int mode);
    void CopyToTemplate();
    void Selezionabrano1Click();
    void Selezionatutto3Click();
    void CopiaSfondoincartellaappuntiClick();
    void Albumimmaginiefiles1Click(int tab);
    void SearchWindow(const char* tab, bool readStayOnTop);
    // The option "CercaTop" for the link explorer, when it is there: on
    // top of other windows or a normal window (shown again when it was).
    void ApplyStayOnTopOption();
    // --- frames
    void NestedButtonClick();
    void Mostracornici1Click();
    void PropCornClick(const char* tab);
    void EditFrameAlone();
    void SaveFrameLayout();
    void Caricadisposizionecornici1Click();
    void Stampacorrentecornice1Click();
    // --- the keywords window follows the page being edited and the book
    void EditStarted();
    void BookReplaced();
    QDialog* KeywordsWindow() const { return m_keywords.get(); }
    // --- book events and the shared step
    void mainNXHsetAfterNew();
    // The page shown, when changed, is stored and shown again.
    void RefreshCurrentPage();

    // The page surface and the page object of the active text box.
    TNXHpage* ActivePageSurface() const;
    TNXHtesto* ActivePageObject() const;
    // The page record that the dialogs of the shown page edit: the copy
    // the view shows (it goes back to the book when the page is stored),
    // else the stored page.
    TNXHtesto* EditedPageObject() const;

    // Hides the link explorer when it is shown.
    void CloseSearchWindow();
    // Another book is coming: the link explorer's results are dropped.
    void SearchResultsStale();

private:
    void ConnectItems();
    // The link explorer's requests go to the main window.
    void ConnectSearchWindow();
    void ShowPageTarget(int32_t page, bool pastEnd);
    bool PageSlotLive(int32_t index) const;
    int32_t BoxValue(bool& isNumber) const;

    QPointer<TKoSpinEdit> m_pageBox;
    std::unique_ptr<QDialog> m_keywords;
    std::unique_ptr<QDialog> m_search;
};

// The frame layout file of a page view: the layout head and the frame
// records of its main frame and its subtree. False (nothing written, the
// file as it was) when the view has no main frame or writing failed; the
// file is written under a work name and renamed into place.
bool WriteFrameLayoutFile(class TNXHCustomFrameSet& view, const std::string& file);
