// The text object dialog: annotations, code, server programs and window
// commands, loaded from their stored bytes and stored again at OK.
#include "DialogFixture.h"

#include "book/uNXHrecord.h"
#include "book/uNXHspecLink.h"
#include "convert/u3ScegliApriHtml.h"
#include "convert/uRegisterConvert.h"
#include "dialogs/u3commentiF.h"
#include "dialogs/u3datiFinestra.h"
#include "dialogs/uCodePanelFiles.h"
#include "dialogs/uInputAsk.h"
#include "dialogs/uFloatListBox.h"
#include "dialogs/uWrapperPanel.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHpag.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVariant>
#include <optional>

namespace textObjectDialogTest {

using namespace dialogfixture;

namespace {

// The link dialog as a page picker that answers at once.
class TextObjectPicker : public QDialog {
public:
    explicit TextObjectPicker(TNXHoggetto* answer) : m_answer(answer) {}
    // Answers without showing a window or running an event loop. The chosen object travels in the
    // ResultObject property and the return value says that a choice was made, so a caller needs
    // both.
    int exec() override
    {
        setProperty("ResultObject", QVariant::fromValue(static_cast<void*>(m_answer)));
        return Accepted;
    }

private:
    // Borrowed, not owned: the picker does not delete it, so the object must outlive every dialog
    // the factory makes.
    TNXHoggetto* m_answer;
};

class TextObjects : public LinkDialogFixture {
protected:
    void SetUp() override
    {
        LinkDialogFixture::SetUp();
        RegisterConvertServices();
    }
    // The input answerer and the dialog factory are reached through free and static functions, so
    // they would outlast the test. The answerers set below capture a local counter by reference,
    // which is gone once the test body has returned, so they are dropped here before another test
    // can run into them.
    void TearDown() override
    {
        SetInputAnswerer(nullptr);
        DialogFactories::Unregister("TFCollega");
        LinkDialogFixture::TearDown();
    }
    // Builds an object of the short type as the dialog would find it stored. The book is set as
    // its owner, yet the test holds it in a unique_ptr and frees it. With empty data no memory
    // stream is set at all, which is how the code and window markers start.
    std::unique_ptr<TNXHoggetto> Marker(uint8_t subtype, const std::string& data)
    {
        auto m = std::make_unique<TNXHoggetto>();
        m->SetOwner(&book);
        m->SetType(TOggettiHel::shortObj);
        m->Delete();
        m->InitAsNew();
        m->SetSubtype(subtype);
        if (!data.empty())
            m->SetMemoryData(std::make_unique<TMemoryStream>(data));
        return m;
    }
    // Opens the dialog on an existing object, or on a new one when the object is null. Only then
    // does startTab pick the kind: 0 is code, 1 an annotation, 2 a window command. Both values are
    // set before show(), so that they are in place when the pages are filled.
    std::unique_ptr<TFcommenti> Dialog(TNXHoggetto* object, int startTab = 1)
    {
        auto d = std::make_unique<TFcommenti>(nullptr, &editor);
        d->setProperty("Object", QVariant::fromValue(static_cast<void*>(object)));
        d->StartTab = startTab;
        d->show();
        return d;
    }
    // Takes the first surface of the editor's page list. The loop runs on to the end but keeps the
    // first pointer it met, and an empty list gives null.
    TNXHtesto* ShownPage()
    {
        TNXHpage* surface = nullptr;
        for (TNXHpage* p : editor.GetPageList())
            surface = surface ? surface : p;
        return surface ? surface->PageInstance() : nullptr;
    }
    // Registers a factory that makes a fresh picker on each request, all answering with the same
    // page. TearDown unregisters it under the same name.
    void PickerAnswers(TNXHoggetto* page)
    {
        DialogFactories::Register("TFCollega", [page](QWidget*, QObject*) -> std::unique_ptr<QDialog> {
            return std::make_unique<TextObjectPicker>(page);
        });
    }
};

} // namespace

TEST(TextObjectAnnotationText, AuthorLineAndLines)
{
    struct Case {
        std::string stored, author, lines;
        bool hasAuthor;
    };
    // The author is what stands before the first CR, if that comes early enough. In the third row
    // the CR is byte 0, so the author is empty but present, which is why hasAuthor is kept apart
    // from the author text.
    const Case cases[] = {
        {"Ana\r\nuna\r\n", "Ana", "una\r\n", true},
        {"solo texto", "", "solo texto", false},
        {"\r\nuna\r\ndos", "", "una\r\ndos", true},
        // A CR after the first 50 bytes: no author.
        {std::string(60, 'x') + "\r\nfin", "", std::string(60, 'x') + "\r\nfin", false},
    };
    for (const Case& c : cases) {
        std::string author, lines;
        bool has = false;
        TFcommenti::SplitAnnotation(c.stored, author, lines, has);
        EXPECT_EQ(author, c.author) << c.stored;
        EXPECT_EQ(lines, c.lines) << c.stored;
        EXPECT_EQ(has, c.hasAuthor) << c.stored;
        if (has || c.author.empty()) {
            // Join is not told whether there was an author, so it must work that out from the
            // lines. With an empty author, "una\r\ndos" needs a leading CRLF or "una" would be
            // read back as the author. The row of 60 letters gets none, since its CR comes too
            // late to be taken for an author line.
            EXPECT_EQ(TFcommenti::JoinAnnotation(author, lines), c.stored) << c.stored;
        }
    }
}

TEST_F(TextObjects, AnnotationShowsDecodedTextAndStoresItEncodedAtOkOnly)
{
    // The stored form escapes the angle brackets as entities and holds the accented letter as the
    // single byte ED. The hex escape ends there because the following n is not a hex digit.
    const std::string stored = "Ana\r\nuna &lt;b&gt; l\xEDnea\r\n";
    auto note = Marker(TFcommenti::kAnnotation, stored);
    note->Rec().Set(RecMarker::ExportNote, static_cast<uint8_t>(1));
    {
        auto d = Dialog(note.get());
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8("Modificar anotación"));
        EXPECT_EQ(d->Eannot->text(), QStringLiteral("Ana"));
        EXPECT_EQ(d->MemoAnn->toPlainText(), QString::fromUtf8("una <b> línea"));
        EXPECT_TRUE(d->CBinhtml->isChecked());
        d->BAnnulla->click();
    }
    // Cancel: the stored bytes are as they were.
    EXPECT_EQ(note->ReadDataBytes(), stored);
    {
        auto d = Dialog(note.get());
        // Another kind cannot be chosen for an existing object.
        d->PageControl1->setCurrentWidget(d->TSlancia);
        // The request for the window page was undone by the dialog, so the object's kind still
        // decides which page is shown.
        EXPECT_EQ(d->PageControl1->currentWidget(), d->TSannotazione);
        d->CBinhtml->setChecked(false);
        d->BOk->click();
        EXPECT_EQ(d->result(), 1);
    }
    // The text went through decoding and encoding and came back byte for byte: the entities, the
    // byte ED and also the closing CRLF, which the memo did not show.
    EXPECT_EQ(note->ReadDataBytes(), stored);
    EXPECT_EQ(note->Rec().Get(RecMarker::ExportNote), 0);
}

