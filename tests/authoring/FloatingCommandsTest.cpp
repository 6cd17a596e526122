// The independent frame commands in the authoring window, offscreen on a
// saved book, with the real frame dialog: a frame inserted at the caret,
// one edited through its popup and through the frame menu, both kept after
// save and reopen; Cancel; the editor jumping to the page a frame shows.
#include "AuthoringFixture.h"
#include "BookPieces.h"
#include "FakeDialogs.h"

#include "authoring/u3MainForm.h"
#include "authoring/uFloatingCommands.h"
#include "book/uNXHrecord.h"
#include "dialogs/u3floatF.h"
#include "dialogs/uCodePanelFiles.h"
#include "dialogs/uRegisterFloatDialog.h"
#include "foundation/KoSpin.h"
#include "foundation/uDialogFactories.h"
#include "foundation/uTB97ext.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHpag.h"
#include "pageview/uNXHvisu_floating.h"
#include "platform/MessageBox.h"
#include "textengine/uNXHbox.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace floatingCommandsTest {

using namespace authtest;

namespace {

// The real dialog, shown and worked by the test's script instead of a person.
class ScriptedFloat : public TFFloat {
public:
    ScriptedFloat(QWidget* parent, TInsiemeCornici* editor, std::function<void(TFFloat&)> script)
        : TFFloat(parent, editor), m_script(std::move(script))
    {
    }
    // Stands in for the modal loop: the script runs to its end before exec returns, so the command
    // that opened the dialog goes on with a finished result. A dialog the script leaves open, as
    // after a refused BOk, is cancelled here, so no test can hang waiting for a person. The dialog
    // has to be shown first, because being visible is what tells that it is still open.
    int exec() override
    {
        show();
        m_script(*this);
        if (isVisible())
            BAnnulla->click();
        return result();
    }

private:
    std::function<void(TFFloat&)> m_script;
};

// Puts the scripted dialog in place of whatever was registered under "TFFloat", so a test can call
// this again to change the script. The factory keeps its own copy of the script. Locals that the
// script captures by reference must still be alive when a command opens the dialog.
void WorkTheDialogWith(std::function<void(TFFloat&)> script)
{
    DialogFactories::Register("TFFloat", [script](QWidget* parent, QObject* view) -> std::unique_ptr<QDialog> {
        return std::make_unique<ScriptedFloat>(parent, qobject_cast<TInsiemeCornici*>(view), script);
    });
}

// Pages "cero", "uno" (holding a frame named "lateral" that shows "dos"
// at 40 % by 180 pixels, with HTML parameters) and "dos".
class FloatingCommandsTest : public ::testing::Test, public TBookWindow {
protected:
    // Builds the book, saves it and opens the window on the saved file, so the tests work on a
    // book that has already been written and read once. The running test's name keeps its
    // environment apart from the others.
    FloatingCommandsTest() : env(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        // The first test needs a window that starts with no frame dialog registered, whatever ran
        // before in this process.
        DialogFactories::Unregister("TFFloat");
        TNXHset book;
        book.NewBook();
        // The frame comes before the pages because the text of "uno" contains its mark. Its two
        // page numbers can only be filled in after the loop, when the pages have their indexes.
        TNXHoggetto* frame = tometest::AddFloatingFrame(book, "lateral", 40, 180);
        TObjectRecord& r = frame->Rec();
        // With this flag at 1 the width of 40 is a percentage; the height of 180 stays in pixels.
        r.Set(RecFloatingFrame::SizeInPercent, static_cast<uint8_t>(1));
        frame->SetAttrStream(std::make_unique<TMemoryStream>(code));
        const char* names[] = {"cero", "uno", "dos"};
        for (int i = 0; i < 3; ++i) {
            TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
            std::string text = std::string("<Z S0 >") + names[i] + " texto";
            if (i == 1)
                text += " " + MarkOf(*frame);
            // The text is stored with a zero byte at its end. It is added as a string of length
            // one because a "\0" literal would be read as an empty string and add nothing.
            page->SetMemoryData(std::make_unique<TMemoryStream>(text + std::string(1, '\0')));
            pages.push_back(page->Index());
        }
        // The holder is the page whose text carries the mark, and the other number is the page
        // shown inside the frame. They must be different pages: the dialog refuses the holder as
        // the page to show.
        r.Set(RecFloatingFrame::HolderPage, pages[1]);
        r.Set(RecFloatingFrame::Page, pages[2]);
        EXPECT_TRUE(SaveBook(book, S(env.dir + "/marcos.nxh"), 2, false));
        StartWindow(S(env.dir + "/marcos.nxh"));
    }
    ~FloatingCommandsTest() override
    {
        // The window goes first. It belongs to a base class, so left alone it would outlive the
        // environment and the message box answerer, which are members of this class and are
        // destroyed before the base.
        form.reset();
        DialogFactories::Unregister("TFFloat");
        DialogFactories::Unregister("TFCollega");
    }

