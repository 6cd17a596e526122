// The text commands an author uses most, each on every kind of place that
// holds text: a paragraph of the page, a table cell, a table cell that
// also holds a picture, and the page that a floating frame shows (reached
// through "Editar..." of the frame's menu). Find, replace all, a font from
// the font box, Insertar > Ancla and a quick link act on the place's own
// text; the table commands, undone with Ctrl+Z, give the table back as it
// was, the picture in its cell included. Each result is saved, the program
// starts again and the book is read back.
#include "AuthoringWindow.h"
#include "BookPieces.h"

#include "authoring/uSearchCommands.h"
#include "book/uNXHrecord.h"
#include "book/uNXHspecLink.h"
#include "foundation/Fontcomb.h"
#include "pageview/uNXHvisu_floating.h"
#include "pageview/uNXHvisu_icons.h"
#include "pageview/uNXHvisu_image.h"
#include "pageview/uNXHvisu_table.h"
#include "textengine/uNXHTextAttributes.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace commandsOnPlacesTest {

using namespace authwin;

// Where the text stands decides how the test gets there: Paragraph and the two cells are on the
// cover, FramedPage is reached by opening the frame's page first. AllCases lists each value by
// hand, so a new place also needs its entry there, in WordOf and in BoxOf.
enum class Place { Paragraph, Cell, CellWithPicture, FramedPage };
// The order matters: IsTableCommand takes AddRow and everything after it as table commands, so a
// new text command has to go before AddRow and a new table command after it.
enum class Command { Find, ReplaceAll, Font, Anchor, QuickLink, AddRow, AddColumn, DeleteRow, DeleteColumn };

// The result becomes part of a googletest case name, which takes only letters, digits and
// underscores. The "?" at the end is no valid name, so each value needs its own case here.
const char* Name(Place p)
{
    switch (p) {
    case Place::Paragraph: return "Paragraph";
    case Place::Cell: return "Cell";
    case Place::CellWithPicture: return "CellWithPicture";
    case Place::FramedPage: return "FramedPage";
    }
    return "?";
}
const char* Name(Command c)
{
    switch (c) {
    case Command::Find: return "Find";
    case Command::ReplaceAll: return "ReplaceAll";
    case Command::Font: return "Font";
    case Command::Anchor: return "Anchor";
    case Command::QuickLink: return "QuickLink";
    case Command::AddRow: return "UndoAddRow";
    case Command::AddColumn: return "UndoAddColumn";
    case Command::DeleteRow: return "UndoDeleteRow";
    case Command::DeleteColumn: return "UndoDeleteColumn";
    }
    return "?";
}
// Compares positions in the enum: QuickLink, just before AddRow, gives false, and AddRow to
// DeleteColumn give true.
bool IsTableCommand(Command c) { return c >= Command::AddRow; }

struct Case {
    Place place;
    Command command;
};

// Joins both names, for example Cell with AddRow gives "Cell_UndoAddRow". The names must differ
// from case to case, as googletest refuses duplicates.
std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    return std::string(Name(info.param.place)) + "_" + Name(info.param.command);
}

// Four places times nine commands give 36 cases. The 8 that pair a table command with Paragraph or
// FramedPage are listed too and skipped when the test runs.
std::vector<Case> AllCases()
{
    std::vector<Case> all;
    for (Place p : {Place::Paragraph, Place::Cell, Place::CellWithPicture, Place::FramedPage})
        for (Command c : {Command::Find, Command::ReplaceAll, Command::Font, Command::Anchor, Command::QuickLink,
                          Command::AddRow, Command::AddColumn, Command::DeleteRow, Command::DeleteColumn})
            all.push_back({p, c});
    return all;
}

// The word each place holds once in the whole book, and where it stands.
struct Where {
    const char* word;
    // Both count from 0 within the text box of the place, not within the page: "alfa" is paragraph
    // 0 of its own cell.
    int paragraph, character;
};
// The positions are counted by hand from the texts in WriteBook and must follow every change
// there. In "texto llano con palabra unica" 23 characters and spaces up to "palabra" plus one
// space come before "unica", so it starts at 24; "celda " puts "alfa" at 6.
Where WordOf(Place p)
{
    switch (p) {
    case Place::Paragraph: return {"unica", 0, 24};
    case Place::Cell: return {"alfa", 0, 6};
    case Place::CellWithPicture: return {"gamma", 0, 0};
    case Place::FramedPage: return {"omega", 0, 20};
    }
    return {"", 0, 0};
}

