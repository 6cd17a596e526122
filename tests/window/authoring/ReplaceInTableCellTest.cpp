// Replacing through the find window where a word stands in a table cell
// as well as in the page's own paragraphs (the examples book's objects
// page): "Remplazar todo en la página" and "Todo en hipertexto" ask once
// for each occurrence, "Sí" replaces the cell's word too, and the command
// ends; the saved book reads back with every occurrence replaced.
#include "AuthoringWindow.h"

#include "apps/tomescribe/ExamplesBook.h"
#include "authoring/uSearchCommands.h"
#include "pageview/uNXHvisu_table.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <map>
#include <memory>
#include <vector>

namespace replaceInTableCellTest {

using namespace authwin;
using tometest::ModalAnswer;

constexpr int32_t kObjectsPage = 5;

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

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// How often the ASCII word stands in the text, capitals ignored.
int Count(const std::string& text, const std::string& word)
{
    const std::string t = Lower(text), w = Lower(word);
    int n = 0;
    for (size_t at = t.find(w); at != std::string::npos; at = t.find(w, at + w.size()))
        ++n;
    return n;
}

// The text with every occurrence of the ASCII word, in any capitals,
// replaced.
std::string ReplacedEverywhere(const std::string& text, const std::string& word, const std::string& by)
{
    std::string out = text;
    const std::string w = Lower(word);
    for (size_t at = Lower(out).find(w); at != std::string::npos; at = Lower(out).find(w, at + by.size()))
        out.replace(at, word.size(), by);
    return out;
}

// The text with the number part of each object mark ("<$10000001>": an
// object kind other than a page) left out: each save numbers them anew.
std::string ObjectMarksNumbered(std::string text)
{
    for (size_t at = text.find("<$"); at != std::string::npos; at = text.find("<$", at + 2))
        if (at + 11 <= text.size() && text[at + 10] == '>' && text.compare(at + 2, 2, "00") != 0)
            text.replace(at + 4, 6, "......");
    return text;
}

// Answers each replace question with "Sí", at most `limit` of them; the
// question after that gets "Cancelar" and counts as a loop, so that a
// command that would ask for ever ends and the test says so.
class TReplaceQuestions {
public:
    explicit TReplaceQuestions(int limit) : m_limit(limit) { Arm(); }

    const std::vector<QString>& Asked() const { return m_asked; }
    bool Looped() const { return m_looped; }

private:
    void Arm()
    {
        m_answers.push_back(std::make_unique<ModalAnswer>(
            tometest::messageBoxSaying(QStringLiteral("Replace ")), [this](QWidget* window) {
                auto* box = qobject_cast<QMessageBox*>(window);
                m_asked.push_back(box ? box->text() : QString());
                if (static_cast<int>(m_asked.size()) > m_limit) {
                    m_looped = true;
                    tometest::clickBoxButton(window, QMessageBox::Cancel);
                    return;
                }
                tometest::clickBoxButton(window, QMessageBox::Yes);
                Arm();
            }));
    }

    int m_limit;
    bool m_looped = false;
    std::vector<QString> m_asked;
    std::vector<std::unique_ptr<ModalAnswer>> m_answers;
};

class ReplaceInTableCellTest : public AuthoringWindowTest {
protected:
    ReplaceInTableCellTest() : AuthoringWindowTest("replacecell") {}

    void SetUp() override
    {
        file = authtest::S(env.dir + "/ejemplos.nxh");
        TNXHset examples;
        BuildExamplesBook(examples);
        ASSERT_TRUE(SaveBook(examples, file, 2, false));
        before = StoredPages(file);
        ASSERT_TRUE(before.count(kObjectsPage));
        ASSERT_EQ(Count(before.at(kObjectsPage), "tabla"), 3) << before.at(kObjectsPage);
    }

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

    void Click(QAbstractButton* button)
    {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }

    // Editar > Buscar / Remplazar..., "tabla" by "TABLA", each replacement
    // confirmed.
    void OpenReplaceTab()
    {
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Editar", "Buscar / Remplazar"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return Find() && Find()->isVisible(); })) << "no find window";
        ASSERT_EQ(Find()->property("ActivePage").toString(), QStringLiteral("TSsost"));
        Type(In<QComboBox>("EsostSrc"), QStringLiteral("tabla"));
        Type(In<QComboBox>("EsostDest"), QStringLiteral("TABLA"));
        auto* confirmAll = In<QCheckBox>("CBconfT");
        ASSERT_NE(confirmAll, nullptr);
        if (!confirmAll->isChecked())
            Click(confirmAll);
        ASSERT_TRUE(confirmAll->isChecked());
    }

    TMyyTable* Table()
    {
        const QList<TMyyTable*> all = form->Editor()->findChildren<TMyyTable*>();
        return all.size() == 1 ? all[0] : nullptr;
    }
    std::string CellText(int row, int column)
    {
        TNXHbox* cell = Table() ? Table()->CellBox(row, column) : nullptr;
        return cell ? authtest::Texts(cell) : "(no cell)";
    }

    // Saves through the menu, then starts again on the saved book as the
    // program does and shows the objects page.
    void SaveAndStartAgain()
    {
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return !form->IsModified(); })) << "the book was not saved";
        form.reset();
        OpenWindowOn(file);
        form->Editor()->SetMainPageNumber(kObjectsPage);
        QCoreApplication::processEvents();
        ASSERT_EQ(form->Editor()->MainPageNumber(), kObjectsPage);
    }

    std::map<int32_t, std::string> before;
};