    // Gives the page's own frames. The search goes down through all descendants, so frames whose
    // parent is itself a frame are left out, as are those with no book object behind them.
    std::vector<TMyyFloating*> Frames() const
    {
        std::vector<TMyyFloating*> all;
        for (TMyyFloating* f : form->Editor()->findChildren<TMyyFloating*>())
            if (f->Object() && !qobject_cast<TMyyFloating*>(f->parentWidget()))
                all.push_back(f);
        return all;
    }
    // Finds a frame by the name in its record and gives null if there is none. Tests fetch the
    // frame again after each Reopen instead of keeping the old pointer.
    TMyyFloating* Frame(const std::string& name)
    {
        for (TMyyFloating* f : Frames())
            if (f->Object()->Rec().Get(RecFormField::Name) == name)
                return f;
        return nullptr;
    }
    // A failed ASSERT leaves only this helper, not the test that called it, and then the page is
    // not reopened. Callers therefore check the frame they look up afterwards.
    void SaveAndReopen(int32_t page)
    {
        form->Item("FileSaveItem")->trigger();
        ASSERT_TRUE(form->SaveSucceeded());
        Reopen(page);
    }
    // A selection whose two ends are equal is a caret. It is placed after the last character of
    // the last paragraph, so the text must have at least one paragraph.
    void CaretAtEnd()
    {
        const int last = Box()->Model().ParagraphCount() - 1;
        const int length = static_cast<int>(Box()->Model().Paragraph(last).text.size());
        Box()->SetSelection({last, length}, {last, length});
    }
    // Takes the position in the list of pages, 0 to 2, and looks up the object in the window's
    // book. The objects the constructor made belonged to another book, which is gone by then.
    TNXHoggetto* Page(int i) { return form->mainNXHset().ObjectAt(0, pages[static_cast<size_t>(i)]); }

    // Holds quotes, brackets, a dollar sign and a semicolon, so that any rewriting of the
    // parameters on the way through dialog, save and reopen would change the bytes.
    const std::string code = CodePanel::StreamBytes("class=\"lado\" onload=\"a('$(x);y')\"");
    AuthoringEnv env;
    platform::MessageBoxAnswerer boxes;
    // Object indexes in the book, in the order cero, uno, dos.
    std::vector<int32_t> pages;
};

} // namespace

TEST_F(FloatingCommandsTest, TheDialogEntriesWaitForTheDialogAndTheOtherEntriesExist)
{
    // These five entries open the frame dialog, so they stay disabled while none is registered.
    for (const char* name : {"FloatingButton", "Corniceindipendente1", "FloatProp", "ProprietaFloating",
                             "ProprietaFloating1"}) {
        ASSERT_NE(form->Item(name), nullptr) << name;
        EXPECT_FALSE(form->Item(name)->isEnabled()) << name;
    }
    RegisterFloatDialog();
    // Registering the dialog does not by itself enable the entries of a window already built; they
    // have to be refreshed. The second list adds entries that work without the dialog.
    form->RefreshDialogItems(true);
    for (const char* name : {"FloatingButton", "Corniceindipendente1", "FloatProp", "ProprietaFloating",
                             "ProprietaFloating1", "ToolbarButton974", "EditaFloating", "EditaFloating1",
                             "PrecFloating", "Precedente2"})
        EXPECT_TRUE(form->Item(name)->isEnabled()) << name;
    EXPECT_EQ(form->Item("Precedente2")->text(), QStringLiteral("P&revio..."));
    ASSERT_NE(form->Menu("Cornicelibera1"), nullptr);
    EXPECT_TRUE(form->Menu("Cornicelibera1")->actions().contains(form->Item("ProprietaFloating1")));
    EXPECT_TRUE(form->Popup("PopupMenuFloating")->actions().contains(form->Item("ProprietaFloating")));
}

