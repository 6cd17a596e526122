// Formato > Font... opens the font dialog on the selected text's own font:
// a font the book names but this machine draws with another of the same
// metrics (Arial) shows that font, and bold and italic show as the style,
// also with the toolkit's Spanish words that the program loads. Aceptar
// without a change leaves the text as it was; a style chosen in the dialog
// goes onto the text, which keeps its font name through a save and a new
// start of the program.
#include "AuthoringWindow.h"

#include "textengine/uNXHTextAttributes.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLibraryInfo>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

namespace fontDialogStartTest {

using namespace authwin;
using tometest::ModalAnswer;

const std::string kZero(1, '\0');

// The toolkit's Spanish catalogue, as the program loads it at start, for
// the time of one test.
class SpanishToolkit {
public:
    SpanishToolkit()
    {
        m_loaded = m_translator.load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        if (m_loaded)
            QCoreApplication::installTranslator(&m_translator);
    }
    ~SpanishToolkit()
    {
        if (m_loaded)
            QCoreApplication::removeTranslator(&m_translator);
    }
    bool Loaded() const { return m_loaded; }

private:
    QTranslator m_translator;
    bool m_loaded = false;
};

// What the dialog showed when it opened.
struct Shown {
    std::string family;
    std::string style;
    int size = 0;
};

std::string Describe(const Shown& s) { return s.family + " / " + s.style + " / " + std::to_string(s.size); }

class FontDialogStartTest : public AuthoringWindowTest {
protected:
    FontDialogStartTest() : AuthoringWindowTest("fontdialog") {}

    // One page: bold Arial 12, then bold italic DejaVu Serif 14.
    std::string WriteBook()
    {
        TNXHset book;
        book.NewBook();
        book.Header().Set(BookHdr::Title, std::string("Fuentes"));
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->SetMemoryData(std::make_unique<TMemoryStream>(
            "<Z S0 F\"Arial\" s12 y1 >negrita en Arial"
            "<Z S0 F\"DejaVu Serif\" s14 y3 >negrita cursiva en DejaVu" +
            kZero));
        const std::string name = authtest::S(env.dir + "/fuentes.nxh");
        EXPECT_TRUE(SaveBook(book, name, 2, false));
        return name;
    }

    // Selects the paragraph's text from the keyboard: a click into it,
    // Home, then Shift+End.
    void SelectParagraph(int paragraph)
    {
        TNXHbox* box = Box();
        ASSERT_NE(box, nullptr);
        const TNXHtextPos p = box->Navigator().Resolve(TNXHcharPos{paragraph, 3});
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(p.x + 1, p.y + 4));
        ASSERT_TRUE(tometest::waitUntil([&] { return box->GetSelStart().paragraph == paragraph; }))
            << "the click did not reach paragraph " << paragraph;
        QTest::keyClick(box, Qt::Key_Home);
        QTest::keyClick(box, Qt::Key_End, Qt::ShiftModifier);
        const int length = static_cast<int>(box->Model().Paragraph(paragraph).text.size());
        ASSERT_TRUE(tometest::waitUntil([&] {
            return box->GetSelStart().paragraph == paragraph && box->GetSelStart().character == 0 &&
                   box->GetSelEnd().paragraph == paragraph && box->GetSelEnd().character >= length - 1;
        })) << "the paragraph's text was not selected";
    }

    // Formato > Font...; the dialog's opening state is recorded, `change`
    // acts in it, and Aceptar closes it.
    Shown RunFontDialog(const std::function<void(QFontDialog*)>& change = {})
    {
        Shown shown;
        ModalAnswer answer(tometest::modalOf<QFontDialog>(), [&](QWidget* w) {
            auto* dialog = static_cast<QFontDialog*>(w);
            const QFont f = dialog->currentFont();
            shown = {authtest::S(f.family()), authtest::S(f.styleName()), f.pointSize()};
            if (change)
                change(dialog);
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            QPushButton* ok = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
            if (ok)
                QTest::mouseClick(ok, Qt::LeftButton);
            else
                dialog->reject();
        });
        EXPECT_TRUE(tometest::clickMenu(form.get(), {"Formato", "Font"}));
        EXPECT_TRUE(tometest::waitUntil([&] { return answer.answered() && !QApplication::activeModalWidget(); }))
            << "the font dialog did not open and close";
        QCoreApplication::processEvents();
        return shown;
    }

    // The format of the selected text: "name size style-bits".
    std::string Format()
    {
        TNXHTextAttributes* text = Box() ? Box()->GetTextAttributes() : nullptr;
        if (!text)
            return "(no text)";
        return text->GetFontName() + " " + std::to_string(text->GetSize()) + " " +
               std::to_string(text->GetStyle() & 15);
    }
};

// Clicks the row of the dialog's style list that reads `style`.
void ChooseStyle(QFontDialog* dialog, const QString& style)
{
    for (QListView* list : dialog->findChildren<QListView*>()) {
        QAbstractItemModel* model = list->model();
        for (int row = 0; model && row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (model->data(index).toString() != style || !list->isVisible())
                continue;
            list->scrollTo(index);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
            return;
        }
    }
    ADD_FAILURE() << "the dialog lists no style " << authtest::S(style);
}

TEST_F(FontDialogStartTest, TheDialogStartsFromTheTextAndKeepsItsFontThroughSaveAndRestart)
{
    for (const char* family : {"Liberation Sans", "DejaVu Serif"})
        ASSERT_TRUE(QFontDatabase::families().contains(QString::fromLatin1(family)))
            << "the test needs the font " << family << " (fonts-liberation2, fonts-dejavu-core)";
    SpanishToolkit spanish;
    if (!spanish.Loaded())
        std::cerr << "the toolkit's Spanish catalogue is not installed: the dialog shows its English words\n";
    const std::string file = WriteBook();
    OpenWindowOn(file);

    // Opened and accepted without a change: each text shows as it is and
    // stays as it was.
    const struct {
        int paragraph;
        const char* shown;
        const char* format;
    } cases[] = {
        {0, "Liberation Sans / Bold / 12", "Arial 12 1"},
        {1, "DejaVu Serif / Bold Italic / 14", "DejaVu Serif 14 3"},
    };
    for (const auto& c : cases) {
        SelectParagraph(c.paragraph);
        ASSERT_EQ(Format(), c.format);
        EXPECT_EQ(Describe(RunFontDialog()), c.shown) << "paragraph " << c.paragraph;
        EXPECT_EQ(Format(), c.format) << "Aceptar without a change changed paragraph " << c.paragraph;
    }

    // Bold italic chosen for the Arial text: the style changes, the font
    // name and the size stay.
    SelectParagraph(0);
    RunFontDialog([](QFontDialog* dialog) { ChooseStyle(dialog, QStringLiteral("Bold Italic")); });
    EXPECT_EQ(Format(), "Arial 12 3");

    // Archivo > Guardar, then the program starts again on the saved book.
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return !form->IsModified(); })) << "the book was not saved";
    form.reset();
    OpenWindowOn(file);
    SelectParagraph(0);
    EXPECT_EQ(Format(), "Arial 12 3");
    EXPECT_EQ(Describe(RunFontDialog()), "Liberation Sans / Bold Italic / 12");
    EXPECT_EQ(Format(), "Arial 12 3");
    SelectParagraph(1);
    EXPECT_EQ(Format(), "DejaVu Serif 14 3");
}

} // namespace fontDialogStartTest
