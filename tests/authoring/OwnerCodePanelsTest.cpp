// The code panels of the page, picture, book options and album dialogs,
// opened from the window's menus: each panel holds what its object keeps
// (the page's head code, the picture's HTML parameters, the text above the
// style sheet) on a sheet the dialog never shows, and OK hands it back
// unchanged while the dialog's own fields change; the book keeps both once
// saved.
#include "AuthoringFixture.h"
#include "WhenShown.h"

#include "../../apps/tomescribe/ExamplesBook.h"
#include "authoring/u3MainForm.h"
#include "book/uNXHrecord.h"
#include "dialogs/u3album.h"
#include "dialogs/u3opzHyp.h"
#include "dialogs/u3propImm.h"
#include "dialogs/u3propTestoF.h"
#include "dialogs/uCodePanelFiles.h"
#include "dialogs/uRegisterBookOptionDialogs.h"
#include "dialogs/uRegisterPageDialogs.h"
#include "dialogs/uRegisterPictureDialogs.h"
#include "dialogs/uWrapperPanel.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHvisu_image.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace ownerCodePanelsTest {

namespace {

using authtest::S;

using tometest::WhenShown;

// A sheet taken out of the tab widget has index -1, so the index is tested before the visibility
// of its tab is asked for. A removed sheet and a sheet with a hidden tab both count as not shown;
// a sheet that is merely not the current one still counts as shown.
bool SheetShown(QTabWidget* tabs, QWidget* sheet)
{
    return tabs->indexOf(sheet) >= 0 && tabs->isTabVisible(tabs->indexOf(sheet));
}

class OwnerCodePanelsTest : public ::testing::Test, public authtest::TBookWindow {
protected:
    // The running test's name goes to the environment, whose directory receives the books. The
    // dialogs are registered here, before a test starts its window, so that the menu commands find
    // them.
    OwnerCodePanelsTest() : env(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        RegisterPageDialogs();
        RegisterPictureDialogs();
        RegisterBookOptionDialogs();
    }
    ~OwnerCodePanelsTest() override
    {
        // The window is a member of the base class and would otherwise be destroyed only after env
        // and boxes, the members of this class. Closing it here lets it go while both still exist
        // and while its dialogs are still registered.
        form.reset();
        // The list has to match the names that the three register functions of the constructor
        // add: a name left out would stay in the registry for the tests that follow in the same
        // process.
        for (const char* name : {"TFInsSym", "TFKeywords", "TFcommenti", "TFNewHyp", "TFpropTesto", "TFimmagini",
                                 "TFPropImm", "TFalbum", "TFCancella", "TKoSpellerDialog", "TFopzHyp"})
            DialogFactories::Unregister(name);
    }
    TNXHoggetto* ShownPage() { return form->mainNXHset().FindObject(0, form->Editor()->MainPageNumber()); }
    // The ASSERT macros need a function that returns void, so the book read back goes out through
    // the parameter. It is read from the file on disk, which shows what was stored and not what
    // the window still holds in memory.
    void SaveAndRead(TNXHset& book)
    {
        form->Item("FileSaveItem")->trigger();
        ASSERT_TRUE(form->SaveSucceeded());
        ASSERT_TRUE(book.SetNXHFileName(file));
    }

    // The environment is declared before the answerer, so it is built first and destroyed last.
    authtest::AuthoringEnv env;
    platform::MessageBoxAnswerer boxes;
};

} // namespace

