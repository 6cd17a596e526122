// "Todo en hipertexto" of the find window's Replace tab on the examples
// book: starting from page 0 while page 0 is shown replaces on every page,
// the page shown included, and the saved text carries the new word with
// no empty format tags beside it.
#include "AuthoringWindow.h"

#include "apps/tomescribe/ExamplesBook.h"
#include "authoring/uSearchCommands.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <map>

namespace replaceThroughBookTest {

using namespace authwin;

// The stored text of each live page of a book file, by page index.
std::map<int32_t, std::string> StoredPages(const std::string& file)
{
    std::map<int32_t, std::string> pages;
    TNXHset book;
    if (!book.SetNXHFileName(file))
        return pages;
    for (int32_t i = 0; i < book.ObjectCount(0); ++i)
        if (TNXHoggetto* page = book.FindObject(0, i); page && !page->IsFree())
            pages[i] = page->ReadDataBytes();
    return pages;
}

// How often the word stands in the text, capitals ignored (ASCII letters;
// the word's other bytes must match as they are).
int Count(const std::string& text, const std::string& word)
{
    auto lower = [](std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return s;
    };
    const std::string t = lower(text), w = lower(word);
    int n = 0;
    for (size_t at = t.find(w); at != std::string::npos; at = t.find(w, at + w.size()))
        ++n;
    return n;
}

// The text with the number part of each object mark ("<$10000001>": an
// object kind other than a page) left out.
std::string ObjectMarksNumbered(std::string text)
{
    for (size_t at = text.find("<$"); at != std::string::npos; at = text.find("<$", at + 2))
        if (at + 11 <= text.size() && text[at + 10] == '>' && text.compare(at + 2, 2, "00") != 0)
            text.replace(at + 4, 6, "......");
    return text;
}

class ReplaceThroughBookTest : public AuthoringWindowTest {
protected:
    ReplaceThroughBookTest() : AuthoringWindowTest("replacebook") {}

    QDialog* Find() { return form->SearchCommands() ? form->SearchCommands()->FindDialog() : nullptr; }

    template <class T>
    T* In(const char* name)
    {
        return Find() ? Find()->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }

    void Type(QComboBox* box, const QString& text)
    {
        ASSERT_NE(box, nullptr);
        box->lineEdit()->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClick(box->lineEdit(), Qt::Key_Delete);
        tometest::typeText(box->lineEdit(), text);
    }
};

TEST_F(ReplaceThroughBookTest, FromPageZeroWithPageZeroShownEveryPageIsReplacedAndNoEmptyTagIsLeft)
{
    const std::string file = authtest::S(env.dir + "/ejemplos.nxh");
    {
        TNXHset examples;
        BuildExamplesBook(examples);
        ASSERT_TRUE(SaveBook(examples, file, 2, false));
    }
    const std::string word = "p\xE1gina"; // "página" as the book stores it (Windows-1252)
    const std::map<int32_t, std::string> before = StoredPages(file);
    ASSERT_GE(before.size(), 5u);
    ASSERT_GT(Count(before.begin()->second, word), 0) << "the cover page should hold the word";
    int total = 0;
    for (const auto& [index, text] : before)
        total += Count(text, word);

    OpenWindowOn(file);
    ASSERT_EQ(form->Editor()->MainPageNumber(), before.begin()->first);
    // The user has been reading the cover page: the caret stands in its last paragraph.
    ASSERT_NE(Box(), nullptr);
    const int last = Box()->Model().ParagraphCount() - 1;
    const TNXHtextPos end = Box()->Navigator().Resolve(TNXHcharPos{last, 3});
    QTest::mouseClick(Box(), Qt::LeftButton, {}, QPoint(end.x + 1, end.y + 4));
    QCoreApplication::processEvents();

    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Editar", "Buscar / Remplazar"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return Find() && Find()->isVisible(); })) << "no find window";
    Type(In<QComboBox>("EsostSrc"), QStringLiteral("página"));
    Type(In<QComboBox>("EsostDest"), QStringLiteral("HOJA"));
    auto* confirmAll = In<QCheckBox>("CBconfT");
    ASSERT_NE(confirmAll, nullptr);
    if (confirmAll->isChecked())
        QTest::mouseClick(confirmAll, Qt::LeftButton, {}, QPoint(6, confirmAll->height() / 2));
    ASSERT_FALSE(confirmAll->isChecked());
    QRadioButton* fromZero = nullptr;
    for (auto* r : Find()->findChildren<QRadioButton*>())
        if (r->text() == QStringLiteral("Página 0"))
            fromZero = r;
    ASSERT_NE(fromZero, nullptr);
    QTest::mouseClick(fromZero, Qt::LeftButton, {}, QPoint(6, fromZero->height() / 2));
    ASSERT_TRUE(fromZero->isChecked());

    auto* all = In<QPushButton>("BSostTutteIpertesto");
    ASSERT_NE(all, nullptr);
    QTest::mouseClick(all, Qt::LeftButton);
    ASSERT_TRUE(tometest::waitUntil([&] { return all->isEnabled(); })) << "the replacement never ended";
    QCoreApplication::processEvents();

    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return !form->IsModified(); })) << "the book was not saved";

    const std::map<int32_t, std::string> after = StoredPages(file);
    ASSERT_EQ(after.size(), before.size());
    int replaced = 0;
    for (const auto& [index, text] : after) {
        const std::string& old = before.at(index);
        EXPECT_EQ(Count(text, word), 0) << "page " << index << " still holds the word:\n" << text;
        EXPECT_EQ(Count(text, "HOJA"), Count(old, word)) << "page " << index;
        replaced += Count(text, "HOJA");
        EXPECT_EQ(text.find("HOJA<Y >"), std::string::npos) << "an empty format tag on page " << index << ":\n"
                                                              << text;
        // Apart from the word, the stored text is what it was (the numbers
        // that mark embedded objects are given anew by each save).
        std::string expected = ObjectMarksNumbered(old);
        for (size_t at = expected.find(word); at != std::string::npos; at = expected.find(word, at + 4))
            expected.replace(at, word.size(), "HOJA");
        for (size_t at = expected.find("P\xE1gina"); at != std::string::npos; at = expected.find("P\xE1gina", at + 4))
            expected.replace(at, word.size(), "HOJA");
        EXPECT_EQ(ObjectMarksNumbered(text), expected) << "page " << index;
    }
    EXPECT_EQ(replaced, total);
}

} // namespace replaceThroughBookTest