TEST_F(TextObjects, AnnotationWithoutAuthorGetsNoneAdded)
{
    auto note = Marker(TFcommenti::kAnnotation, "solo texto");
    {
        auto d = Dialog(note.get());
        EXPECT_EQ(d->Eannot->text(), QString());
        EXPECT_EQ(d->MemoAnn->toPlainText(), QStringLiteral("solo texto"));
        d->BOk->click();
    }
    EXPECT_EQ(note->ReadDataBytes(), "solo texto");
    {
        // Two lines and no author: an empty author line keeps the first
        // line a line of the text.
        auto d = Dialog(note.get());
        d->MemoAnn->setPlainText(QStringLiteral("uno\ndos"));
        d->BOk->click();
    }
    // Without the leading CRLF the CR at byte 3 would turn "uno" into the author at the next load.
    // No CRLF is added at the end here, unlike in a note that has an author.
    EXPECT_EQ(note->ReadDataBytes(), "\r\nuno\r\ndos");
    auto d = Dialog(note.get());
    EXPECT_EQ(d->Eannot->text(), QString());
    EXPECT_EQ(d->MemoAnn->toPlainText(), QStringLiteral("uno\ndos"));
}

TEST_F(TextObjects, NewAnnotationIsHandedToTheCaller)
{
    auto d = Dialog(nullptr, 1);
    EXPECT_EQ(d->PageControl1->currentWidget(), d->TSannotazione);
    EXPECT_FALSE(d->PageControl1->isTabVisible(d->PageControl1->indexOf(d->TShtml)));
    EXPECT_FALSE(d->PageControl1->isTabVisible(d->PageControl1->indexOf(d->TSProgramma)));
    d->Eannot->setText(QStringLiteral("Luis"));
    d->MemoAnn->setPlainText(QStringLiteral("a < b"));
    d->BOk->click();
    // The dialog only publishes the new object in a property; ownership passes to whoever reads
    // it. It is not yet registered, so the caller has to free it or take it into a book.
    std::unique_ptr<TNXHoggetto> made(static_cast<TNXHoggetto*>(d->property("EditedObject").value<void*>()));
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->Registered());
    EXPECT_EQ(made->Type(), T(TOggettiHel::shortObj));
    EXPECT_EQ(made->Subtype(), TFcommenti::kAnnotation);
    EXPECT_EQ(made->ReadDataBytes(), "Luis\r\na &lt; b\r\n");
}