// Clicking an independent frame on the page brings its toolbar and its
// menu, puts away the text toolbars and describes it in the status bar;
// back in the text, the frame's toolbar and menu go again.
TEST_F(FloatingCommandsTest, ASelectedFrameBringsItsToolbarMenuAndDescription)
{
    Reopen(pages[1]);
    TMyyFloating* frame = Frame("lateral");
    ASSERT_NE(frame, nullptr);
    auto disabled = [&](const char* bar) { return static_cast<TKoToolBar97*>(form->Toolbar(bar))->Disabled(); };
    // Looks at the menu's entry in its parent menu or bar, since the menu itself is not visible
    // while it is closed.
    auto menuShown = [&](const char* menu) { return form->Menu(menu)->menuAction()->isVisible(); };
    // Checked before the click, so that the menu seen afterwards is known to come from selecting
    // the frame.
    EXPECT_FALSE(menuShown("Cornicelibera1"));

    QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(1, 1));
    QCoreApplication::processEvents();
    ASSERT_EQ(form->Editor()->SelectedControl(), frame);
    EXPECT_FALSE(disabled("ToolbarFloating"));
    for (const char* bar : {"ToolbarInserimenti", "ToolbarFormato", "ToolbarParag", "ToolbarTable", "ToolBarImage"})
        EXPECT_TRUE(disabled(bar)) << bar;
    EXPECT_TRUE(menuShown("Cornicelibera1"));
    for (const char* menu : {"Immagine2", "Tabella2", "Oggetto1", "Bottone2"})
        EXPECT_FALSE(menuShown(menu)) << menu;
    // Width by height, with the percent sign because the frame's size flag is set.
    EXPECT_EQ(form->StatusPanel(0)->text().toStdString(), "40x180 %");
    const std::string described = form->StatusPanel(3)->text().toStdString();
    // Searching backwards from position 0 can only match at the start, so a result of 0 means that
    // the text begins with these words.
    EXPECT_EQ(described.rfind("Marco indepentiente. Texto: ", 0), 0u) << described;
    EXPECT_NE(described.find("; \"lateral\" "), std::string::npos) << described;

    // A click in the page's text takes the selection away from the frame, and everything the frame
    // brought must go back.
    QTest::mouseClick(Box(), Qt::LeftButton, {}, QPoint(3, 3));
    QCoreApplication::processEvents();
    EXPECT_TRUE(disabled("ToolbarFloating"));
    EXPECT_FALSE(disabled("ToolbarFormato"));
    EXPECT_FALSE(menuShown("Cornicelibera1"));
}

TEST_F(FloatingCommandsTest, ANewFrameIsInsertedAtTheCaretAndKeptAfterSaveAndReopen)
{
    Reopen(pages[1]);
    ASSERT_NE(Box(), nullptr);
    CaretAtEnd();
    const size_t before = Frames().size();
    ASSERT_EQ(before, 1u);
    TNXHoggetto* shown = Page(2);
    // The frame dialog opens this one to choose a page. It answers at once, handing over the page
    // object as an untyped pointer in the "ResultObject" property.
    authtest::RegisterFakeDialog("TFCollega", [shown](QDialog& d) {
        d.setProperty("ResultObject", QVariant::fromValue(static_cast<void*>(shown)));
        return QDialog::Accepted;
    });
    // Neither value is one the test expects, so if the script never runs the checks below fail.
    int32_t excluded = -2, previewed = -2;
    WorkTheDialogWith([&](TFFloat& d) {
        excluded = d.ExcludedPage;
        previewed = d.InsiemeCornici1->MainPageNumber();
        d.Ename->setText(QStringLiteral("nuevo"));
        // Without the percentage both numbers are pixels, which is why the reopened frame must
        // measure exactly 300 by 150.
        d.CBpercent->setChecked(false);
        d.EditX->SetValue(300);
        d.EditY->SetValue(150);
        d.BscegliPag->click();
        d.BOk->click();
    });
    // The dialog was registered after the window was built, so its entry is still disabled;
    // triggering a disabled action does nothing.
    form->RefreshDialogItems(true);
    form->Item("Corniceindipendente1")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(excluded, pages[1]) << "the page that holds the new frame";
    EXPECT_EQ(previewed, 0);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_NE(Frame("nuevo"), nullptr);

    // From here on the checks read the frame from the saved file, not the one just made in memory.
    SaveAndReopen(pages[1]);
    TMyyFloating* made = Frame("nuevo");
    ASSERT_NE(made, nullptr);
    const TObjectRecord& r = made->Object()->Rec();
    EXPECT_EQ(made->Object()->Subtype(), RecFormField::FloatingFrame);
    EXPECT_EQ(r.Get(RecFloatingFrame::SizeInPercent), 0);
    EXPECT_EQ(r.Get(RecFloatingFrame::Width), 300);
    EXPECT_EQ(r.Get(RecFloatingFrame::Height), 150);
    EXPECT_EQ(r.Get(RecFloatingFrame::Page), pages[2]);
    // The holder was never entered in the dialog: it is the page where the caret stood.
    EXPECT_EQ(r.Get(RecFloatingFrame::HolderPage), pages[1]);
    EXPECT_EQ(made->size(), QSize(300, 150));
    EXPECT_EQ(made->InnerView()->MainPageNumber(), pages[2]);
    EXPECT_NE(Frame("lateral"), nullptr) << "the frame that was there stays";
}

