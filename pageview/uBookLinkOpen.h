#pragma once
// Opening a book link ("vorta://" + book file + "|" + page) in a window of
// its own view: the presentation window and the separate windows both
// follow book links this way.
#include <functional>
#include <string>

class TNXHCustomFrameSet;
class TNXHset;

// Parses `link` against `book` (the book the view shows); another book is
// brought in by `loadBook` (false: nothing more is done), an empty file
// only clears the view. Then a page index shows that page, anything else
// (the cover, a number that is not a page's) the cover page. False when
// the text is not a book link.
bool OpenBookLinkInView(TNXHCustomFrameSet& view, TNXHset& book, const std::string& link,
                        const std::function<bool(const std::string& file)>& loadBook);