TEST_F(TextObjects, CodeAndProgramKeepTheirStoredBytes)
{
    auto code = Marker(TFcommenti::kCode, "");
    // Code lives in the attribute stream, not in the memory data the other kinds use, and in a
    // stream format of its own. StreamBytes builds that format and ReadStreamText reads it back.
    const std::string attr = CodePanel::StreamBytes("<b>x</b>");
    code->SetAttrStream(std::make_unique<TMemoryStream>(attr));
    {
        auto d = Dialog(code.get());
        EXPECT_EQ(d->PageControl1->currentWidget(), d->TShtml);
        EXPECT_EQ(d->WrapperPanel1->CodeText(), "<b>x</b>");
        d->BOk->click();
    }
    // Unchanged code: the stored stream is left as it was.
    EXPECT_EQ(code->AttrStream()->Bytes(), attr);
    {
        auto d = Dialog(code.get());
        // Inserting a reference changes the code, so this OK must write a new stream. The id -1
        // appears in the text as eight hex digits, ffffffff.
        d->WrapperPanel1->InsertReference(-1, kRefPicture);
        d->BOk->click();
    }
    const std::optional<std::string> changed = CodePanel::ReadStreamText(code->AttrStream()->Bytes());
    ASSERT_TRUE(changed.has_value());
    EXPECT_NE(changed->find("!RefI:ffffffff"), std::string::npos);
    EXPECT_NE(changed->find("<b>x</b>"), std::string::npos);
    {
        // A new code object with no code typed gets no code stream.
        auto d = Dialog(nullptr, 0);
        EXPECT_EQ(d->PageControl1->currentWidget(), d->TShtml);
        d->BOk->click();
        std::unique_ptr<TNXHoggetto> made(static_cast<TNXHoggetto*>(d->property("EditedObject").value<void*>()));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->Subtype(), TFcommenti::kCode);
        EXPECT_EQ(made->AttrStream(), nullptr);
    }

    auto program = Marker(TFcommenti::kProgram, "uno.cgi\r\ndos\r\n");
    auto d = Dialog(program.get());
    EXPECT_EQ(d->PageControl1->currentWidget(), d->TSProgramma);
    EXPECT_EQ(d->MemoProg->toPlainText(), QStringLiteral("uno.cgi\ndos"));
    d->BOk->click();
    // The memo shows two lines without the final break, and OK puts the CRLF after each line
    // again.
    EXPECT_EQ(program->ReadDataBytes(), "uno.cgi\r\ndos\r\n");
}

