// A page shown in a page view prints with what the reader typed into its
// one-line fields: on a recording printer, and in a real PDF read back
// with pdftotext.
#include "PrintFixture.h"

#include "book/uNXHrecord.h"
#include "convert/uPrintDevice.h"
#include "convert/uRegisterPrint.h"
#include "foundation/u3Utils_settings.h"
#include "pageview/uMyyVisual.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHpag.h"
#include "pageview/uRegisterPageView.h"
#include "textengine/uNXHbox.h"
#include "TestEnv.h"

#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace printFieldsTest {

using namespace printtest;

namespace {

// Builds a book whose form page has three fields and whose header page has a fourth, and shows it
// read-only in a view. Each test types into the live edits, prints the shown page, and then checks
// both the output and that the stored book is as it was.
class PrintFields : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterPageViewServices();
        RegisterPrintServices();
        // Fixes the scale so that the layout does not hang on a stored setting: at 10 printer
        // pixels per millimetre, 2500 turns 400 screen pixels into 1000.
        WriteOption("printscale", "2500");
        book.NewBook();
        // The fields come before the pages because Mark writes each object's id into the markup.
        name = Field(1, "nombre", "");
        city = Field(1, "ciudad", "Lima");
        secret = Field(2, "clave", "");
        headerField = Field(1, "ref", "");
        TNXHtesto* header = NewPage(book, "cab", "<Z S0 >REF " + Mark(*headerField));
        page = NewPage(book, "Formulario",
                       "<Z S0 >NOMBRE " + Mark(*name) + "<Z S0 >CIUDAD " + Mark(*city) + "<Z S0 >CLAVE " +
                           Mark(*secret) + "<Z S0 >FIN");
        page->Rec().Set(RecPage::HeaderPage, header->GetId());
        // Taken once the header is linked but before the view opens the page, so a change made by
        // showing, typing or printing would be noticed.
        storedBefore = page->ReadDataBytes();
        objectsBefore = book.ObjectCount(T(TOggettiHel::inputStat));
        view.resize(800, 600);
        // The book is linked first because the page number set below is an index into it.
        view.SetLinkedNXHset(&book);
        view.SetReadOnly(true);
        view.SetMainPageNumber(page->Index());
    }
    // Empties the view while the book and its objects still exist.
    void TearDown() override { view.ClearView(); }

    // Only a field with a stored value gets ShowValue 1: here "Lima" does, and the three empty
    // fields get 0.
    TNXHoggetto* Field(uint8_t subtype, const std::string& fieldName, const std::string& value)
    {
        TNXHoggetto* o = book.NewObject(TOggettiHel::inputStat);
        TObjectRecord& r = o->Rec();
        r.Set(RecFormField::Subtype, subtype);
        r.Set(RecFormField::Name, fieldName);
        r.Set(RecFormField::Value, value);
        r.Set(RecFormField::Width, 20);
        r.Set(RecFormField::ShowValue, value.empty() ? 0 : 1);
        return o;
    }
    // The edit that shows a field on the page or on its header.
    QLineEdit* EditOf(const std::string& fieldName)
    {
        for (QLineEdit* e : view.findChildren<QLineEdit*>()) {
            // The field's name is in the stored object, not in the edit, so the search climbs from
            // each edit through its parents to a visual whose object bears that name.
            for (QObject* p = e; p; p = p->parent()) {
                auto* visual = qobject_cast<TMyyVisual*>(p);
                if (visual && visual->Object() && visual->Object()->Rec().Get(RecFormField::Name) == fieldName)
                    return e;
            }
        }
        return nullptr;
    }
    void Type()
    {
        QLineEdit* n = EditOf("nombre");
        QLineEdit* c = EditOf("ciudad");
        QLineEdit* s = EditOf("clave");
        QLineEdit* r = EditOf("ref");
        ASSERT_TRUE(n && c && s && r);
        // Shows that the stored value was on screen before being overwritten, which gives the
        // later checks for a missing "Lima" their meaning.
        EXPECT_EQ(c->text(), "Lima");
        n->setText(QString::fromUtf8("José Núñez"));
        c->setText("Cusco");
        s->setText("hunter2");
        r->setText("A-17");
    }
    // Compares the page's bytes and the number of input objects with SetUp's snapshots, and
    // requires that no field still carries a value handed over for printing.
    void ExpectBookUnchanged()
    {
        EXPECT_EQ(page->ReadDataBytes(), storedBefore);
        EXPECT_EQ(book.ObjectCount(T(TOggettiHel::inputStat)), objectsBefore);
        for (TNXHoggetto* o : {name, city, secret, headerField})
            EXPECT_EQ(o->GetAttribute("thevaluetoprint"), "");
    }

    TNXHset book;
    TInsiemeCornici view;
    TNXHtesto* page = nullptr;
    TNXHoggetto *name = nullptr, *city = nullptr, *secret = nullptr, *headerField = nullptr;
    std::string storedBefore;
    int32_t objectsBefore = 0;
};

