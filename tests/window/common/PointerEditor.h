#pragma once
// The authoring program's main window on a book whose pointers a test
// looks at, on the xcb platform at whatever scale the program runs: the
// real pointer is moved with xdotool and the pointer the X server shows is
// read back and named (PointerShapes.h). Where xdotool is missing or the
// server's pointer cannot be read, the test skips.
//
// The book: pages of the given titles and texts, in that order, the first
// one its cover; the test fills them with what it looks at.
#include "PointerShapes.h"
#include "tests/window/authoring/AuthoringWindow.h"

#include "book/uNXHset.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace pointerEditor {

using pointerShapes::TPointerCatalogue;

// A page of the book: its title and its paragraphs ("<Z S0 >...").
struct TPageText {
    std::string title;
    std::string text;
};

// The cover, and the page its links lead to.
inline const TPageText kCover{"uno", "<Z S0 >uno"};
inline const TPageText kTarget{"destino", "<Z S0 >pagina de destino"};

// Adds what a test looks at to the book; the pages' indexes in the order
// they were given.
using TFill = std::function<void(TNXHset& book, const std::vector<int>& pages)>;

// A fixture's SetUp calls this one's first and returns when the test is
// skipped, then opens its book (OpenBook).
class PointerEditorTest : public authwin::AuthoringWindowTest {
protected:
    using AuthoringWindowTest::AuthoringWindowTest;

    // Skips without a pointer to move or read back; reads the pointers the
    // test names.
    void SetUp() override
    {
        if (!tometest::haveXdotool())
            GTEST_SKIP() << "xdotool is not installed: no pointer to move";
        if (const QString unreadable = TPointerCatalogue::WhyUnreadable(); !unreadable.isEmpty())
            GTEST_SKIP() << "the pointer the server shows cannot be read: " << unreadable.toStdString();
        QString why;
        ASSERT_TRUE(known.Build(why)) << "the standard pointers were not read: " << why.toStdString();
    }

    // Writes the book of `pages`, filled by `fill`, as `fileName` in the
    // test's folder and opens the main window on it; the pages' indexes
    // in `indexes` when asked.
    void OpenBook(const char* fileName, const std::vector<TPageText>& pages, const TFill& fill,
                  std::vector<int>* indexes = nullptr)
    {
        TNXHset book;
        book.NewBook();
        std::vector<int> added;
        for (const TPageText& page : pages)
            added.push_back(tometest::AddTitledPage(book, page.title, page.text)->Index());
        fill(book, added);
        const std::string file = authtest::S(env.dir + "/" + fileName);
        ASSERT_TRUE(SaveBook(book, file, 2, false));
        OpenWindowOn(file);
        if (indexes)
            *indexes = added;
    }

    QWidget* View() { return form->Editor(); }

    TPointerCatalogue known;
};

} // namespace pointerEditor