TEST_F(TextObjects, WindowCommandsThroughTheirSpecialLink)
{
    ASSERT_NE(ShownPage(), nullptr);
    PickerAnswers(mapa);
    auto command = Marker(TFcommenti::kWindow, "");
    TNXHoggetto* link = nullptr;
    {
        // A new link: a separate window with its window record.
        auto d = Dialog(command.get());
        EXPECT_EQ(d->PageControl1->currentWidget(), d->TSlancia);
        // Opening the dialog and choosing a page create no link; it comes into being at OK.
        EXPECT_EQ(d->WindowLink(), nullptr);
        d->ChooseWindowPage();
        EXPECT_EQ(d->WindowPage(), mapa);
        d->RGsep->SetItemIndex(0);
        d->DatiFinPanel1->Enome->setText(QStringLiteral("ventana1"));
        d->BOk->click();
        ASSERT_EQ(d->result(), 1);
        link = d->WindowLink();
    }
    ASSERT_NE(link, nullptr);
    // The command stores only the id of its link. The id is resolved in the page shown, which is
    // why the test first makes sure that there is one.
    EXPECT_EQ(ShownPage()->ResolveId(command->Rec().Get(RecMarker::Reference)), link);
    TSpecialLinkRecord r = TSpecialLinkRecord::Read(link->Rec());
    EXPECT_EQ(r.Subtype, SpecialLink::LinkToTarget);
    EXPECT_EQ(r.Display, SpecialLink::OwnWindow);
    EXPECT_EQ(r.Name, "ventana1");
    EXPECT_EQ(r.Target, mapa->GetId());
    // Only a link with a window of its own carries this record as its data. Switching the link to
    // a named frame below has to empty the data again.
    EXPECT_EQ(link->ReadDataBytes().size(), 22u);
    {
        // The same command as the frame of that name: no window record.
        auto d = Dialog(command.get());
        // The existing link is found again and edited in place, so the pointer kept from the first
        // round stays valid for the checks that follow.
        EXPECT_EQ(d->WindowLink(), link);
        EXPECT_EQ(d->WindowPage(), mapa);
        EXPECT_EQ(d->RGsep->ItemIndex(), 0);
        EXPECT_TRUE(d->Bedita->isVisible());
        d->RGsep->SetItemIndex(1);
        d->EditN->setText(QStringLiteral("marco"));
        d->BOk->click();
    }
    // The record is a copy taken from the link, so it has to be read again after each OK.
    r = TSpecialLinkRecord::Read(link->Rec());
    EXPECT_EQ(r.Display, SpecialLink::NamedTarget);
    EXPECT_EQ(r.Name, "marco");
    EXPECT_TRUE(link->ReadDataBytes().empty());
    {
        // Closing the main window.
        auto d = Dialog(command.get());
        // The current page of the inner tab control decides what OK writes: on this page the same
        // link turns from opening a window into closing one.
        d->PageControl2->setCurrentWidget(d->TSchiudi);
        d->EfinNome->setEditText(QStringLiteral("marco"));
        d->CBchiudi->setChecked(true);
        d->BOk->click();
    }
    r = TSpecialLinkRecord::Read(link->Rec());
    EXPECT_EQ(r.Subtype, SpecialLink::CloseWindow);
    EXPECT_EQ(r.Anchor, SpecialLink::kCloseMainWindow);
    auto d = Dialog(command.get());
    EXPECT_EQ(d->PageControl2->currentWidget(), d->TSchiudi);
    EXPECT_TRUE(d->CBchiudi->isChecked());
}

TEST_F(TextObjects, TheWindowNamePromptCanBeCancelled)
{
    // A new window command with neither a page nor a name, so OK has to ask for the name.
    auto d = Dialog(nullptr, 2);
    int asked = 0;
    SetInputAnswerer([&asked](const QString& prompt, QString&) {
        EXPECT_EQ(prompt, QStringLiteral("Inserte a nombre para la ventana"));
        ++asked;
        // False means that the prompt was cancelled. OK then gives up: the dialog stays open and
        // no object is handed out.
        return false;
    });
    d->BOk->click();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->property("EditedObject").value<void*>(), nullptr);
    // An empty answer is asked again; a name goes through.
    SetInputAnswerer([&asked](const QString&, QString& value) {
        // The counter stands at 1 from the cancelled prompt. The second question gets an empty
        // string and the third gets "otra", so one click brings the count to 3.
        value = ++asked == 2 ? QString() : QStringLiteral("otra");
        return true;
    });
    d->BOk->click();
    EXPECT_EQ(asked, 3);
    std::unique_ptr<TNXHoggetto> made(static_cast<TNXHoggetto*>(d->property("EditedObject").value<void*>()));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Subtype(), TFcommenti::kWindow);
    ASSERT_NE(d->WindowLink(), nullptr);
    EXPECT_EQ(TSpecialLinkRecord::Read(d->WindowLink()->Rec()).Name, "otra");
}

} // namespace textObjectDialogTest