TEST_F(FloatingCommandsTest, AFrameEditedFromItsPopupKeepsItsParametersAndIsUndoneInOneStep)
{
    RegisterFloatDialog();
    Reopen(pages[1]);
    TMyyFloating* frame = Frame("lateral");
    ASSERT_NE(frame, nullptr);
    // Taken once and compared after each attempt: cancelled and refused dialogs must leave it as
    // it is, and the accepted one must add exactly 1.
    const int steps = Steps();

    // Cancel changes nothing and records no step.
    WorkTheDialogWith([](TFFloat& d) {
        d.Ename->setText(QStringLiteral("nada"));
        d.EditMH->SetValue(9);
        d.BAnnulla->click();
    });
    form->Editor()->SelectControl(frame);
    form->Item("ProprietaFloating1")->trigger();
    // Still the same widget under the old name, so cancelling has neither renamed the frame nor
    // built it again.
    EXPECT_EQ(Frame("lateral"), frame);
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(frame->Object()->Rec().Get(RecFloatingFrame::MarginHeight), 2);

    // The page that holds the frame is refused: no step, nothing stored.
    TNXHoggetto* holder = Page(1);
    authtest::RegisterFakeDialog("TFCollega", [holder](QDialog& d) {
        d.setProperty("ResultObject", QVariant::fromValue(static_cast<void*>(holder)));
        return QDialog::Accepted;
    });
    WorkTheDialogWith([this](TFFloat& d) {
        d.Ename->setText(QStringLiteral("propio"));
        d.BscegliPag->click();
        // The answer has to be queued before the click, because the message appears while BOk is
        // being handled. The dialog then stays open, and exec cancels it when the script ends.
        boxes.answerNext(platform::msgresult::Ok);
        d.BOk->click();
        EXPECT_TRUE(d.isVisible());
    });
    form->Item("ProprietaFloating1")->trigger();
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(frame->Object()->Rec().Get(RecFormField::Name), "lateral");
    EXPECT_EQ(frame->Object()->Rec().Get(RecFloatingFrame::Page), pages[2]);

    // The popup opened on the frame gives the dialog that frame.
    QMenu* popup = form->Popup("PopupMenuFloating");
    QTest::mouseClick(frame, Qt::RightButton, Qt::NoModifier, QPoint(3, 3));
    ASSERT_TRUE(popup->isVisible());
    popup->hide();
    // With the selection cleared, the command can only learn its frame from the popup that was
    // opened on it. This is what the check on the dialog's "Control" property proves.
    form->Editor()->SelectControl(nullptr);
    QObject* given = nullptr;
    WorkTheDialogWith([&given](TFFloat& d) {
        given = d.property("Control").value<QObject*>();
        EXPECT_EQ(d.Ename->text(), QStringLiteral("lateral"));
        EXPECT_TRUE(d.CBpercent->isChecked());
        EXPECT_EQ(d.EditX->Value(), 40);
        d.Ename->setText(QStringLiteral("central"));
        d.EditMH->SetValue(4);
        d.CBscroll->setChecked(true);
        d.BOk->click();
    });
    form->Item("ProprietaFloating")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(given, frame);
    // Name, margin and scroll bars were changed together, but they are undone as one step.
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(LastCaption(), "Modificar marco independiente");

    SaveAndReopen(pages[1]);
    TMyyFloating* edited = Frame("central");
    ASSERT_NE(edited, nullptr);
    TNXHoggetto* object = edited->Object();
    EXPECT_EQ(object->Rec().Get(RecFloatingFrame::MarginHeight), 4);
    // The margin width and the size were not touched in the dialog and must come back with their
    // old values, 3 and 40.
    EXPECT_EQ(object->Rec().Get(RecFloatingFrame::MarginWidth), 3);
    EXPECT_EQ(object->Rec().Get(RecFloatingFrame::ScrollBars), 1);
    EXPECT_EQ(object->Rec().Get(RecFloatingFrame::Width), 40);
    EXPECT_EQ(object->Rec().Get(RecFloatingFrame::Page), pages[2]);
    ASSERT_NE(object->AttrStream(), nullptr);
    EXPECT_EQ(object->AttrStream()->Bytes(), code) << "the parameters' bytes as they were";
}

