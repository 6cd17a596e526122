// Style import from another book file and the style question: what is
// copied, what is skipped, the names given, the undo step, and the dialog
// driven through its file list and check boxes; the book saved and loaded.
#include "DialogFixture.h"

#include "book/uNXHListView.h"
#include "book/uNXHrecord.h"
#include "book/uNXHundo.h"
#include "dialogs/u3impStiliF.h"
#include "dialogs/uStyleImport.h"
#include "foundation/uflview_controls.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidgetItem>

#include <string>
#include <vector>

namespace styleImportDialogTest {

using namespace dialogfixture;

namespace {

// Size and colour are what the tests vary; the remaining fields keep the values of a new style.
// Two styles made with the same pair therefore have the same format, whatever their names.
TNXHoggetto* AddStyle(TNXHset& book, const std::string& name, int16_t size, int32_t color)
{
    TNXHoggetto* style = book.NewObject(TOggettiHel::stileParagrafo);
    style->SetName(name);
    style->Rec().Set(RecStyle::FontSize, size);
    style->Rec().Set(RecStyle::TextColor, color);
    return style;
}

// The object count includes freed slots, so these are skipped. The names come in number order,
// which lets two lists be compared directly before and after an import or an undo.
std::vector<std::string> LiveStyleNames(TNXHset& book)
{
    std::vector<std::string> names;
    for (int i = 0; i < book.ObjectCount(T(TOggettiHel::stileParagrafo)); ++i)
        if (TNXHoggetto* o = book.FindObject(T(TOggettiHel::stileParagrafo), i); o && !o->IsFree())
            names.push_back(o->GetName());
    return names;
}

// Compares the whole name and its case, so a style numbered on import is not taken for the one it
// clashed with. Returns null when no live style has the name.
TNXHoggetto* StyleNamed(TNXHset& book, const std::string& name)
{
    for (int i = 0; i < book.ObjectCount(T(TOggettiHel::stileParagrafo)); ++i)
        if (TNXHoggetto* o = book.FindObject(T(TOggettiHel::stileParagrafo), i);
            o && !o->IsFree() && o->GetName() == name)
            return o;
    return nullptr;
}

} // namespace

// The format decides whether a style is copied, and the name only decides what the copy is called.
// Two imports run in a row: one with nothing to copy, then one where two of three are new.
TEST(StyleImport, SameFormatIsSkippedAndATakenNameGetsANumber)
{
    TNXHset other;
    other.NewBook();
    TNXHoggetto* twin = AddStyle(other, "Gemelo", 14, 0x0000FF);
    TNXHoggetto* titulo = AddStyle(other, "T\xEDtulo", 20, 0x800000);
    TNXHoggetto* nota = AddStyle(other, "Nota", 8, 0x008000);

    TNXHset book;
    book.NewBook();
    AddStyle(book, "Otro nombre", 14, 0x0000FF); // the twin's format
    AddStyle(book, "T\xEDtulo", 11, 0);           // the same name, another format
    // Building the book may have set the flag, so it is cleared to let the later checks see the
    // import alone.
    book.SetModified(false);
    const std::vector<std::string> before = LiveStyleNames(book);
    const int steps = book.UndoList().UndoCount();

    EXPECT_EQ(ImportStyles(book, {twin}), 0);
    EXPECT_EQ(LiveStyleNames(book), before) << "nothing added";
    EXPECT_EQ(book.UndoList().UndoCount(), steps) << "no step for nothing";
    EXPECT_FALSE(book.Modified());

    // The twin is skipped again because "Otro nombre" has its size 14 and its colour. The result
    // counts the styles copied, 2, not the 3 passed in.
    EXPECT_EQ(ImportStyles(book, {twin, titulo, nota}), 2);
    // The book's own title style has size 11 and the imported one size 20, so they are different
    // formats under one name, and the newcomer gets the number.
    ASSERT_NE(StyleNamed(book, "T\xEDtulo 1"), nullptr);
    EXPECT_EQ(StyleNamed(book, "T\xEDtulo 1")->Rec().Get(RecStyle::FontSize), 20);
    ASSERT_NE(StyleNamed(book, "Nota"), nullptr) << testing::PrintToString(LiveStyleNames(book));
    EXPECT_EQ(StyleNamed(book, "Nota")->Rec().Get(RecStyle::TextColor), 0x008000);
    EXPECT_EQ(StyleNamed(book, "T\xEDtulo")->Rec().Get(RecStyle::FontSize), 11) << "the book's own stays";
    EXPECT_TRUE(book.Modified());
    ASSERT_EQ(book.UndoList().UndoCount(), steps + 1) << "one step for the import";
    EXPECT_EQ(book.UndoList().UndoCaptions().back(), "Importar estilos...");

    book.UndoList().Undo();
    EXPECT_EQ(LiveStyleNames(book), before) << "undo takes the imported styles out";
}

// Puts two files in a folder for the dialog to find: a real book with two styles of its own, and a
// file with the same extension that holds plain text and cannot be loaded.
class StyleImportDialogTest : public LinkDialogFixture {
protected:
    void SetUp() override
    {
        LinkDialogFixture::SetUp();
        folder = Folder("styleimport");
        TNXHset other;
        other.NewBook();
        AddStyle(other, "Cita", 9, 0x404040);
        AddStyle(other, "Encabezado", 18, 0x0000A0);
        ASSERT_TRUE(SaveBook(other, folder + "fuente.nxh", 2, false));
        tometest::writeFile(QString::fromStdString(folder + "roto.nxh"), "no es un libro");
    }

