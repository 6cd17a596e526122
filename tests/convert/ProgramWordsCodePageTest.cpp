// The words that the programs themselves write into a book (the chapter the
// page-order tab adds, the title of a new page, the continuation links and
// the contents entries of an RTF import cut into pages, the names of the
// book's own styles) are book text: stored in the book's code page like the
// user's, they come back through a save and a new load and read as the
// program wrote them. Expected bytes are written out by hand.
#include "book/uNXHfile.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHorderedTree.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "convert/uFprint.h"
#include "convert/uNXHtortf.h"
#include "convert/uRegisterPrint.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uRegisterPageView.h"
#include "platform/CodePage.h"
#include "TestEnv.h"

#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace programWordsCodePageTest {

const std::string kZero(1, '\0');

class TMetrics16 : public TFontMetricsSource {
public:
    TTextMetrics GetTextMetrics(const std::string&) override
    {
        TTextMetrics m;
        m.tmHeight = 16;
        m.tmPitchAndFamily = 0x21;
        return m;
    }
};

class TQuietMessages : public TBookMessages {
public:
    void ShowInfo(const std::string&) override {}
    void ShowWarning(const std::string&) override {}
    void ShowError(const std::string&) override {}
    int AskYesNo(const std::string&) override { return idYes; }
    int AskYesNoAll(const std::string&) override { return idYes; }
};

// What one book of a code page holds of the program's words: the stored
// bytes and the text shown, by name.
struct TWords {
    std::map<std::string, std::string> stored, shown;
};

class ProgramWordsCodePage : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterPageViewServices();
        RegisterPrintServices();
        BookServices::SetMessages(&messages);
        BookServices::SetFontMetrics(&metrics);
        folder = tometest::newScratchSubdir("programwords").toStdString() + "/";
    }
    void TearDown() override
    {
        BookServices::SetMessages(nullptr);
        BookServices::SetFontMetrics(nullptr);
    }

    // Ends the caption editing that a new chapter starts, as Enter does.
    static void EndCaptionEdit(TNXHorderedTree* tree)
    {
        QCoreApplication::processEvents();
        if (auto* edit = tree->viewport()->findChild<QLineEdit*>())
            QTest::keyClick(edit, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    // Writes the words into a book of the character set through the
    // program's own paths, saves it, and reads them back from a new load.
    TWords WriteSaveAndRead(uint8_t charSet)
    {
        TWords out;
        const std::string file = folder + "libro" + std::to_string(charSet) + ".nxh";
        {
            TNXHset book;
            book.NewBook();
            book.SetFontCharSet(charSet);
            TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml); // titled by the program
            page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >x" + kZero));

            // The page-order tab: "Agregar capítulo" on the root, then
            // "Agregar capítulo después" on the root, and Ok.
            TInsiemeCornici editor;
            editor.SetLinkedNXHset(&book);
            editor.SetMainPageNumber(page->Index());
            {
                TFprint dialog(nullptr, &editor);
                dialog.SetMode(1);
                dialog.show();
                QCoreApplication::processEvents();
                TNXHorderedTree* tree = dialog.NXHorderedTree1;
                QTreeWidgetItem* root = tree->topLevelItem(0);
                if (!root)
                    return out;
                tree->setCurrentItem(root);
                dialog.BaddCapitoloClick();
                EndCaptionEdit(tree);
                tree->setCurrentItem(root);
                dialog.Aggiungicapitoloincoda1Click();
                EndCaptionEdit(tree);
                dialog.BokeyClick();
            }
            editor.ClearView();

            // An RTF document cut into pages at its headings, with a
            // contents page; its text is plain ASCII, so that the book
            // keeps its code page.
            TNXHtortf rtf;
            rtf.SetLinkedNXHset(&book);
            rtf.SplitByTitles = true;
            rtf.TitleLevel = 1;
            const std::string document =
                "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
                "{\\stylesheet{\\s0 Normal;}{\\s1\\fs32\\b heading 1;}}\n"
                "\\pard\\s1 Uno\\par\\pard texto\\par\\pard\\s1 Dos\\par\\pard fin\\par}";
            const std::string rtfFile = folder + "cortes" + std::to_string(charSet) + ".rtf";
            tometest::writeFile(QString::fromStdString(rtfFile), QByteArray::fromStdString(document));
            rtf.ImportFiles({rtfFile}, true);
            if (!SaveBook(book, file, 2, false))
                return out;
        }

        TNXHset book;
        if (!LoadBook(book, file))
            return out;
        const int codePage = BookCodePage(&book);
        auto keep = [&](const std::string& name, const std::string& bytes, const std::string& shown) {
            out.stored[name] = bytes;
            out.shown[name] = shown;
        };
        // The chapters, as the tree of a new start reads and shows them.
        TNXHorderedTree tree;
        tree.SetLinkedNXHset(&book);
        tree.Reload();
        int chapters = 0;
        for (QTreeWidgetItemIterator it(&tree); *it; ++it)
            if (TNXHorderedTree::KindOf(*it) == TNXHnodeKind::Chapter)
                keep("chapter " + std::to_string(++chapters), tree.Caption(*it), (*it)->text(0).toStdString());
        TNXHoggetto* page = book.FindObject(0, 0);
        if (page) {
            const std::string title = page->GetName();
            const std::string stem = title.substr(0, title.find_last_of(' ') + 1);
            keep("page title", stem, platform::CodePageToUtf8(stem, codePage));
        }
        keep("default style", book.DefaultStyle()->GetName(), StyleNameToUtf8(&book, book.DefaultStyle()->GetName()));
        // The words the RTF import put around the pieces: the link back to
        // the previous piece, the one on to the next, a contents entry.
        for (int i = 1; i < book.ObjectCount(0); ++i) {
            TNXHoggetto* piece = book.FindObject(0, i);
            if (!piece || piece->IsFree())
                continue;
            const std::string m = piece->ReadDataBytes();
            auto between = [&](const std::string& from, const std::string& to, const std::string& name) {
                const size_t at = m.find(from);
                if (at == std::string::npos)
                    return;
                const size_t end = m.find(to, at + from.size());
                if (end == std::string::npos)
                    return;
                const std::string bytes = m.substr(at, end - at);
                keep(name, bytes, platform::CodePageToUtf8(bytes, codePage));
            };
            between("(...", "<%>", "continued from");
            between("(contin", "<%>", "continued on");
            between(">P", " ", "contents entry");
        }
        return out;
    }

    TQuietMessages messages;
    TMetrics16 metrics;
    std::string folder;
};

