// The page's side of the background spell check: starting it from the spell
// timer, and the calls its thread makes on the GUI thread.
#include "pageview/uKoSpellThread.h"
#include "pageview/uNXHpag.h"
#include "pageview/uNXHpar.h"

#include "book/uKoSpellChecker.h"
#include "book/uPageViewServices.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHparag.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace {

// Forwards the spell dialog's calls to the page. The guarded pointer turns null when the page is
// destroyed, so a dialog that stays open longer gets empty text and its other calls do nothing.
class TNXHpageSpellHost : public TKoSpellHost {
public:
    explicit TNXHpageSpellHost(TNXHpage& page) : m_page(&page) {}
    void GetPar(std::string& text, int& start) override
    {
        text.clear();
        start = 0;
        if (!m_page)
            return;
        // The page answers -1 for "from the beginning", which the dialog receives as 0.
        int offset = -1;
        m_page->SpellDialogNextParagraph(text, offset);
        start = offset > 0 ? offset : 0;
    }
    void Misspelling(int, int position, int length) override
    {
        if (m_page)
            m_page->SpellDialogMisspelling(position, length);
    }
    void ChangeText(int position, int length, const std::string& text, int) override
    {
        if (m_page)
            m_page->SpellDialogTextChange(position, length, text);
    }
    void End() override
    {
        if (m_page)
            m_page->SpellDialogEnd();
    }

private:
    QPointer<TNXHpage> m_page;
};

} // namespace

// Stopping the timer makes this fire once per start. A negative mode means no check is wanted.
void TNXHpage::SpellTimerFired()
{
    if (m_spellTimer)
        m_spellTimer->stop();
    if (m_spellMode >= 0)
        StartSpellThread();
}

void TNXHpage::StartSpellThread()
{
    TNXHbox* box = TextBox();
    if (!box)
        return;
    // Read before StopSpellThread, so the new run keeps the requested mode whatever stopping does
    // to the page's state.
    const int mode = m_spellMode;
    StopSpellThread();
    if (!m_pageView || !m_pageView->AutoSpellCheckOn() || m_pageView->ReadOnly())
        return;
    TKoSpellChecker* checker = m_pageView->PageSpellChecker();
    if (!checker || !checker->IsOpen())
        return;
    // The info owns the root walker; currentWalker is a bare pointer that starts at the root and
    // is moved on by Descend and Advance. It must not be used once the root is freed.
    auto info = std::make_unique<TParInfoForThread>();
    info->rootWalker = std::make_unique<TNXHpar>(nullptr, &box->Model());
    info->currentWalker = info->rootWalker.get();
    info->mode = static_cast<uint8_t>(mode);
    TKoSpellThread::TCallbacks calls;
    // The callbacks hold a bare pointer to the page, so the thread must have finished with them
    // before the page goes.
    calls.nextParagraph = [this](TParInfoForThread& i) { return NextSpellParagraph(i); };
    calls.misspelling = [this](TParInfoForThread& i, int position, int length) {
        SpellMisspelling(i, position, length);
    };
    calls.paragraphDone = [this](TParInfoForThread& i) { SpellParagraphDone(i); };
    calls.ended = [this](TParInfoForThread& i) { SpellThreadEnded(i); };
    m_spellThread = TKoSpellThread::Start(*checker, std::move(info), m_spellTarget, std::move(calls));
}

// A thread told to terminate (an edit started, the page is left) reaches
// no paragraph any more: they may have changed since it was told.
std::string TNXHpage::NextSpellParagraph(TParInfoForThread& info)
{
    // A switch to or from preview ends the check here: the loop below is then not entered and the
    // empty result tells the thread there is no more text.
    if (m_pageView && m_pageView->SwitchingPreview() && info.thread)
        info.thread->Terminate();
    while (!(info.thread && info.thread->Terminated()) && info.currentWalker) {
        TNXHparag* paragraph = TNXHpar::Descend(info.currentWalker, 5);
        if (!paragraph)
            break;
        // The index has to be read before Advance, which moves the walker past this paragraph.
        const int32_t index = info.currentWalker->CurrentIndex();
        TNXHpar::Advance(info.currentWalker);
        // Mode 0 checks only paragraphs without marks; other modes check them again.
        if (info.mode == 0 && !paragraph->spelling.empty())
            continue;
        // One blank per byte of text stands for "no mistake"; SpellMisspelling overwrites the
        // bytes of a wrong word.
        info.marks.assign(paragraph->text.size(), ' ');
        info.paragraphIndex = index;
        info.paragraph = paragraph;
        if (!paragraph->text.empty())
            return paragraph->text;
    }
    info.paragraph = nullptr;
    return std::string();
}

