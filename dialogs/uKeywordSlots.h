#pragma once
// The 20 keyword slots of a page record: each the index of a keyword
// object of the book, -1 = free. What the keyword window and the page
// properties dialog do to them.
#include <cstdint>
#include <string>
#include <vector>

class QString;
class TNXHoggetto;
class TNXHset;

namespace KeywordSlots {

constexpr int kCount = 20;

int32_t Get(const TNXHoggetto& page, int slot);
void Set(TNXHoggetto& page, int slot, int32_t keyword);
// The live keyword object a slot names, or null.
TNXHoggetto* KeywordAt(TNXHset& book, const TNXHoggetto& page, int slot);
// The page's keywords as one line: each name followed by ", ".
std::string MemoText(TNXHset& book, const TNXHoggetto& page);
// The terms of a typed keyword text: control characters read as blanks,
// cut at commas, trimmed, empty terms skipped; a term that repeats an
// earlier one (case ignored) is dropped; at most 20, the rest dropped.
std::vector<QString> Terms(const QString& text);
// Every slot of the page from the terms: term i goes into slot i as the
// first live keyword of that name (case ignored), or a new keyword made
// for it; the other slots become free.
void Store(TNXHset& book, TNXHoggetto& page, const std::vector<QString>& terms);
// Puts the keyword into the first free slot; false when the page holds it
// already or no slot is free.
bool Add(TNXHoggetto& page, int32_t keyword);
// Frees every slot of every live page that holds the keyword.
void ClearEverywhere(TNXHset& book, int32_t keyword);

} // namespace KeywordSlots
