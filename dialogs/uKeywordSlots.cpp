/*
 * Reads and writes the keyword slots of a page record and turns them into text and back. Get and
 * Set do the offset arithmetic for the other functions. Terms cuts typed text into names, and
 * Store turns names into slots, making a keyword object where the book has no live one of that
 * name. A slot is a bare index, so KeywordAt checks that the object still lives before handing it
 * out.
 */
#include "dialogs/uKeywordSlots.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "dialogs/uDialogText.h"

#include <QString>

namespace KeywordSlots {

// The caller keeps slot within 0 to kCount - 1; slot 3 is read 12 bytes past RecPage::Keywords.
int32_t Get(const TNXHoggetto& page, int slot) { return page.Rec().Int32At(RecPage::Keywords + 4 * slot); }

void Set(TNXHoggetto& page, int slot, int32_t keyword) { page.Rec().SetInt32At(RecPage::Keywords + 4 * slot, keyword); }

TNXHoggetto* KeywordAt(TNXHset& book, const TNXHoggetto& page, int slot)
{
    const int32_t index = Get(page, slot);
    if (index < 0)
        return nullptr;
    TNXHoggetto* keyword = book.FindObject(T(TOggettiHel::keyword), index);
    return keyword && !keyword->IsFree() ? keyword : nullptr;
}

std::string MemoText(TNXHset& book, const TNXHoggetto& page)
{
    std::string text;
    for (int slot = 0; slot < kCount; ++slot)
        if (const TNXHoggetto* keyword = KeywordAt(book, page, slot))
            text += keyword->GetName() + ", ";
    return text;
}

std::vector<QString> Terms(const QString& text)
{
    QString plain = text;
    for (QChar& c : plain)
        if (c.unicode() < 32)
            c = QLatin1Char(' ');
    std::vector<QString> terms;
    // "uno, Dos,, UNO" gives two terms, uno and Dos: the first spelling of a repeated term wins.
    for (const QString& part : plain.split(QLatin1Char(','))) {
        const QString term = part.trimmed();
        if (term.isEmpty())
            continue;
        bool repeated = false;
        for (const QString& earlier : terms)
            repeated = repeated || earlier.compare(term, Qt::CaseInsensitive) == 0;
        if (repeated)
            continue;
        terms.push_back(term);
        if (static_cast<int>(terms.size()) == kCount)
            break;
    }
    return terms;
}

namespace {

TNXHoggetto* KeywordSlotsFind(TNXHset& book, const QString& term)
{
    for (int i = 0; i < book.ObjectCount(T(TOggettiHel::keyword)); ++i) {
        TNXHoggetto* keyword = book.FindObject(T(TOggettiHel::keyword), i);
        if (keyword && !keyword->IsFree() && BookQs(&book, keyword->GetName()).compare(term, Qt::CaseInsensitive) == 0)
            return keyword;
    }
    return nullptr;
}

} // namespace

void Store(TNXHset& book, TNXHoggetto& page, const std::vector<QString>& terms)
{
    for (int slot = 0; slot < kCount; ++slot)
        Set(page, slot, -1);
    int slot = 0;
    for (const QString& term : terms) {
        if (slot == kCount)
            break;
        TNXHoggetto* keyword = KeywordSlotsFind(book, term);
        if (!keyword) {
            keyword = book.NewObject(TOggettiHel::keyword);
            if (!keyword)
                continue;
            keyword->SetName(BookSs(&book, term));
        }
        // The slot number moves on only after a store, so a keyword that could not be made leaves
        // no gap.
        Set(page, slot++, keyword->Index());
    }
}

bool Add(TNXHoggetto& page, int32_t keyword)
{
    // The whole row is searched first, since a free slot can stand ahead of the one that already
    // holds the keyword.
    for (int slot = 0; slot < kCount; ++slot)
        if (Get(page, slot) == keyword)
            return false;
    for (int slot = 0; slot < kCount; ++slot)
        if (Get(page, slot) == -1) {
            Set(page, slot, keyword);
            return true;
        }
    return false;
}

void ClearEverywhere(TNXHset& book, int32_t keyword)
{
    for (int i = 0; i < book.ObjectCount(T(TOggettiHel::testoHtml)); ++i) {
        TNXHoggetto* page = book.FindObject(T(TOggettiHel::testoHtml), i);
        if (!page || page->IsFree())
            continue;
        // The other slots do not move up, so gaps can arise; Add fills the first.
        for (int slot = 0; slot < kCount; ++slot)
            if (Get(*page, slot) == keyword)
                Set(*page, slot, -1);
    }
}

} // namespace KeywordSlots
