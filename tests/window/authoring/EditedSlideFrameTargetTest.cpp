// A book whose split page "uno" starts a timed slide chain, edited while a
// window opened from the preview stays open. Its word "marco" links to a
// page "en marco o ventana" named after the upper frame of "uno". Clicked
// after the edit was saved with Archivo > Guardar ebook/elibro, the link
// leaves the page being edited as it is: still "uno", still editable, no
// slide's time running, nothing marked changed, and Archivo > Salir asks
// nothing. The target is shown in a window of its own.
#include "AuthoringWindow.h"
#include "SavedEdits.h"
#include "BookPieces.h"
#include "RealPointer.h"
#include "WordClicks.h"
#include "Xdotool.h"

#include "authoring/uSecondaryWindows.h"
#include "book/uNXHrecord.h"
#include "book/uNXHspecLink.h"
#include "dialogs/u3separatoF.h"
#include "foundation/uNXHsplit.h"
#include "pageview/uNXHCornice_controller.h"

#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include <cstdio>

namespace editedSlideFrameTargetTest {

using namespace authwin;
using tometest::ModalAnswer;

// A special link to a page, shown as `display` under the name.
TNXHoggetto* PageLink(TNXHset& book, const TNXHoggetto& page, uint8_t display, const std::string& name)
{
    TNXHoggetto* link = book.NewObject(TOggettiHel::speclink);
    TSpecialLinkRecord r;
    r.Subtype = SpecialLink::LinkToTarget;
    r.Display = display;
    r.Name = name;
    r.Target = page.GetId();
    r.Write(link->Rec());
    return link;
}

// The word as a link run of the text.
std::string LinkedWord(const TNXHoggetto& link, const std::string& word)
{
    char mark[16];
    std::snprintf(mark, sizeof mark, "<$%08x>", static_cast<unsigned>(link.GetId()));
    return mark + word + "<%>";
}

class EditedSlideFrameTargetTest : public AuthoringWindowTest {
protected:
    EditedSlideFrameTargetTest() : AuthoringWindowTest("marcodiapositiva") {}

    void SetUp() override
    {
        if (!tometest::haveXdotool())
            GTEST_SKIP() << "xdotool is not installed: no keys nor pointer to use";
        TNXHset book;
        book.NewBook();
        TNXHoggetto* index = tometest::AddTitledPage(book, "indice", "<Z S0 >indice");
        const std::vector<TNXHoggetto*> slides = AddSlideChain(book);
        TNXHoggetto* side = tometest::AddTitledPage(book, "lateral", "<Z S0 >lateral");
        TNXHoggetto* target = tometest::AddTitledPage(book, "destino", "<Z S0 >destino final");
        TNXHoggetto* window = tometest::AddTitledPage(book, "ventana", "<Z S0 >ventana");
        window->SetMemoryData(std::make_unique<TMemoryStream>(
            "<Z S0 >ir al " + LinkedWord(*PageLink(book, *target, SpecialLink::NamedTarget, "arriba"), "marco")
            + " de arriba" + std::string(1, '\0')));
        index->SetMemoryData(std::make_unique<TMemoryStream>(
            "<Z S0 >abrir la " + LinkedWord(*PageLink(book, *window, SpecialLink::OwnWindow, "otra"), "ventana")
            + " aparte" + std::string(1, '\0')));
        TNonVisCornice root;
        root.Record() = tometest::FrameRecord("Pag1", 1, 0, 100, -1);
        root.AddChild().Record() = tometest::FrameRecord("arriba", 0, 0, 30, side->Index());
        root.AddChild().Record() = tometest::FrameRecord("abajo", 3, 2, 0, slides[0]->Index());
        ASSERT_TRUE(tometest::SplitPage(book, *slides[0], root));
        book.Header().Set(BookHdr::CoverPage, index->GetId());
        uno = slides[0]->Index();
        destino = target->Index();
        ventana = window->Index();
        file = authtest::S(env.dir + "/marcos.nxh");
        ASSERT_TRUE(SaveBook(book, file, 2, false));
        OpenWindowOn(file);
        ASSERT_FALSE(form->Editor()->ReadOnly()) << "the book is not open for editing";
    }