TEST_F(ProgramWordsCodePage, TheProgramsWordsAreStoredInTheBooksCodePageAndReadBackAsWritten)
{
    struct Case {
        const char* name;
        std::string latinStored, latinShown;       // a book of code page 1252
        std::string cyrillicStored, cyrillicShown; // 1251, which has no accented Latin letters
    };
    const Case cases[] = {
        {"chapter 1", "Cap\xEDtulo nuevo", "Cap\xC3\xADtulo nuevo", "Capitulo nuevo", "Capitulo nuevo"},
        {"chapter 2", "Cap\xEDtulo nuevo", "Cap\xC3\xADtulo nuevo", "Capitulo nuevo", "Capitulo nuevo"},
        {"page title", "Sin T\xEDtulo ", "Sin T\xC3\xADtulo ", "Sin Titulo ", "Sin Titulo "},
        {"continued from", "(...contin\xFA" "a)", "(...contin\xC3\xBA" "a)", "(...continua)", "(...continua)"},
        {"continued on", "(contin\xFA" "a...)", "(contin\xC3\xBA" "a...)", "(continua...)", "(continua...)"},
        {"contents entry", ">P\xE1gina", ">P\xC3\xA1gina", ">Pagina", ">Pagina"},
        // The book's own styles keep the name the program always gave them.
        {"default style", "[ning\xFAn estilo]", "[ning\xC3\xBAn estilo]", "[ning\xFAn estilo]",
         "[ning\xC3\xBAn estilo]"},
    };
    const TWords latin = WriteSaveAndRead(0);
    const TWords cyrillic = WriteSaveAndRead(204);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(latin.stored.count(c.name)) << "not found in the Latin book";
        ASSERT_TRUE(cyrillic.stored.count(c.name)) << "not found in the Cyrillic book";
        EXPECT_EQ(latin.stored.at(c.name), c.latinStored);
        EXPECT_EQ(latin.shown.at(c.name), c.latinShown);
        EXPECT_EQ(cyrillic.stored.at(c.name), c.cyrillicStored);
        EXPECT_EQ(cyrillic.shown.at(c.name), c.cyrillicShown);
    }
}

} // namespace programWordsCodePageTest
