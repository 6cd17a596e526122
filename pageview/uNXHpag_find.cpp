// Find on a page: the walk over the page's paragraphs and table cells, and
// matching text in a paragraph.
#include "pageview/uNXHpag.h"
#include "pageview/uNXHpar.h"

#include "book/uNXHset.h"
#include "book/uPageViewServices.h"
#include "platform/CodePage.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHparag.h"
#include "textengine/uNXHtextPos.h"
#include "textengine/uParagraphBox.h"

#include <algorithm>

namespace {

// Blanks and ASCII punctuation end a whole word.
bool IsSeparator(unsigned char c)
{
    // Digits, letters, control characters and all bytes from 0x7F up count as part of a word, so
    // an accented letter of a single-byte code page does not end one.
    return (c >= 0x20 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
}

bool IsEditableKind(const TNXHparag& paragraph)
{
    return paragraph.kind != kParagHeader && paragraph.kind != kParagFooter;
}

} // namespace

int TNXHpage::MatchInText(const std::string& text, const std::string& what, int from, uint8_t options,
                          int codePage)
{
    // An empty text would match at every offset.
    if (what.empty())
        return -1;
    const bool matchCase = (options & 2) != 0;
    const bool wholeWords = (options & 1) != 0;
    // Capitals are ignored as the book's code page has them, every letter.
    const std::string hay = matchCase ? text : platform::LowerInCodePage(text, codePage);
    const std::string needle = matchCase ? what : platform::LowerInCodePage(what, codePage);
    const size_t size = hay.size();
    // The sum avoids an unsigned subtraction that would wrap when the searched text is longer than
    // the paragraph. A start past the end simply finds nothing.
    for (size_t at = static_cast<size_t>(std::max(from, 0)); at + needle.size() <= size; ++at) {
        if (hay.compare(at, needle.size(), needle) != 0)
            continue;
        // Only the characters just outside the match are tested, and the paragraph's edges count
        // as word ends. For "car" in "scar car" offset 1 fails because of the s before it, and
        // offset 5 is taken.
        if (wholeWords) {
            const size_t end = at + needle.size();
            if (at > 0 && !IsSeparator(static_cast<unsigned char>(hay[at - 1])))
                continue;
            if (end < size && !IsSeparator(static_cast<unsigned char>(hay[end])))
                continue;
        }
        return static_cast<int>(at);
    }
    return -1;
}

bool TNXHpage::NextParagraphText(int mode, std::string& text)
{
    // Empty text with a true result is not the end: an empty paragraph, a skipped header or footer
    // and the last step of the walk all give it. Callers must loop on the result, not on the text.
    text.clear();
    if (!m_currentWalker) {
        m_rootWalker.reset();
        return false;
    }
    TNXHparag* paragraph = TNXHpar::Descend(m_currentWalker, mode);
    if (!paragraph)
        return true; // the walk is done; the next call says so
    // Read before Advance moves the walker on, since the callers need the place of the paragraph
    // just handed out.
    m_walkIndex = m_currentWalker->CurrentIndex();
    m_walkBox = m_currentWalker->Box();
    if (mode != 5 && !IsEditableKind(*paragraph)) {
        text.clear();
    } else {
        text = paragraph->text;
        // Left alone for a skipped header or footer, so it keeps naming the last paragraph whose
        // text was handed out.
        m_searchedIndex = m_walkIndex;
    }
    TNXHpar::Advance(m_currentWalker);
    return true;
}

bool TNXHpage::PrepareSearch()
{
    m_searchStartSet = false;
    // Points into the tree of m_rootWalker, so it is cleared before the tree goes.
    m_currentWalker = nullptr;
    m_rootWalker.reset();
    m_walkBox = nullptr;
    m_walkIndex = -1;
    m_searchedIndex = -1;
    if (TNXHbox* box = TextBox()) {
        m_rootWalker = std::make_unique<TNXHpar>(nullptr, &box->Model());
        m_currentWalker = m_rootWalker.get();
        // Without a page view set on this page the options of the search before stay in force.
        if (m_pageView)
            m_searchOptions = m_pageView->SearchOptions();
    }
    return true;
}

bool TNXHpage::SetSearchStart(TNXHbox* box, TNXHcharPos start, TNXHcharPos second)
{
    // Stored even when the walk cannot be placed below; FindText then starts at the walk's current
    // paragraph but still from this character.
    m_searchStartSet = true;
    m_searchStart[0] = start.paragraph;
    m_searchStart[1] = start.character;
    m_searchStart[2] = second.paragraph;
    m_searchStart[3] = second.character;
    if (!box)
        return true;
    std::vector<TNXHparag*> paragraphs;
    std::vector<int> indexes;
    TNXHboxModel* model = &box->Model();
    if (start.paragraph < 0 || start.paragraph >= model->ParagraphCount())
        return true;
    // Both lists run from the innermost paragraph outwards. For paragraph 2 of a cell whose table
    // stands in paragraph 7 of the page, the indexes become 2, 7.
    paragraphs.push_back(&model->Paragraph(start.paragraph));
    indexes.push_back(start.paragraph);
    // up through the tables that hold the box
    while (model->IsCellBox()) {
        TNXHoggetto* owner = model->OwnerObject();
        TTableControl* table = TableControlOf(owner);
        TNXHbox* host = table ? TNXHbox::BoxOf(table->HostBox()) : nullptr;
        if (!host)
            return true;
        const TNXHtextPos place = host->FindObjectPosition(nullptr, owner);
        if (place.paragraph < 0 || place.paragraph >= host->Model().ParagraphCount())
            return true;
        paragraphs.push_back(&host->Model().Paragraph(place.paragraph));
        indexes.push_back(place.paragraph);
        model = &host->Model();
    }
    TNXHbox* text = TextBox();
    // The walk moves only when the climb ended at this page's own text box and PrepareSearch has
    // made a walker. PrepareSearch must come first also because it clears the start set here.
    if (text && model == &text->Model() && m_rootWalker)
        m_currentWalker = m_rootWalker->PositionAt(paragraphs, indexes);
    return true;
}

int TNXHpage::CountMatches(const std::string& what)
{
    int count = 0;
    if (what.empty() || !TextBox())
        return count;
    // Starts the walk over, so a find prepared before is lost and has to be prepared again.
    PrepareSearch();
    const int codePage = BookCodePage(Book());
    std::string text;
    while (NextParagraphText(0, text))
        for (int at = MatchInText(text, what, 0, 0, codePage); at >= 0;
             at = MatchInText(text, what, at + 1, 0, codePage))
            ++count;
    m_currentWalker = nullptr;
    m_rootWalker.reset();
    return count;
}

bool TNXHpage::FindText(const std::string& what)
{
    if (!TextBox()) {
        m_currentWalker = nullptr;
        m_rootWalker.reset();
        return false;
    }
    bool first = m_searchStartSet;
    int found = -1;
    TParagraphBox* foundBox = nullptr;
    int32_t foundIndex = -1;
    const int codePage = BookCodePage(Book());
    std::string text;
    while (NextParagraphText(0, text)) {
        // The start character holds for the first paragraph handed out, even an empty one. With a
        // start at 12 that paragraph is searched from 12 and the following ones from 0.
        const int from = first ? m_searchStart[3] : 0;
        first = false;
        if (text.empty())
            continue;
        found = MatchInText(text, what, from, m_searchOptions, codePage);
        // Noted before the result is known, so that a failed find still has a last searched
        // paragraph for the caret.
        foundBox = m_walkBox;
        foundIndex = m_searchedIndex;
        if (found >= 0)
            break;
    }
    m_searchStartSet = false;
    TNXHbox* box = foundBox ? TNXHbox::BoxOf(foundBox) : nullptr;
    if (box && foundIndex >= 0) {
        // The length is in bytes, as the offsets are. A four-byte text found at 5 selects 5 to 9;
        // when nothing is found both ends are 0.
        const int length = found >= 0 ? static_cast<int>(what.size()) : 0;
        const TNXHcharPos from{foundIndex, found >= 0 ? found : 0};
        const TNXHcharPos to{foundIndex, from.character + length};
        box->SetSelection(from, to);
        box->RepaintInParent();
        box->update();
        if (box->focusPolicy() != Qt::NoFocus && box->isVisible())
            box->setFocus();
        box->RefreshCaretPosition();
        // The box that holds the hit is the view's box from now on, also
        // while another window is active and the focus does not come: the
        // replacement acts on its selection and the next find starts there.
        if (found >= 0)
            if (TPageViewServices* view = box->GetFrameSet(); view && view->SelectedControl() != box) {
                // Editing is started only in a box that can take it; a read-only or inactive one
                // is merely selected.
                if (box->ReadOnly() || box->Inactive())
                    view->SelectControl(box);
                else
                    view->DoEditStart(box);
            }
    }
    // The walk serves one find. Without a new PrepareSearch the next call gets no paragraph and
    // returns false.
    m_currentWalker = nullptr;
    m_rootWalker.reset();
    return found >= 0;
}
