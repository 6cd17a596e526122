// Find and spelling over the pages a view shows.
#include "book/uKoSpellChecker.h"
#include "book/uNXHset.h"
#include "pageview/uNXHCornice.h"
#include "textengine/uNXHbox.h"

#include <memory>

namespace {

// Nil covers two cases: no box at all, and a box whose page surface is not a TNXHpage. The callers
// below need only the one test.
TNXHpage* PageOf(TNXHbox* box) { return box ? dynamic_cast<TNXHpage*>(box->Page()) : nullptr; }

bool FindFromStart(TNXHbox* box, const std::string& text)
{
    TNXHpage* page = PageOf(box);
    if (!page)
        return false;
    // No search start is set here, unlike in FindNext, and the old selection is dropped before the
    // search so that it does not stay beside the new hit.
    page->PrepareSearch();
    box->ClearSelection();
    return page->FindText(text);
}

} // namespace

bool TNXHCustomFrameSet::FindInActivePage(const std::string& text) { return FindFromStart(GetActiveTextBox(), text); }

bool TNXHCustomFrameSet::FindInMainPage(const std::string& text) { return FindFromStart(GetMainTextBox(), text); }

bool TNXHCustomFrameSet::FindNext(const std::string& text)
{
    TNXHbox* box = GetActiveTextBox();
    TNXHpage* page = PageOf(box);
    if (text.empty() || !page)
        return false;
    page->PrepareSearch();
    // The end has to be read before ClearSelection drops it. With a hit at characters 5 to 9 the
    // next search starts at 9, so the same hit is not found again.
    const TNXHcharPos end = box->GetSelEnd();
    page->SetSearchStart(box, end, end);
    box->ClearSelection();
    return page->FindText(text);
}

int TNXHCustomFrameSet::MostHitsInActivePage(const std::string& text)
{
    TNXHpage* page = PageOf(GetActiveTextBox());
    return page ? page->CountMatches(text) : 0;
}

void TNXHCustomFrameSet::StartBackgroundSpellCheck()
{
    if (TNXHpage* page = PageOf(GetActiveTextBox()))
        page->ScheduleRespell();
}

void TNXHCustomFrameSet::CheckSpelling()
{
    TNXHbox* box = GetActiveTextBox();
    if (!box)
        return;
    // The check begins where the selection begins, so the selected words are covered too.
    const TNXHcharPos start = box->GetSelStart();
    CheckSpellingFrom(box, start.paragraph, start.character);
}

// Each page is made the main page in turn and checked in the dialog with its own host. The guard
// object is filled before the first change, so a stop, a normal end or an exception all lead back
// to the nesting, page and background check found at the start.
void TNXHCustomFrameSet::CheckSpellingBook()
{
    TKoSpellChecker* speller = PageSpellChecker();
    TNXHset* book = LinkedNXHset();
    if (Controller().ReadingBuild() || !speller || !speller->IsOpen() || !book)
        return;
    // What the walk changes comes back however it ends.
    struct TRestore {
        TNXHCustomFrameSet& view;
        bool nested;
        int32_t page;
        bool autoCheck;
        ~TRestore()
        {
            // A destructor must not let an exception out, least of all while another one is
            // already ending the walk.
            try {
                view.SetShowNested(nested);
                view.SetMainPageNumber(page);
                view.AutoSpellCheck = autoCheck;
                if (TNXHpage* shown = PageOf(view.GetActiveTextBox()))
                    shown->ScheduleSpellCheck(0);
            } catch (...) {
            }
        }
    } restore{*this, ShowNested(), MainPageNumber(), AutoSpellCheck};
    SetShowNested(false);
    AutoSpellCheck = false;
    for (int32_t i = 0; i < book->ObjectCount(0); ++i) {
        SetMainPageNumber(i);
        TNXHbox* box = GetActiveTextBox();
        TNXHpage* page = PageOf(box);
        // A number that did not become the main page is passed over; otherwise the page still
        // shown could be checked in its place.
        if (!page || MainPageNumber() != i)
            continue;
        page->StopSpellThread();
        page->PrepareSpellCheck();
        // The host is declared before the scope that uses it, so it is destroyed after it, and
        // both are gone before the next page is shown.
        const std::unique_ptr<TKoSpellHost> host = page->SpellDialogHost();
        TSpellHostScope scope(*speller, *host);
        speller->SetDialogModes(true, true);
        speller->CheckWithDialog();
        if (speller->StopRequested())
            break;
    }
}