    QString Panels() { return StatusPanels(*form); }
    std::string Seen()
    {
        TInsiemeCornici* editor = form->Editor();
        return "page " + std::to_string(editor->MainPageNumber()) + ", status bar " + authtest::S(Panels())
            + (form->IsModified() ? ", book changed" : "") + (editor->Modified() ? ", page changed" : "")
            + (editor->ReadOnly() ? ", only read" : "")
            + (editor->Controller().AdvanceTimerActive() ? ", slide time running" : "");
    }
    // The window opened by the links that shows the page, or nil.
    TFseparato* WindowShowing(int32_t page)
    {
        auto* windows = form->findChild<TSecondaryWindows*>();
        if (windows)
            for (TFseparato* w : windows->Windows())
                if (w && w->isVisible() && w->Preview && w->Preview->MainPageNumber() == page)
                    return w;
        return nullptr;
    }
    // A click of the real pointer on the word of the box.
    static void ClickWord(TNXHbox* box, const std::string& word)
    {
        ASSERT_NE(box, nullptr);
        const QPoint at = tometest::PointOfWord(box, word);
        ASSERT_GE(at.x(), 0) << word << " is not in the box";
        ASSERT_TRUE(realPointer::ClickOn(box, at)) << "the pointer did not reach " << word;
    }
    void PressF11()
    {
        ASSERT_TRUE(tometest::showAndActivate(form.get())) << "the main window is not active";
        ASSERT_TRUE(tometest::xdotool({"key", "F11"}));
    }

    std::string file;
    int32_t uno = -1, destino = -1, ventana = -1;
};

TEST_F(EditedSlideFrameTargetTest, AFrameLinkFromAnotherWindowLeavesTheEditedSlideAlone)
{
    // In the preview, the index's link opens "ventana" in a window apart.
    ASSERT_NO_FATAL_FAILURE(PressF11());
    ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->ReadOnly(); }, 10000)) << "no preview";
    ASSERT_NO_FATAL_FAILURE(ClickWord(Box(), "ventana"));
    ASSERT_TRUE(tometest::waitUntil([&] { return WindowShowing(ventana) != nullptr; }, 10000))
        << "no window shows the page \"ventana\"";

    // Back to editing, on "uno": a word typed and saved.
    ASSERT_NO_FATAL_FAILURE(PressF11());
    ASSERT_TRUE(tometest::waitUntil([&] { return !form->Editor()->ReadOnly(); }, 10000)) << "still the preview";
    form->Editor()->SetMainPageNumber(uno);
    TNXHbox* box = Box();
    ASSERT_NE(box, nullptr);
    box->setFocus();
    ASSERT_NO_FATAL_FAILURE(TypeAtEndAndSave(*form, box, " nueva", [&] { return Seen(); }));

    // The link of the window apart, to the upper frame of "uno".
    TFseparato* window = WindowShowing(ventana);
    ASSERT_NE(window, nullptr) << "the window apart closed";
    ASSERT_NO_FATAL_FAILURE(ClickWord(window->Preview->GetMainTextBox(), "marco"));
    ASSERT_TRUE(tometest::waitUntil([&] { return WindowShowing(destino) != nullptr; }, 10000))
        << "the link's target is shown nowhere: " << Seen();

    // Left alone past the chain's times.
    const bool moved = tometest::waitUntil(
        [&] {
            return form->Editor()->MainPageNumber() != uno || form->Editor()->ReadOnly() || form->IsModified()
                || form->Editor()->Modified() || form->Editor()->Controller().AdvanceTimerActive();
        },
        1500);
    EXPECT_FALSE(moved) << Seen();
    EXPECT_EQ(form->Editor()->MainPageNumber(), uno);
    EXPECT_FALSE(form->Editor()->ReadOnly());
    EXPECT_FALSE(form->Editor()->Controller().AdvanceTimerActive()) << "the slide's time runs while editing";
    EXPECT_EQ(Panels(), QStringLiteral("|"));
    EXPECT_FALSE(form->IsModified());

    ASSERT_NO_FATAL_FAILURE(QuitWithoutTheSaveQuestion(*form, file, "leaving asked to save the book just saved"));
    TNXHset stored;
    ASSERT_TRUE(stored.SetNXHFileName(file));
    EXPECT_NE(stored.FindObject(0, uno)->ReadDataBytes().find("pagina uno nueva"), std::string::npos);
}

} // namespace editedSlideFrameTargetTest