TEST_F(ReplaceInTableCellTest, ReplaceAllInThePageAsksOnceForEachWordAndReplacesTheCellsWordToo)
{
    OpenWindowOn(file);
    form->Editor()->SetMainPageNumber(kObjectsPage);
    QCoreApplication::processEvents();
    ASSERT_EQ(form->Editor()->MainPageNumber(), kObjectsPage);
    ASSERT_EQ(CellText(1, 0), "Tabla|");
    OpenReplaceTab();

    TReplaceQuestions questions(8);
    auto* all = In<QPushButton>("BsostTutte");
    Click(all);
    ASSERT_TRUE(tometest::waitUntil([&] { return all->isEnabled(); })) << "the replacement never ended";
    QCoreApplication::processEvents();

    ASSERT_FALSE(questions.Looped()) << "the replacement asked again and again: "
                                     << QStringList(questions.Asked().begin(), questions.Asked().end())
                                            .join(QStringLiteral(" / "))
                                            .toStdString();
    EXPECT_EQ(questions.Asked(), std::vector<QString>(3, QStringLiteral("Replace tabla (-> TABLA) ?")));
    EXPECT_EQ(CellText(1, 0), "TABLA|");
    const std::string main = authtest::Texts(Box());
    EXPECT_NE(main.find("Im\xE1genes, TABLAs y formularios|"), std::string::npos) << main;
    EXPECT_NE(main.find("Una TABLA con tres columnas"), std::string::npos) << main;
    EXPECT_EQ(Count(main, "tabla"), 2) << main;

    SaveAndStartAgain();
    EXPECT_EQ(CellText(1, 0), "TABLA|");
    const std::map<int32_t, std::string> after = StoredPages(file);
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [index, text] : after) {
        const std::string& old = before.at(index);
        const std::string expected = index == kObjectsPage ? ReplacedEverywhere(old, "tabla", "TABLA") : old;
        EXPECT_EQ(ObjectMarksNumbered(text), ObjectMarksNumbered(expected)) << "page " << index;
    }
}

TEST_F(ReplaceInTableCellTest, ReplaceThroughTheBookAsksOnceForEachWordAndEnds)
{
    int total = 0;
    for (const auto& [index, text] : before)
        total += Count(text, "tabla");
    ASSERT_GT(total, 3);

    OpenWindowOn(file);
    OpenReplaceTab();
    QRadioButton* fromZero = nullptr;
    for (auto* r : Find()->findChildren<QRadioButton*>())
        if (r->text() == QStringLiteral("Página 0"))
            fromZero = r;
    Click(fromZero);
    ASSERT_TRUE(fromZero->isChecked());

    TReplaceQuestions questions(total + 5);
    auto* all = In<QPushButton>("BSostTutteIpertesto");
    Click(all);
    ASSERT_TRUE(tometest::waitUntil([&] { return all->isEnabled() || questions.Looped(); }))
        << "the replacement never ended";
    ASSERT_TRUE(tometest::waitUntil([&] { return all->isEnabled(); })) << "the replacement never ended";
    QCoreApplication::processEvents();

    ASSERT_FALSE(questions.Looped()) << "the replacement asked again and again after " << total << " words";
    EXPECT_EQ(questions.Asked(), std::vector<QString>(total, QStringLiteral("Replace tabla? (-> TABLA) ?")));

    SaveAndStartAgain();
    EXPECT_EQ(CellText(1, 0), "TABLA|");
    const std::map<int32_t, std::string> after = StoredPages(file);
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [index, text] : after)
        EXPECT_EQ(ObjectMarksNumbered(text), ObjectMarksNumbered(ReplacedEverywhere(before.at(index), "tabla", "TABLA")))
            << "page " << index;
}

} // namespace replaceInTableCellTest

namespace replaceInTableCellTest {

// Without the question, the same replacement runs at once and ends.
TEST_F(ReplaceInTableCellTest, ReplaceAllInThePageWithoutQuestionsReplacesTheCellsWordAndEnds)
{
    OpenWindowOn(file);
    form->Editor()->SetMainPageNumber(kObjectsPage);
    QCoreApplication::processEvents();
    ASSERT_EQ(form->Editor()->MainPageNumber(), kObjectsPage);
    OpenReplaceTab();
    auto* confirmAll = In<QCheckBox>("CBconfT");
    Click(confirmAll);
    ASSERT_FALSE(confirmAll->isChecked());

    auto* all = In<QPushButton>("BsostTutte");
    Click(all);
    ASSERT_TRUE(tometest::waitUntil([&] { return all->isEnabled(); })) << "the replacement never ended";
    QCoreApplication::processEvents();
    EXPECT_EQ(CellText(1, 0), "TABLA|");
    EXPECT_EQ(Count(authtest::Texts(Box()), "TABLA"), 2) << authtest::Texts(Box());

    SaveAndStartAgain();
    EXPECT_EQ(CellText(1, 0), "TABLA|");
    const std::map<int32_t, std::string> after = StoredPages(file);
    ASSERT_TRUE(after.count(kObjectsPage));
    EXPECT_EQ(ObjectMarksNumbered(after.at(kObjectsPage)),
              ObjectMarksNumbered(ReplacedEverywhere(before.at(kObjectsPage), "tabla", "TABLA")));
}

} // namespace replaceInTableCellTest
