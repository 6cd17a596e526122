#pragma once
// The browser preview of the Publish menu: the entries that the program
// options add for each configured browser ("BrowserPage<i>" and
// "BrowserBook<i>", with the browser's number in their "Tag") export the
// page shown, or every page of the book, as HTML pages with their pictures
// into a private preview folder under the book's temporary folder, through
// the window's HTML exporter, and start that browser's program on the page
// file (the book's start page for the whole book). The book is not marked
// changed by a preview; a browser whose program is missing is named in an
// error box and nothing is started.
#include "authoring/uCommandGroup.h"

#include <string>

class TBrowserPreview : public TCommandGroup {
public:
    explicit TBrowserPreview(TMainForm& form);

    // Preview in browser `browser` of the page shown, or of the whole book.
    void Preview(int browser, bool wholeBook);

    // The folder of the previews inside a book's temporary folder.
    static std::string PreviewFolder(const std::string& tempFolder);
    // The box that names a browser program that is not there.
    static std::string MissingBrowserText(const std::string& program, const std::string& name);
    // The box for a browser program that would not start.
    static std::string BrowserNotStartedText(const std::string& program);
};