TEST_F(FloatingCommandsTest, TheEditorJumpsToTheShownPageAndTheFrameStepsBack)
{
    Reopen(pages[1]);
    TMyyFloating* frame = Frame("lateral");
    ASSERT_NE(frame, nullptr);
    TNXHCustomFrameSet* inner = frame->InnerView();
    // Asserted first, since stepping back must later return to this same page.
    ASSERT_EQ(inner->MainPageNumber(), pages[2]);
    // A control inside the frame's view stands for the frame.
    ASSERT_NE(inner->GetMainTextBox(), nullptr);
    // The search goes up from a control to the frame around it: the text box inside the frame's
    // view leads to the frame, and the page's own box leads to null.
    EXPECT_EQ(TFloatingCommands::FloatingOf(inner->GetMainTextBox()), frame);
    EXPECT_EQ(TFloatingCommands::FloatingOf(Box()), nullptr);

    // With links jumping inside the frame, a link moves it to another page.
    frame->Object()->Rec().Set(RecFloatingFrame::LinksInside, static_cast<uint8_t>(1));
    // Changing the record alone does not reach the view; the frame has to take its settings from
    // the object again before the link is followed.
    frame->ApplyObject();
    QCoreApplication::processEvents();
    // The link is only posted, so the frame still shows its old page until events are processed.
    inner->PostLink(inner->GetMainTextBox(), Page(0));
    QCoreApplication::processEvents();
    ASSERT_EQ(inner->MainPageNumber(), pages[0]);
    // The command works on the selected frame, so the frame is selected again after the link was
    // followed inside it.
    form->Editor()->SelectControl(frame);
    form->Item("PrecFloating")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->InnerView()->MainPageNumber(), pages[2]);

    form->Editor()->SelectControl(frame);
    form->Item("EditaFloating1")->trigger();
    QCoreApplication::processEvents();
    // This time it is the editor itself that moves, from the page holding the frame to the page
    // the frame shows.
    EXPECT_EQ(form->Editor()->MainPageNumber(), pages[2]);
}

TEST_F(FloatingCommandsTest, ARightClickInAFrameShowsItsMenuWithNoBox)
{
    Reopen(pages[1]);
    TMyyFloating* frame = Frame("lateral");
    ASSERT_NE(frame, nullptr);
    TNXHbox* inside = frame->InnerView()->GetMainTextBox();
    ASSERT_NE(inside, nullptr);
    QMenu* menu = form->Editor()->Popup(TNXHCustomFrameSet::PopupFloating);
    ASSERT_NE(menu, nullptr);
    // The second round checks that a menu shown and hidden once comes up again just the same.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        menu->hide();
        QTest::mouseClick(inside, Qt::RightButton, {}, QPoint(6, 6));
        QCoreApplication::processEvents();
        EXPECT_TRUE(menu->isVisible()) << "the frame's menu";
        // The text after << is evaluated only when the check fails, that is when there is a
        // message, so front() is not called on an empty list.
        EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().text;
    }
    menu->hide();
}

} // namespace floatingCommandsTest
