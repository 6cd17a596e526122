// The page view's spelling dialog run from a place in a text box.
#include "book/uKoSpellChecker.h"
#include "pageview/uNXHCornice.h"
#include "textengine/uNXHbox.h"

#include <memory>

TKoSpellChecker* TNXHCustomFrameSet::PageSpellChecker() const
{
    return dynamic_cast<TKoSpellChecker*>(LinkedSpellChecker());
}

void TNXHCustomFrameSet::CheckSpellingFrom(QWidget* box, int paragraph, int character)
{
    TKoSpellChecker* speller = PageSpellChecker();
    auto* textBox = qobject_cast<TNXHbox*>(box);
    auto* page = textBox ? dynamic_cast<TNXHpage*>(textBox->Page()) : nullptr;
    if (Controller().ReadingBuild() || !speller || !speller->IsOpen() || !page)
        return;
    // The background check stays off while the dialog runs, and the page
    // is checked again once it is over, however it ends.
    struct TRestore {
        TNXHCustomFrameSet& view;
        QPointer<TNXHpage> page;
        bool autoCheck;
        ~TRestore()
        {
            view.AutoSpellCheck = autoCheck;
            if (page)
                page->ScheduleSpellCheck(0);
        }
    } restore{*this, page, AutoSpellCheck};
    AutoSpellCheck = false;
    page->StopSpellThread();
    page->PrepareSpellCheck();
    page->SetSearchStart(textBox, TNXHcharPos{paragraph, character}, TNXHcharPos{paragraph, character});
    const std::unique_ptr<TKoSpellHost> host = page->SpellDialogHost();
    TSpellHostScope scope(*speller, *host);
    speller->SetDialogModes(true, false);
    speller->CheckWithDialog();
}
