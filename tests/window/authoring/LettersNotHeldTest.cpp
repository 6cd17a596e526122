// Letters that the book's code page cannot hold, coming in where a user
// brings them: Ctrl+V of another program's text (the clipboard of the X
// display) and a page title typed in the page's dialog. Each becomes "?"
// in the book, and a box says how many; after Guardar and a new start the
// book holds what the box said.
#include "AuthoringWindow.h"
#include "BoxesAnswered.h"
#include "RealKeys.h"

#include "book/uNXHrecord.h"
#include "dialogs/u3propTestoF.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

namespace lettersNotHeldTest {

using namespace authwin;
using tometest::ModalAnswer;

std::string PageText(TNXHset& book, int index)
{
    TNXHoggetto* page = book.FindObject(0, index);
    if (!page)
        return "(no page)";
    std::string m = page->ReadDataBytes();
    return m.substr(0, m.find('\0'));
}

class LettersNotHeldTest : public AuthoringWindowTest {
protected:
    LettersNotHeldTest() : AuthoringWindowTest("letras") {}

    // A book of one page in the character set of `fontCharSet`.
    std::string WriteBook(const QString& file, const char* fontCharSet, const std::string& text)
    {
        TNXHset book;
        book.NewBook();
        book.GetPropertiesObject()->SetProperty("FCharSet", fontCharSet);
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >" + text + std::string(1, '\0')));
        page->Rec().Set(RecPage::Title, std::string("Inicio"));
        const std::string name = authtest::S(file);
        EXPECT_TRUE(SaveBook(book, name, 2, false));
        return name;
    }

    // Archivo > Guardar ebook/elibro, then the program ended and started again on
    // the saved book.
    void SaveAndStartAgain()
    {
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return !form->IsModified(); })) << "the book was not saved";
        form.reset();
        OpenWindowOn(file);
    }
};

TEST_F(LettersNotHeldTest, APasteTellsHowManyLettersBecameQuestionMarks)
{
    if (!tometest::HaveRealKeys())
        GTEST_SKIP() << "xdotool is not installed";
    OpenWindowOn(WriteBook(env.dir + "/latino.nxh", "0", "hola "));
    ASSERT_EQ(BookCodePage(&form->mainNXHset()), 1252);
    ASSERT_NE(Box(), nullptr);

    // Another program's text: Chinese, Japanese, Hebrew, Arabic and a
    // Latin word; fifteen letters that code page 1252 has not.
    QApplication::clipboard()->setText(QString::fromUtf8("PEGADO: 中文字 日本語 שלום مرحبا café"));
    ASSERT_TRUE(tometest::waitUntil([] { return QApplication::clipboard()->text().startsWith("PEGADO"); }));

    tometest::TBoxesAnswered boxes;
    Box()->setFocus();
    ASSERT_TRUE(tometest::waitUntil([&] { return Box()->hasFocus(); }));
    ASSERT_TRUE(tometest::PressKeys({"ctrl+End"}));
    ASSERT_TRUE(tometest::PressKeys({"ctrl+v"}));
    const std::string pasted = "hola PEGADO: ??? ??? ???? ????? caf\xE9";
    ASSERT_TRUE(tometest::waitUntil([&] { return authtest::Texts(Box()).find("PEGADO") != std::string::npos; }))
        << "nothing was pasted: " << authtest::Texts(Box());
    EXPECT_EQ(authtest::Texts(Box()), pasted + "|");
    ASSERT_TRUE(tometest::waitUntil([&] { return !boxes.texts.empty(); }, 10000)) << "the paste said nothing";
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"15 caracteres de lo pegado no existen en el juego de caracteres "
                                                    "del hipertexto y se reemplazaron por \"?\"."});

    // A paste of letters the book holds says nothing.
    QApplication::clipboard()->setText(QString::fromUtf8(" año"));
    ASSERT_TRUE(tometest::waitUntil([] { return QApplication::clipboard()->text() == QString::fromUtf8(" año"); }));
    ASSERT_TRUE(tometest::PressKeys({"ctrl+End"}));
    ASSERT_TRUE(tometest::PressKeys({"ctrl+v"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return authtest::Texts(Box()).find("a\xF1o") != std::string::npos; }));
    EXPECT_EQ(authtest::Texts(Box()), pasted + " a\xF1o|");
    QTest::qWait(300);
    EXPECT_EQ(boxes.texts.size(), 1u) << boxes.texts.back();

    SaveAndStartAgain();
    EXPECT_EQ(PageText(form->mainNXHset(), 0), "<Z S0 >" + pasted + " a\xF1o");
}

// Hipertexto > Propiedades de la página in a Hebrew book (code page
// 1255): a title typed with Hebrew and Chinese letters keeps the Hebrew
// ones; the two Chinese ones become "?" and the Ok says so, once for the
// dialog.
TEST_F(LettersNotHeldTest, ADialogsOkTellsHowManyTypedLettersBecameQuestionMarks)
{
    OpenWindowOn(WriteBook(env.dir + "/hebreo.nxh", "177", "\xF9\xEC\xE5\xED"));
    ASSERT_EQ(BookCodePage(&form->mainNXHset()), 1255);

    tometest::TBoxesAnswered boxes;
    QString shown;
    ModalAnswer properties(tometest::modalOf<TFpropTesto>(), [&](QWidget* w) {
        auto* d = static_cast<TFpropTesto*>(w);
        d->EditTit->setFocus();
        d->EditTit->selectAll();
        tometest::typeText(d->EditTit, QString::fromUtf8("שלום 中文"));
        shown = d->EditTit->text();
        QTest::mouseClick(d->BOk, Qt::LeftButton);
    });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Hipertexto", QString::fromUtf8("Propiedades de la página")}));
    ASSERT_TRUE(tometest::waitUntil([&] { return properties.answered(); })) << "the page dialog never came";
    EXPECT_EQ(shown.toStdString(), "שלום 中文") << "the field did not show what was typed";
    ASSERT_TRUE(tometest::waitUntil([&] { return !boxes.texts.empty(); }, 10000)) << "the Ok said nothing";
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"2 caracteres de lo escrito no existen en el juego de caracteres "
                                                    "del hipertexto y se reemplazaron por \"?\"."});

    SaveAndStartAgain();
    TNXHoggetto* page = form->mainNXHset().FindObject(0, 0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Rec().Get(RecPage::Title), "\xF9\xEC\xE5\xED ??");
    QTest::qWait(300);
    EXPECT_EQ(boxes.texts.size(), 1u) << "told again: " << boxes.texts.back();
}

} // namespace lettersNotHeldTest
