#pragma once
// Named styles copied from another book into the open one.
#include <string>
#include <vector>

class TNXHoggetto;
class TNXHset;

// The undo caption of an import.
extern const char* const kImportStylesCaption;

// Copies the styles, in order, into `book`: a style whose format a live
// style of the book already has is skipped; the others are given a free
// name (their own, or the name, a blank and the smallest free number) and
// registered. One undo step covers them all and the book is marked
// modified; with nothing to copy nothing changes. Returns the number of
// styles added.
int ImportStyles(TNXHset& book, const std::vector<TNXHoggetto*>& sources);
