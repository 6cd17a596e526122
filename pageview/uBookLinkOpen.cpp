/*
 * Parses the link, loads the other book if one is named, then moves the view; true means the text
 * was a link, even when loadBook refused it.
 */
#include "pageview/uBookLinkOpen.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "pageview/uNXHCornice.h"

bool OpenBookLinkInView(TNXHCustomFrameSet& view, TNXHset& book, const std::string& link,
                        const std::function<bool(const std::string& file)>& loadBook)
{
    std::string file;
    bool self = false;
    // Being negative, this start value leads to the cover page unless ParseBookLink replaces it.
    int32_t page = -2;
    if (!book.ParseBookLink(link, file, self, page))
        return false;
    if (!self) {
        if (file.empty()) {
            view.ClearView();
            return true;
        }
        if (!loadBook(file))
            return true;
    }
    if (page >= 0 && IdType(page) == T(TOggettiHel::testoHtml))
        view.SetMainPageNumber(IdIndex(page));
    else
        view.ShowCoverPage();
    return true;
}