void TNXHpage::SpellMisspelling(TParInfoForThread& info, int position, int length)
{
    TNXHparag* paragraph = info.paragraph;
    if (!paragraph || (info.thread && info.thread->Terminated()))
        return;
    const int size = paragraph->TextLength();
    // With 10 characters, position 8 and length 3 are refused because 8 is greater than 7.
    // Subtracting the length avoids the overflow that position + length could have.
    if (position < 0 || length <= 0 || position > size - length)
        return;
    info.marks.resize(static_cast<size_t>(size), ' ');
    // A word at position 4 with length 3 turns marks 4 to 6 into '!'.
    info.marks.replace(static_cast<size_t>(position), static_cast<size_t>(length), static_cast<size_t>(length), '!');
}

// Only a paragraph checked to its end is marked as checked: a check stopped
// in the middle leaves it for the next one.
void TNXHpage::SpellParagraphDone(TParInfoForThread& info)
{
    TNXHparag* paragraph = info.paragraph;
    if (!paragraph || (info.thread && info.thread->Terminated()))
        return;
    info.marks.resize(paragraph->text.size(), ' ');
    // Text without mistakes still yields a string of blanks, not an empty one, and that is how
    // mode 0 knows the paragraph was checked.
    paragraph->spelling = info.marks;
    if (paragraph->text != " ")
        paragraph->Invalidate();
}

void TNXHpage::SpellThreadEnded(TParInfoForThread& info)
{
    // The current walker points into the tree the root owns, so it is cleared first.
    info.currentWalker = nullptr;
    info.rootWalker.reset();
    info.paragraph = nullptr;
    m_threadEnded = true;
    // A newer thread may already have taken the member, and an older one ending must not drop it.
    // The reset comes last because the thread was handed the info used above.
    if (m_spellThread && m_spellThread.get() == info.thread)
        m_spellThread.reset();
}

// --- the spell dialog's hand-off --------------------------------------------------------

void TNXHpage::PrepareSpellCheck()
{
    // Forgets any start position, so a caller that wants to begin at a certain character has to
    // set it after this call.
    m_searchStartSet = false;
    m_currentWalker = nullptr;
    m_rootWalker.reset();
    m_walkBox = nullptr;
    m_walkIndex = -1;
    if (TNXHbox* box = TextBox()) {
        m_rootWalker = std::make_unique<TNXHpar>(nullptr, &box->Model());
        m_currentWalker = m_rootWalker.get();
    }
}

void TNXHpage::SpellDialogNextParagraph(std::string& text, int& offset)
{
    offset = -1;
    const bool first = m_searchStartSet;
    // The start position serves one call only; later paragraphs are checked from their beginning.
    m_searchStartSet = false;
    bool firstTaken = false;
    while (NextParagraphText(5, text)) {
        if (!firstTaken && first) {
            firstTaken = true;
            // back to the start of the word that holds the start character
            int at = std::clamp(m_searchStart[1], 0, static_cast<int>(text.size()));
            while (at > 0 && text[static_cast<size_t>(at - 1)] != ' ')
                --at;
            // The offset is that of the blank before the word: in "uno dos tres" a start at 5 goes
            // back to 4, the "d", and gives 3. A word at the start of the text gives -1.
            offset = at - 1;
        }
        if (!text.empty())
            return;
        // An empty paragraph is passed over, and the start position must not carry over to the
        // next one.
        offset = -1;
    }
    text.clear();
}

void TNXHpage::SpellDialogMisspelling(int start, int length)
{
    // The walk may have moved to another box, such as a table cell, so the previous selection is
    // cleared where it was made.
    if (m_misspellingBox)
        m_misspellingBox->ClearSelection();
    TNXHbox* box = m_walkBox ? TNXHbox::BoxOf(m_walkBox) : nullptr;
    m_misspellingBox = box;
    if (!box || m_walkIndex < 0)
        return;
    box->SetSelection(TNXHcharPos{m_walkIndex, start}, TNXHcharPos{m_walkIndex, start + length});
    box->RefreshCaretPosition();
    if (box->focusPolicy() != Qt::NoFocus && box->isVisible())
        box->setFocus();
}

// The replacement works on the selection: the range is selected in the paragraph the walk stands
// on, replaced through the text attributes, and then the selection is cleared.
void TNXHpage::SpellDialogTextChange(int start, int length, const std::string& text)
{
    if (m_changeBox)
        m_changeBox->ClearSelection();
    TNXHbox* box = m_walkBox ? TNXHbox::BoxOf(m_walkBox) : nullptr;
    m_changeBox = box;
    if (!box || m_walkIndex < 0)
        return;
    box->SetSelection(TNXHcharPos{m_walkIndex, start}, TNXHcharPos{m_walkIndex, start + length});
    if (TNXHTextAttributes* attributes = box->GetTextAttributes())
        attributes->ReplaceSelection(text);
    box->ClearSelection();
}

// Drops the last highlighted word and the walkers; PrepareSpellCheck has to build new ones before
// another check.
void TNXHpage::SpellDialogEnd()
{
    if (m_misspellingBox)
        m_misspellingBox->ClearSelection();
    m_misspellingBox = nullptr;
    m_currentWalker = nullptr;
    m_rootWalker.reset();
}

std::unique_ptr<TKoSpellHost> TNXHpage::SpellDialogHost() { return std::make_unique<TNXHpageSpellHost>(*this); }