// The cover "uno": a paragraph, a 2 x 2 table whose first cell of the
// second row holds a 30 x 20 picture after its word, a floating frame
// showing the page "marco", a last line. The page "marco" and a third page.
std::string WriteBook(const QString& file, int32_t& framedPage)
{
    TNXHset book;
    book.NewBook();
    book.Header().Set(BookHdr::Title, std::string("Cruce de comandos"));
    TNXHoggetto* image = tometest::AddImage(book, "sello.png", Qt::darkRed, 30, 20);
    TNXHoggetto* picture = tometest::AddEmptyPicture(book, 30, 20);
    picture->Rec().Set(RecPicture::MainImage, image->Index());
    TNXHoggetto* table = authtest::AddTable2x2(book);

    // The frame is made before the cover because the cover's text needs its mark. Its two page
    // fields can be filled in only further down, once both pages exist and have an index.
    TNXHoggetto* frame = tometest::AddFloatingFrame(book);
    TObjectRecord& r = frame->Rec();

    // The four texts ended by <T> fill the table row by row: alfa and beta, then gamma with the
    // picture, and delta. That puts "gamma" into row 1, column 0, where BoxOf looks for it.
    TNXHoggetto* cover = tometest::AddTitledPage(
        book, "uno",
        "<Z S0 >texto llano con palabra unica<Z S0 >" + authtest::MarkOf(*table)
            + "<Z S0 >celda alfa<T><Z S0 >celda beta<T><Z S0 >gamma " + authtest::MarkOf(*picture)
            + " foto<T><Z S0 >celda delta<T><Z S0 >marco " + authtest::MarkOf(*frame) + "<Z S0 >ultima linea");
    TNXHoggetto* framed = tometest::AddTitledPage(book, "marco", "<Z S0 >texto del marco con omega<Z S0 >otra linea");
    tometest::AddTitledPage(book, "tres", "<Z S0 >pagina tres");
    r.Set(RecFloatingFrame::HolderPage, cover->Index());
    r.Set(RecFloatingFrame::Page, framed->Index());
    framedPage = framed->Index();
    const std::string name = authtest::S(file);
    // EXPECT and not ASSERT, since an ASSERT returns without a value and cannot stand in a
    // function that returns a string.
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

// Helpers that use ASSERT return void, and a failure in them ends only the helper. A caller that
// goes on has to ask HasFatalFailure() or check the result itself.
class CommandsOnPlacesTest : public AuthoringWindowTest, public ::testing::WithParamInterface<Case> {
protected:
    CommandsOnPlacesTest() : AuthoringWindowTest("commandsonplaces") {}

    void SetUp() override
    {
        // WriteBook runs before the window opens, so framedPage is already set when the book is
        // shown.
        OpenWindowOn(WriteBook(env.dir + "/comandos.nxh", framedPage));
        form->resize(1200, 900);
        // The clicks are aimed at positions taken from the laid out text, so the new size is let
        // through before the first one.
        QCoreApplication::processEvents();
    }

    // Destroys the window and opens the saved file in a new one, so what is read afterwards comes
    // from the file. Every widget pointer taken earlier, a text box included, is dead after this
    // and must be fetched again.
    void StartAgain()
    {
        form.reset();
        QCoreApplication::processEvents();
        StartWindow(file);
        form->resize(1200, 900);
        Reopen();
        ASSERT_TRUE(tometest::showAndActivate(form.get())) << "the main window was not shown again";
    }

    // Null unless exactly one table is found, so a lost or doubled table shows up as "(no table)"
    // in Cells() and as a null box in BoxOf.
    TMyyTable* Table()
    {
        const QList<TMyyTable*> all = form->Editor()->findChildren<TMyyTable*>();
        return all.size() == 1 ? all[0] : nullptr;
    }
    TMyyFloating* Floating()
    {
        const QList<TMyyFloating*> all = form->Editor()->findChildren<TMyyFloating*>();
        return all.isEmpty() ? nullptr : all.front();
    }

    // Selects the frame with a click, as its menu entry works on the selected control, then waits
    // until the editor's page number is the one WriteBook noted. It starts from the cover, so it
    // has to be called again after StartAgain.
    void GoToFramedPage()
    {
        TMyyFloating* frame = Floating();
        ASSERT_NE(frame, nullptr) << "no floating frame on the cover";
        QTest::mouseClick(frame, Qt::LeftButton, Qt::NoModifier, QPoint(6, 6));
        ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->SelectedControl() == frame; }, 5000))
            << "the click did not select the floating frame";
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Marco flotante", "Editar"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->MainPageNumber() == framedPage; }, 5000))
            << "the editor does not show the frame's page";
        QCoreApplication::processEvents();
    }

    // The text box of the place on the page shown.
    TNXHbox* BoxOf(Place p)
    {
        switch (p) {
        case Place::Paragraph:
        case Place::FramedPage: return Box();
        case Place::Cell: return Table() ? Table()->CellBox(0, 0) : nullptr;
        case Place::CellWithPicture: return Table() ? Table()->CellBox(1, 0) : nullptr;
        }
        return nullptr;
    }
    // The cells' first paragraphs, row by row ("|" between cells).
    std::string Cells()
    {
        TMyyTable* t = Table();
        if (!t)
            return "(no table)";
        std::string all;
        for (int row = 0; row < t->GetRowCount(); ++row)
            for (int col = 0; col < t->GetColCount(); ++col) {
                TNXHbox* cell = t->CellBox(row, col);
                std::string text = cell ? cell->Model().Paragraph(0).text : "?";
                // Object marks differ from save to save: each becomes "#".
                for (size_t at = text.find("<$"); at != std::string::npos; at = text.find("<$", at + 1))
                    if (const size_t end = text.find('>', at); end != std::string::npos)
                        text.replace(at, end - at + 1, "#");
                all += text + "|";
            }
        return all;
    }
    // The pictures shown in the cell.
    int PicturesIn(TNXHbox* cell)
    {
        int n = 0;
        for (TMyyImage* p : form->Editor()->findChildren<TMyyImage*>())
            if (p->GetHostBox() == cell)
                ++n;
        return n;
    }

    // Resolve turns the character position into a point in the box; the small offset moves the
    // click off the edge and into the character. It returns only once the editor has the box as
    // its selected control, which the commands that follow depend on.
    void ClickAt(TNXHbox* box, int paragraph, int character)
    {
        ASSERT_NE(box, nullptr);
        const TNXHtextPos at = box->Navigator().Resolve(TNXHcharPos{paragraph, character});
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(at.x + 1, at.y + 4));
        ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->SelectedControl() == box; }, 5000))
            << "the click did not put the caret into the place";
    }
    void SelectWord(TNXHbox* box, const Where& w)
    {
        ASSERT_NE(box, nullptr);
        const TNXHtextPos at = box->Navigator().Resolve(TNXHcharPos{w.paragraph, w.character});
        const QPoint point(at.x + 3, at.y + 4);
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, point);
        QTest::mouseDClick(box, Qt::LeftButton, Qt::NoModifier, point);
        // Ends the double click, so that the box is not left with the button held down and the
        // next mouse move cannot stretch the selection.
        QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, point);
        // Comparing the character numbers alone is enough, as a double click selects a word within
        // one paragraph.
        ASSERT_TRUE(tometest::waitUntil([&] { return box->GetSelStart().character != box->GetSelEnd().character; }))
            << "the double click selected nothing";
        ASSERT_EQ(form->Editor()->SelectedControl(), box);
    }

    // Null as long as the search commands or their window do not exist, so it can be polled while
    // the window opens.
    QDialog* Find() { return form->SearchCommands() ? form->SearchCommands()->FindDialog() : nullptr; }
    template <class T>
    T* In(const char* name)
    {
        return Find() ? Find()->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    // Empties the field first, because the box may still hold an earlier text that would mix with
    // the typed one.
    void Type(QComboBox* box, const QString& text)
    {
        ASSERT_NE(box, nullptr);
        box->lineEdit()->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClick(box->lineEdit(), Qt::Key_Delete);
        tometest::typeText(box->lineEdit(), text);
    }
    // Leaves the find window open with both words filled in and the "CBconfT" box unticked; the
    // caller then presses the button it needs and calls CloseFind.
    void OpenReplaceTab(const QString& word, const QString& replacement)
    {
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Editar", "Buscar / Remplazar"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return Find() && Find()->isVisible(); })) << "no find window";
        auto* tabs = Find()->findChild<QTabWidget*>();
        ASSERT_NE(tabs, nullptr);
        if (QWidget* tab = Find()->findChild<QWidget*>(QStringLiteral("TSsost")))
            tabs->setCurrentWidget(tab);
        Type(In<QComboBox>("EsostSrc"), word);
        Type(In<QComboBox>("EsostDest"), replacement);
        auto* confirmAll = In<QCheckBox>("CBconfT");
        ASSERT_NE(confirmAll, nullptr);
        // A tick box reacts only to clicks on its mark or label, and the widget may be wider than
        // both. The click therefore goes to the left edge at half height instead of the centre.
        if (confirmAll->isChecked())
            QTest::mouseClick(confirmAll, Qt::LeftButton, {}, QPoint(6, confirmAll->height() / 2));
    }
    void CloseFind()
    {
        if (Find())
            Find()->close();
        QCoreApplication::processEvents();
    }

    // Stays -1 until WriteBook has run in SetUp.
    int32_t framedPage = -1;
};