TEST_F(PrintFields, TheTypedValuesPrintBesideTheirLabels)
{
    Type();
    RecordingPrinter printer;
    // Margins count hundredths of a millimetre: 1000 is 10 mm, or 100 pixels on this printer,
    // leaving 1800 × 2800 of its 2000 × 3000.
    TPrintSetup setup{1000, 1000, 1000, 1000, &printer};
    TNXHbox* box = view.GetMainTextBox();
    ASSERT_NE(box, nullptr);
    PrintShownPage(*box, setup);
    // No "page" event means everything fitted on one sheet, so the texts of sheet 0 are the whole
    // output.
    EXPECT_EQ(printer.events, (std::vector<std::string>{"begin:Tomescribe,  from pag: Formulario", "end"}));
    const std::vector<std::string> texts = printer.SheetTexts(0);
    // Gives the text's position, or texts.size() when it is absent; below, "less than" therefore
    // means printed and "equal" means not printed.
    auto at = [&](const std::string& t) {
        return std::find(texts.begin(), texts.end(), t) - texts.begin();
    };
    // The literal is split before "ez" because a hex escape would otherwise take the "e" as
    // another digit.
    ASSERT_LT(at("Jos\xE9 N\xFA\xF1" "ez"), static_cast<long>(texts.size())) << "in the book's code page";
    EXPECT_LT(at("Cusco"), static_cast<long>(texts.size()));
    EXPECT_LT(at("A-17"), static_cast<long>(texts.size())) << "a field of the header";
    EXPECT_EQ(at("Lima"), static_cast<long>(texts.size())) << "the stored value was replaced";
    for (const std::string& t : texts)
        EXPECT_EQ(t.find("hunter"), std::string::npos) << "a password field prints nothing";
    // Each value sits on the line of its label, right of it.
    for (const auto& [label, value] : std::vector<std::pair<std::string, std::string>>{
             {"NOMBRE", "Jos\xE9 N\xFA\xF1" "ez"}, {"CIUDAD", "Cusco"}}) {
        const faketext::CanvasOp* l = printer.FindText(label);
        const faketext::CanvasOp* v = printer.FindText(value);
        ASSERT_TRUE(l && v) << label;
        EXPECT_GT(v->x, l->x) << label;
        // 40 pixels are 4 mm here, which leaves room for a small vertical offset between label and
        // value.
        EXPECT_NEAR(v->y, l->y, 40) << label;
    }
    ExpectBookUnchanged();
    // The page on show keeps what was typed.
    EXPECT_EQ(EditOf("ciudad")->text(), "Cusco");
}

TEST_F(PrintFields, TheTypedValuesReachAPdfFile)
{
    for (const char* tool : {"pdftotext"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is not installed (poppler-utils): the PDF check is skipped";
    Type();
    const QString pdf = tometest::newScratchSubdir("printfields") + "/campos.pdf";
    {
        // The inner block destroys the device and then the printer it draws on before pdftotext
        // opens the file.
        std::unique_ptr<QPrinter> printer = MakePdfPrinter(pdf.toStdString(), 600);
        TQPrinterDevice device(*printer);
        TPrintSetup setup{1000, 1000, 1000, 1000, &device};
        PrintShownPage(*view.GetMainTextBox(), setup);
    }
    QProcess p;
    // With -layout, words printed side by side stay on one line of text, which the line
    // comparisons below rely on; "-" sends the text to standard output.
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished(60000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    const QStringList lines = text.split('\n');
    // Index of the first line containing the text, or -1 when no line does.
    auto lineOf = [&](const QString& s) {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].contains(s))
                return i;
        return -1;
    };
    EXPECT_GE(lineOf(QString::fromUtf8("José Núñez")), 0) << text.toStdString();
    EXPECT_EQ(lineOf(QString::fromUtf8("José Núñez")), lineOf("NOMBRE"));
    EXPECT_EQ(lineOf("Cusco"), lineOf("CIUDAD"));
    EXPECT_EQ(lineOf("A-17"), lineOf("REF"));
    EXPECT_LT(lineOf("REF"), lineOf("NOMBRE"));
    EXPECT_EQ(lineOf("Lima"), -1);
    EXPECT_EQ(lineOf("hunter2"), -1);
    ExpectBookUnchanged();
}

} // namespace

} // namespace printFieldsTest