    // Selects the file entry whose caption starts with the name, as a click does.
    static void Pick(TFimpStili& d, const std::string& name)
    {
        // Only the start of the caption is compared, so text after the name does not matter.
        for (int i = 0; i < d.FileListAI->topLevelItemCount(); ++i)
            if (QTreeWidgetItem* item = d.FileListAI->topLevelItem(i);
                item->text(0).startsWith(QString::fromStdString(name))) {
                d.FileListAI->setCurrentItem(item);
                item->setSelected(true);
                d.Refresh();
                return;
            }
        // FAIL returns from this helper only, so the test goes on to its own checks after the
        // failure is recorded.
        FAIL() << name;
    }

    std::string folder;
};

// Walks through the dialog in the order a user would: search, a file that is no book, a real book,
// the check boxes, then OK. Only the checked style may reach the book and the saved file.
TEST_F(StyleImportDialogTest, CheckedStylesOfAnotherBookComeInAndStayAfterSaving)
{
    TFimpStili d(nullptr, &editor);
    d.show();
    EXPECT_FALSE(d.PanelStiliAI->isVisible());
    EXPECT_FALSE(d.BOk->isEnabled());
    d.FileListAI->SetDirectory(folder);

    // The search goes to the next entry whose name holds the typed text.
    d.FileListAI->setCurrentItem(nullptr);
    d.EditFileAI->setText(QStringLiteral("ROTO"));
    d.CercaFileAIClick();
    ASSERT_NE(d.FileListAI->currentItem(), nullptr);
    EXPECT_EQ(d.FileListAI->currentItem()->text(0).left(4), QStringLiteral("roto"));
    Pick(d, "roto");
    EXPECT_FALSE(d.PanelStiliAI->isVisible()) << "no book, no styles";

    Pick(d, "fuente");
    ASSERT_TRUE(d.PanelStiliAI->isVisible());
    ASSERT_EQ(d.NXHListViewAI->topLevelItemCount(), 4) << "two own and the two defaults";
    // Looked up by caption, as the order of the entries is not part of what is tested.
    QTreeWidgetItem* cita = nullptr;
    for (int i = 0; i < d.NXHListViewAI->topLevelItemCount(); ++i)
        if (d.NXHListViewAI->topLevelItem(i)->text(0) == QLatin1String("Cita"))
            cita = d.NXHListViewAI->topLevelItem(i);
    ASSERT_NE(cita, nullptr);
    cita->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(d.BOk->isEnabled());
    cita->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(d.BOk->isEnabled()) << "the last checked entry unchecked";

    // The button works as a switch: the first click checks all four entries, the second clears
    // them.
    d.Btutti->click();
    EXPECT_EQ(d.CheckedCount(), 4);
    d.Btutti->click();
    EXPECT_EQ(d.CheckedCount(), 0);
    // A style is checked again so that Enter would have something to import if it reached OK; with
    // no check the next test would prove nothing.
    cita->setCheckState(0, Qt::Checked);

    // Enter in the file-name field searches, it does not import.
    d.EditFileAI->setFocus();
    QTest::keyClick(d.EditFileAI, Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(StyleNamed(book, "Cita"), nullptr);

    // The file is picked anew because the search may have moved the current entry. The style is
    // then looked up again instead of using the old pointer, since the list can be refilled.
    Pick(d, "fuente");
    for (int i = 0; i < d.NXHListViewAI->topLevelItemCount(); ++i)
        if (d.NXHListViewAI->topLevelItem(i)->text(0) == QLatin1String("Cita"))
            d.NXHListViewAI->topLevelItem(i)->setCheckState(0, Qt::Checked);
    d.NXHListViewAI->setFocus();
    d.BOk->click();
    ASSERT_EQ(d.result(), 1);
    ASSERT_NE(StyleNamed(book, "Cita"), nullptr);
    EXPECT_EQ(StyleNamed(book, "Encabezado"), nullptr);
    EXPECT_TRUE(book.Modified());

    const std::string file = folder + "destino.nxh";
    ASSERT_TRUE(SaveBook(book, file, 2, false));
    TNXHset again;
    ASSERT_TRUE(again.SetNXHFileName(file));
    ASSERT_NE(StyleNamed(again, "Cita"), nullptr);
    EXPECT_EQ(StyleNamed(again, "Cita")->Rec().Get(RecStyle::FontSize), 9);
}

// All styles are checked before cancelling, so an import would show in the list of names.
TEST_F(StyleImportDialogTest, CancelImportsNothing)
{
    const std::vector<std::string> before = LiveStyleNames(book);
    TFimpStili d(nullptr, &editor);
    d.show();
    d.FileListAI->SetDirectory(folder);
    Pick(d, "fuente");
    d.Btutti->click();
    d.BAnnulla->click();
    EXPECT_EQ(d.result(), 2);
    EXPECT_EQ(LiveStyleNames(book), before);
}

// The result is 1 for the first choice and 3 for the second. OK without a choice counts as the
// second, and the cancelling button gives 2 even when the first is chosen.
TEST(StyleQuestion, TheAnswerFollowsTheChosenButton)
{
    struct Case {
        int chosen; // 0 none, 1 or 2
        bool ok;
        int answer;
    };
    for (const Case& c : {Case{1, true, 1}, Case{2, true, 3}, Case{0, true, 3}, Case{1, false, 2}}) {
        TFstileRif d;
        d.setProperty("Label1", QStringLiteral("Estilo \"Cita\""));
        d.show();
        EXPECT_EQ(d.Label1->text(), QStringLiteral("Estilo \"Cita\""));
        // Neither button is set at the start, which is what makes the case without a choice
        // possible.
        EXPECT_FALSE(d.RadioButton1->isChecked() || d.RadioButton2->isChecked());
        if (c.chosen == 1)
            d.RadioButton1->setChecked(true);
        if (c.chosen == 2)
            d.RadioButton2->setChecked(true);
        (c.ok ? d.Button1 : d.Button2)->click();
        EXPECT_EQ(d.result(), c.answer) << c.chosen;
    }
}

} // namespace styleImportDialogTest