TEST_F(OwnerCodePanelsTest, ThePageKeepsItsHeadCodeThroughItsProperties)
{
    // The same bytes are stored in the page now and compared with the saved stream at the end, so
    // a change of a single byte by the dialog or by the save fails the test.
    const std::string code = CodePanel::StreamBytes("<script>saluda('!RefP:')</script>");
    {
        TNXHset book;
        book.NewBook();
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        // The text ends with a zero byte that has to be added by itself: a string built from a
        // literal stops before its terminator.
        page->SetMemoryData(std::make_unique<TMemoryStream>(std::string("<Z S0 >hola") + '\0'));
        page->SetAttrStream(std::make_unique<TMemoryStream>(code));
        ASSERT_TRUE(SaveBook(book, S(env.dir + "/pagina.nxh"), 2, false));
    }
    StartWindow(S(env.dir + "/pagina.nxh"));
    Reopen();
    ASSERT_NE(Box(), nullptr);
    // The dialog is there only while its command runs, so the callback copies what it sees into
    // these variables and the checks follow after the trigger.
    std::string held;
    bool hidden = false;
    std::string mask;
    // The callback is set up before the command is triggered, because it has to act while the
    // dialog is open.
    WhenShown<TFpropTesto>([&](TFpropTesto& d) {
        ASSERT_NE(d.WrapperPanel1, nullptr);
        held = d.WrapperPanel1->CodeText();
        hidden = !SheetShown(d.PageControl1, d.TSjavaScript) && !d.WrapperPanel1->isVisible();
        mask = d.WrapperPanel1->Mask();
        // The new title proves that OK was carried out. Without it, a dialog that wrote nothing at
        // all would also leave the head code unchanged.
        d.EditTit->setText(QStringLiteral("Saludo"));
        d.BOk->click();
    });
    form->Item("Proprietpagina3")->trigger();
    // Only the start of the script is looked for in the panel; the exact bytes are compared with
    // the saved stream further down.
    EXPECT_NE(held.find("<script>saluda("), std::string::npos) << held;
    EXPECT_TRUE(hidden);
    EXPECT_EQ(mask, "*.hd_txt;");
    TNXHset saved;
    SaveAndRead(saved);
    TNXHoggetto* page = nullptr;
    // The page is found by its text and not by a fixed slot number. Free slots are passed over
    // before their data is read, and the search ends at the first match.
    for (int i = 0; i < saved.ObjectCount(0) && !page; ++i)
        if (TNXHoggetto* p = saved.FindObject(0, i);
            p && !p->IsFree() && p->ReadDataBytes().find("hola") != std::string::npos)
            page = p;
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Rec().Get(RecPage::Title), "Saludo");
    ASSERT_NE(page->AttrStream(), nullptr);
    EXPECT_EQ(page->AttrStream()->Bytes(), code);
}

TEST_F(OwnerCodePanelsTest, APictureKeepsItsHtmlParametersThroughItsProperties)
{
    const std::string code = CodePanel::StreamBytes("class=\"foto\" onmouseover=\"f()\"");
    TNXHset examples;
    BuildExamplesBook(examples);
    ASSERT_TRUE(SaveBook(examples, S(env.dir + "/objetos.nxh"), 2, false));
    StartWindow(S(env.dir + "/objetos.nxh"));
    Reopen();
    TMyyImage* picture = nullptr;
    // The pages are shown one after the other until the view holds a picture widget; the events
    // are processed so that the view can build each page first. The loop stops with that page
    // still shown, which the click below needs.
    for (int i = 0; i < form->mainNXHset().ObjectCount(0) && !picture; ++i) {
        form->Editor()->SetMainPageNumber(i);
        QCoreApplication::processEvents();
        picture = form->Editor()->findChild<TMyyImage*>();
    }
    ASSERT_NE(picture, nullptr);
    TNXHoggetto* object = picture->Object();
    ASSERT_NE(object, nullptr);
    // The parameters are set on the object of the open book, after it was loaded, so they can
    // reach the file only through the save at the end.
    object->SetAttrStream(std::make_unique<TMemoryStream>(code));
    // The picture is clicked before the command is triggered, since the properties are those of
    // the picture chosen in the view.
    QTest::mouseClick(picture, Qt::LeftButton, {}, QPoint(3, 3));
    QCoreApplication::processEvents();
    std::string held;
    bool hidden = false;
    WhenShown<TFPropImm>([&](TFPropImm& d) {
        ASSERT_NE(d.WrapperPanel1, nullptr);
        held = d.WrapperPanel1->CodeText();
        hidden = !SheetShown(d.PageControl1, d.TShtml);
        // This text is also the mark by which the picture is found again in the saved file, so
        // finding it there shows that OK stored the field.
        d.EditAlt->setText(QStringLiteral("Una foto"));
        d.BOk->click();
    });
    form->Item("ProprietaImmag1")->trigger();
    EXPECT_NE(held.find("class=\"foto\" onmouseover=\"f()\""), std::string::npos) << held;
    EXPECT_TRUE(hidden);
    TNXHset saved;
    SaveAndRead(saved);
    TNXHoggetto* kept = nullptr;
    // Saving reloads the book: the picture is looked for in the file.
    for (int i = 0; i < saved.ObjectCount(T(TOggettiHel::immagineNew)) && !kept; ++i)
        if (TNXHoggetto* o = saved.FindObject(T(TOggettiHel::immagineNew), i);
            o && !o->IsFree() && o->Rec().Get(RecPicture::AltText) == "Una foto")
            kept = o;
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(kept->AttrStream(), nullptr);
    EXPECT_EQ(kept->AttrStream()->Bytes(), code);
}

