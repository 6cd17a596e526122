// The word count dialog over a page view: the selection row under the
// two options, the book total against `wc -w` on the same text, books of
// 50 and 51 pages (free slots left out), and the page shown entering the
// total with its edited text.
#include "tests/pageview/PageViewFakes.h"

#include "TestEnv.h"
#include "convert/uRegisterConvert.h"
#include "pageview/uNXHCornice.h"
#include "platform/Streams.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"
#include "dialogs/u3wordcount.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <random>
#include <string>

namespace wordCountDialogTest {

namespace {

const std::string kZero(1, '\0');

// The words and characters of a row. A stored page's plain text starts
// with a line break and the edited page's does not, so the paragraphs
// of the book row are left out here.
std::string WordsAndCharacters(const QString& row)
{
    return (row.section(' ', 0, 0) + ' ' + row.section(' ', 2, 2)).toStdString();
}

class WordCountDialogTest : public ::testing::Test {
protected:
    WordCountDialogTest()
    {
        RegisterConvertServices();
        book.NewBook();
        view.resize(500, 400);
        view.SetSaveOnExit(true);
    }
    void AddPage(const std::string& markup)
    {
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->SetMemoryData(std::make_unique<TMemoryStream>(markup + kZero));
    }
    void Open(int page = 0)
    {
        view.SetLinkedNXHset(&book);
        view.SetMainPageNumber(page);
    }
    void Settle(TFwordcount& dialog)
    {
        for (int i = 0; i < 100000 && dialog.Counting(); ++i)
            QCoreApplication::processEvents();
        ASSERT_FALSE(dialog.Counting());
    }
    MessagesScope scope;
    PageBoxesScope boxes;
    TNXHset book;
    TInsiemeCornici view;
};

TEST_F(WordCountDialogTest, SelectionRowUnderTheOptions)
{
    struct Case {
        const char* text;
        bool numbers, spaces;
        const char* row;
    };
    const Case cases[] = {
        {"1999", false, false, "0 0 4"},
        {"1999", true, false, "1 0 4"},
        {"a1", false, false, "1 0 2"},
        {"12.34", true, false, "2 0 4"},
        {"12.34", false, false, "0 0 4"},
        {"a, b", false, false, "2 0 2"},
        {"a, b", false, true, "2 0 4"},
        {"sin salto de linea", false, false, "4 0 15"},
    };
    AddPage("<Z S0 >x");
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TNXHbox* box = view.GetActiveTextBox();
        ASSERT_NE(box, nullptr);
        box->SelectAll();
        box->GetTextAttributes()->ReplaceSelection(c.text);
        box->SelectAll();
        TFwordcount dialog(nullptr, &view);
        dialog.findChild<QCheckBox*>("CBnumbers")->setChecked(c.numbers);
        dialog.findChild<QCheckBox*>("CBspaces")->setChecked(c.spaces);
        dialog.ReadCountOptions();
        dialog.CountSelectionAndPage();
        EXPECT_EQ(dialog.SelText().toStdString(), c.row);
        EXPECT_EQ(dialog.PageText().toStdString(), c.row);
    }
    // an empty selection counts nothing
    view.GetActiveTextBox()->ClearSelection();
    TFwordcount dialog(nullptr, &view);
    dialog.CountSelectionAndPage();
    EXPECT_EQ(dialog.SelText().toStdString(), "0 0 0");
}

TEST_F(WordCountDialogTest, BookTotalMatchesWc)
{
    const QString wc = QStandardPaths::findExecutable("wc");
    if (wc.isEmpty())
        GTEST_SKIP() << "wc is not installed";
    // letters (bytes 192 to 255 too), blanks and paragraphs; a run of
    // blanks would be stored as no-break spaces, which wc takes for letters
    std::mt19937 random(51);
    std::string letters;
    for (int c = 'a'; c <= 'z'; ++c)
        letters += static_cast<char>(c);
    for (int c = 'A'; c <= 'Z'; ++c)
        letters += static_cast<char>(c);
    for (int c = 192; c <= 255; ++c)
        letters += static_cast<char>(c);
    for (int p = 0; p < 30; ++p) {
        std::string markup;
        const int paragraphs = 1 + static_cast<int>(random() % 4);
        for (int q = 0; q < paragraphs; ++q) {
            markup += "<Z S0 >";
            const int words = static_cast<int>(random() % 12);
            for (int w = 0; w < words; ++w) {
                markup += ' ';
                // wc in the C locale passes over a word without a printable
                // byte, so each word starts with a letter below 128
                markup += letters[random() % 52];
                for (int n = 1 + static_cast<int>(random() % 9); n > 0; --n)
                    markup += letters[random() % letters.size()];
            }
        }
        AddPage(markup);
    }
    std::string all;
    for (int i = 0; i < 30; ++i)
        all += book.ObjectAt(0, i)->GetPlainText(TNXHoggetto::kKeepCase) + "\n";
    Open(3);
    TFwordcount dialog(nullptr, &view);
    dialog.show();
    Settle(dialog);

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C");
    process.setProcessEnvironment(env);
    process.start(wc, {"-w"});
    process.write(all.data(), static_cast<qint64>(all.size()));
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(30000));
    const int expected = QString::fromLatin1(process.readAllStandardOutput()).trimmed().toInt();
    ASSERT_GT(expected, 100);
    EXPECT_EQ(dialog.HypertextText().section(' ', 0, 0).toInt(), expected);
    dialog.hide();
}

TEST_F(WordCountDialogTest, FiftyPagesAtOnceFiftyOneOnRequest)
{
    for (int i = 0; i < 52; ++i)
        AddPage("<Z S0 >uno dos");
    book.EmptySlot(0, 7); // a free slot does not count
    book.EmptySlot(0, 9);
    Open();
    {
        TFwordcount dialog(nullptr, &view);
        dialog.show();
        Settle(dialog);
        EXPECT_EQ(WordsAndCharacters(dialog.HypertextText()), "100 300");
        EXPECT_FALSE(dialog.findChild<QPushButton*>("BCalcHyp")->isVisible());
        dialog.hide();
    }
    AddPage("<Z S0 >tres");
    TFwordcount dialog(nullptr, &view);
    dialog.show();
    Settle(dialog);
    EXPECT_EQ(dialog.HypertextText().toStdString(), "??? 0 0");
    auto* count = dialog.findChild<QPushButton*>("BCalcHyp");
    ASSERT_TRUE(count->isVisible());
    count->click();
    EXPECT_TRUE(dialog.Counting());
    EXPECT_FALSE(dialog.close()); // refused while counting
    Settle(dialog);
    EXPECT_EQ(WordsAndCharacters(dialog.HypertextText()), "101 304");
    dialog.hide();
}

TEST_F(WordCountDialogTest, PageShownCountsAsEdited)
{
    AddPage("<Z S0 >uno dos");
    AddPage("<Z S0 >tres");
    Open(1);
    TNXHbox* box = view.GetActiveTextBox();
    ASSERT_NE(box, nullptr);
    box->SelectAll();
    box->GetTextAttributes()->ReplaceSelection("cuatro cinco seis");
    box->ClearSelection();
    TFwordcount dialog(nullptr, &view);
    dialog.show();
    Settle(dialog);
    EXPECT_EQ(dialog.PageText().toStdString(), "3 0 15");
    EXPECT_EQ(WordsAndCharacters(dialog.HypertextText()), "5 21");
    dialog.hide();
}

} // namespace

} // namespace wordCountDialogTest