TEST_P(CommandsOnPlacesTest, ActsOnThePlaceAndIsKept)
{
    const Case c = GetParam();
    const bool inTable = c.place == Place::Cell || c.place == Place::CellWithPicture;
    if (IsTableCommand(c.command) && !inTable)
        GTEST_SKIP() << "the table commands act on the table that holds the caret: a paragraph or a framed page "
                        "holds none";
    const Where w = WordOf(c.place);
    const QString word = QString::fromLatin1(w.word);
    if (c.place == Place::FramedPage)
        GoToFramedPage();
    // A failed assertion in GoToFramedPage ends only that function; without this check the
    // commands would run on the cover.
    if (HasFatalFailure())
        return;
    // Kept as a number because it has to be compared with the page shown after the restart.
    const int32_t page = form->Editor()->MainPageNumber();
    // Compared three times in the table cases: to see the command act, to see the undo take it
    // back, and after the book is read again.
    const std::string cellsBefore = Cells();
    TNXHbox* box = BoxOf(c.place);
    ASSERT_NE(box, nullptr);
    const int picturesBefore = inTable ? PicturesIn(BoxOf(Place::CellWithPicture)) : 0;
    if (inTable) {
        ASSERT_EQ(picturesBefore, 1) << "the fixture's cell holds one picture";
    }

    const QString font = QStringLiteral("DejaVu Serif");
    switch (c.command) {
    case Command::Find: {
        // The caret starts at the beginning of the page's own text, even for the cells, so the
        // search has to go into the table by itself to reach "alfa" or "gamma".
        ClickAt(Box(), 0, 0);
        OpenReplaceTab(word, word);
        auto* find = In<QPushButton>("Bcerca2");
        ASSERT_NE(find, nullptr);
        QTest::mouseClick(find, Qt::LeftButton);
        TNXHbox* place = BoxOf(c.place);
        EXPECT_TRUE(tometest::waitUntil(
            [&] {
                return form->Editor()->SelectedControl() == place
                       && place->GetTextAttributes()->GetSelectionText() == w.word;
            },
            5000))
            << "the find did not select \"" << w.word << "\" in its place (selected text: \""
            << (place ? place->GetTextAttributes()->GetSelectionText() : std::string("?")) << "\")";
        CloseFind();
        return; // nothing changed, nothing to save
    }
    case Command::ReplaceAll: {
        ClickAt(Box(), 0, 0);
        // Only the case changes, "alfa" to "ALFA", so the check after the restart can look for the
        // new word and for the absence of the old one with a plain case-sensitive search.
        OpenReplaceTab(word, word.toUpper());
        auto* all = In<QPushButton>("BsostTutte");
        ASSERT_NE(all, nullptr);
        // A box that asks is answered "No" a few times; more means the
        // replacement went round in circles.
        int asked = 0;
        // A std::function declared ahead of the lambda, so that the lambda can pass itself on.
        // Each of the first four boxes arms an answer for the next one; the fifth arms none, so
        // asked reaches 5 and the check below fails instead of the test looping forever.
        std::function<void(QWidget*)> no;
        std::unique_ptr<tometest::ModalAnswer> answer;
        no = [&](QWidget* wdg) {
            ++asked;
            if (asked < 5)
                answer = std::make_unique<tometest::ModalAnswer>(tometest::messageBoxSaying(""), no);
            // The || chain stops at the first button that could be clicked: No, else Cancel, else
            // Ok.
            tometest::clickBoxButton(wdg, QMessageBox::No) || tometest::clickBoxButton(wdg, QMessageBox::Cancel)
                || tometest::clickBoxButton(wdg, QMessageBox::Ok);
        };
        // Armed before the click, because a modal box opened by the click keeps mouseClick from
        // returning until something answers it.
        answer = std::make_unique<tometest::ModalAnswer>(tometest::messageBoxSaying(""), no);
        QTest::mouseClick(all, Qt::LeftButton);
        // The button being enabled again is taken as the end of the replacement.
        ASSERT_TRUE(tometest::waitUntil([&] { return all->isEnabled(); }, 15000)) << "the replacement never ended";
        EXPECT_LT(asked, 5) << "the replacement kept asking";
        CloseFind();
        break;
    }
    case Command::Font: {
        // Without the font installed neither the font box nor the check after the restart would
        // have anything to find, so the case is skipped, not failed.
        if (!QFontDatabase::families().contains(font))
            GTEST_SKIP() << "the test needs the DejaVu Serif font (fonts-dejavu-core)";
        SelectWord(box, w);
        auto* fonts = form->findChild<TFFontComboBox*>(QStringLiteral("FontName"));
        ASSERT_NE(fonts, nullptr);
        const int wanted = fonts->findText(font);
        ASSERT_GE(wanted, 0);
        fonts->setFocus();
        fonts->setCurrentIndex(wanted);
        // Setting the index from code does not send activated(), which Qt keeps for a choice made
        // by the user, so the signal is sent by hand.
        emit fonts->activated(wanted);
        QCoreApplication::processEvents();
        break;
    }
    case Command::Anchor:
        ClickAt(box, w.paragraph, w.character + 2);
        // The click puts the caret inside the word; End takes it to the end of the line, so the
        // anchor goes behind the text and does not split the word.
        QTest::keyClick(box, Qt::Key_End);
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Insertar", "Ancla"}));
        QCoreApplication::processEvents();
        ASSERT_TRUE(tometest::waitUntil([&] { return form->isVisible(); }, 3000));
        break;
    case Command::QuickLink:
        SelectWord(box, w);
        // "Tapa" is the cover, which is why the link's target is compared with GetCoverPageId() at
        // the end. The label holds an accented letter and needs fromUtf8.
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Insertar", QString::fromUtf8("Enlace especial rápida a"), "Tapa"}));
        QCoreApplication::processEvents();
        break;
    // The four table commands. One character into the word puts the caret in the wanted cell,
    // whose row or column the command takes. Both cells stand in column 0, so deleting the column
    // removes the picture in either case, while deleting the row removes it only from the cell
    // with "gamma".
    default: {
        ClickAt(box, w.paragraph, w.character + 1);
        const char* item = c.command == Command::AddRow      ? "Agregar Fila"
                           : c.command == Command::AddColumn ? "Agregar columna"
                           : c.command == Command::DeleteRow ? "Borrar Fila"
                                                             : "Borrar columna";
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Tabla", item})) << "Tabla > " << item;
        // This wait has to come before the undo: on a table not yet changed, the later comparison
        // with cellsBefore would hold at once and prove nothing.
        ASSERT_TRUE(tometest::waitUntil([&] { return Cells() != cellsBefore; }, 5000)) << "the table did not change";
        // The shortcut goes to the widget that has the focus, as a real key press would, or to the
        // window if none has it.
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : form.get();
        QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(tometest::waitUntil([&] { return Cells() == cellsBefore; }, 5000))
            << "Ctrl+Z did not give the table back: " << Cells() << " instead of " << cellsBefore;
        // The snapshot shows only "#" for the picture, so the picture itself is counted too, in a
        // cell box fetched anew after the undo.
        EXPECT_EQ(PicturesIn(BoxOf(Place::CellWithPicture)), 1) << "the picture of the cell after the undo";
        break;
    }
    }
    ASSERT_TRUE(form->isVisible());
    // A table command taken back with Ctrl+Z is also expected to leave the book marked as changed.
    // The font case is not checked here; what counts for it is the font read back after the
    // restart.
    if (c.command != Command::Font) {
        EXPECT_TRUE(form->IsModified()) << "the book is not marked changed";
    }

    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return !form->IsModified(); }, 8000)) << "Guardar left the book changed";
    StartAgain();
    if (HasFatalFailure())
        return;
    if (c.place == Place::FramedPage)
        GoToFramedPage();
    ASSERT_EQ(form->Editor()->MainPageNumber(), page);
    // The earlier pointer belonged to the window that StartAgain destroyed.
    box = BoxOf(c.place);
    ASSERT_NE(box, nullptr);
    const std::string text = box->Model().Paragraph(w.paragraph).text;

    switch (c.command) {
    case Command::ReplaceAll: {
        const std::string upper = word.toUpper().toStdString();
        EXPECT_NE(text.find(upper), std::string::npos) << "the place's word was not replaced: " << text;
        EXPECT_EQ(text.find(w.word), std::string::npos) << text;
        break;
    }
    case Command::Font:
        // Start and end are the same, so this is a caret and not a selection. Two characters in,
        // 26 for "unica", it stands inside the word, and the attributes read are the word's own
        // and not those of the text beside it.
        box->SetSelection(TNXHcharPos{w.paragraph, w.character + 2}, TNXHcharPos{w.paragraph, w.character + 2});
        EXPECT_EQ(box->GetTextAttributes()->GetFontName(), font.toStdString()) << "the word's stored font";
        break;
    case Command::Anchor: {
        int anchors = 0;
        // The host box is part of the condition, so an anchor stored in the page's text instead of
        // the cell gives 0, and one stored twice gives 2.
        for (TMyyBelPanel* anchor : form->Editor()->findChildren<TMyyBelPanel*>())
            if (anchor->Object() && anchor->Object()->Subtype() == 14 && anchor->GetHostBox() == box)
                ++anchors;
        EXPECT_EQ(anchors, 1) << "anchors in the place";
        break;
    }
    case Command::QuickLink: {
        box->SetSelection(TNXHcharPos{w.paragraph, w.character + 2}, TNXHcharPos{w.paragraph, w.character + 2});
        TNXHoggetto* link = box->GetTextAttributes()->GetLink();
        ASSERT_NE(link, nullptr) << "no link on the word";
        ASSERT_EQ(link->Type(), static_cast<int>(TOggettiHel::speclink));
        const TSpecialLinkRecord r = TSpecialLinkRecord::Read(link->Rec());
        EXPECT_EQ(r.Subtype, SpecialLink::LinkToTarget);
        EXPECT_EQ(r.Target, form->mainNXHset().GetCoverPageId());
        break;
    }
    // Only the table commands get here, since Find returned earlier. The table must match the
    // state before the command, as the undone change must not have been saved.
    default:
        EXPECT_EQ(Cells(), cellsBefore) << "the table read back";
        if (inTable) {
            EXPECT_EQ(PicturesIn(BoxOf(Place::CellWithPicture)), 1) << "the picture of the cell read back";
        }
        break;
    }
}

// CaseName gives each case a readable name, so a single one can be picked with a filter such as
// *Cell_Find.
INSTANTIATE_TEST_SUITE_P(EachPlaceAndCommand, CommandsOnPlacesTest, ::testing::ValuesIn(AllCases()), CaseName);

} // namespace commandsOnPlacesTest