TEST_F(OwnerCodePanelsTest, TheBookOptionsHoldTheStyleSheetTextAndTheCartScriptPanel)
{
    {
        TNXHset book;
        book.NewBook();
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->SetMemoryData(std::make_unique<TMemoryStream>(std::string("<Z S0 >hola") + '\0'));
        // The style sheet text is a named property of the book's properties object, not a stream
        // of a page, so it is read back by the same name after the save.
        book.GetPropertiesObject()->SetProperty("css-add", "body { margin: 0 }");
        ASSERT_TRUE(SaveBook(book, S(env.dir + "/opciones.nxh"), 2, false));
    }
    StartWindow(S(env.dir + "/opciones.nxh"));
    Reopen();
    std::string css, cartMask, cssMask;
    bool hidden = false;
    WhenShown<TFopzHyp>([&](TFopzHyp& d) {
        ASSERT_NE(d.WrapperPanelCSS, nullptr);
        ASSERT_NE(d.WrapperPanel2, nullptr);
        css = d.WrapperPanelCSS->CodeText();
        cssMask = d.WrapperPanelCSS->Mask();
        cartMask = d.WrapperPanel2->Mask();
        // Both sheets have to be hidden: one visible sheet is enough to make this false.
        hidden = !SheetShown(d.PageControl1, d.TSjs) && !SheetShown(d.PageControl1, d.TScss);
        // Only the title is changed, so the style sheet text found after the save has passed
        // through OK untouched.
        d.Etitolo->setText(QStringLiteral("Opciones"));
        d.BOk->click();
    });
    form->Item("Proprietaipertesto1")->trigger();
    EXPECT_NE(css.find("body { margin: 0 }"), std::string::npos) << css;
    EXPECT_EQ(cssMask, "*.css_txt;");
    EXPECT_EQ(cartMask, "*.js;");
    EXPECT_TRUE(hidden);
    TNXHset saved;
    SaveAndRead(saved);
    EXPECT_EQ(saved.Header().Get(BookHdr::Title), "Opciones");
    EXPECT_EQ(saved.GetPropertiesObject()->GetProperty("css-add"), "body { margin: 0 }");
}

TEST_F(OwnerCodePanelsTest, TheAlbumHasItsHiddenCodePanel)
{
    file = authtest::WriteBook(env.dir + "/album.nxh", {"hola"});
    StartWindow(file);
    Reopen();
    bool found = false, hidden = false, text = false;
    std::string mask;
    WhenShown<TFalbum>([&](TFalbum& d) {
        // A plain test is used in place of an ASSERT, which would leave the callback at once: the
        // dialog has to be closed with its cancel button even when the panel is missing.
        found = d.WrapperPanel1 != nullptr;
        if (found) {
            hidden = !d.WrapperPanel1->isVisible();
            text = d.WrapperPanel1->CanInsText();
            mask = d.WrapperPanel1->Mask();
        }
        d.BAnnulla->click();
    });
    form->Item("Albumimmaginiefiles1")->trigger();
    EXPECT_TRUE(found);
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(text);
    EXPECT_EQ(mask, "*.*;");
}

} // namespace ownerCodePanelsTest
