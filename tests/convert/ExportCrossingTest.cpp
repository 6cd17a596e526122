// Every export format of one book that holds the hard cases together: a
// page with a password, saved and opened again without being shown; a page
// split into frames; a floating frame; a table in a table's cell; a form in
// a cell; a header page. Each output is read back by its own tool (xmllint,
// tidy, unrtf, chmcmd, epubcheck) when it is installed, its text is the
// pages' text (never the cipher bytes of the protected page), and every
// local link and anchor of it names a file that was written and an anchor
// that file holds.
#include "BookPieces.h"
#include "ExportFixture.h"

#include "book/uNXHfile.h"
#include "book/uNXHrecord.h"
#include "book/uPagePasswords.h"
#include "convert/uExportRun.h"
#include "platform/MessageBox.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

namespace exportCrossingTest {

using namespace exportfixture;
using htmlfixtures::NewPage;
using htmlfixtures::Ref;

const char kSecretText[] = "Texto guardado con clave";
const char kCoverText[] = "Portada con objetos";
const char kMenuText[] = "Lista del lateral";
const char kSplitText[] = "Pagina dividida en marcos";
const char kHeaderText[] = "Cabecera de todas";

TNXHoggetto* NewTable(TNXHset& book, int rows, int columns)
{
    TNXHoggetto* table = book.NewObject(TOggettiHel::tabellaHtml);
    TObjectRecord& r = table->Rec();
    r.Set(RecTable::Rows, static_cast<uint8_t>(rows));
    r.Set(RecTable::Columns, static_cast<uint8_t>(columns));
    r.Set(RecTable::Border, 1);
    r.Set(RecTable::CellPadding, 2);
    r.Set(RecTable::WidthInPercent, 1);
    r.Set(RecTable::WidthPercent, 90);
    r.Set(RecTable::Background, -1);
    for (int c = 0; c < columns; ++c) {
        r.SetByteAt(RecTable::ColumnKinds.offset + c, 0);
        r.SetInt16At(RecTable::ColumnSizes + 2 * c, static_cast<int16_t>(100 / columns));
    }
    return table;
}

TNXHoggetto* NewField(TNXHset& book, uint8_t subtype, const std::string& name, const std::string& value)
{
    TNXHoggetto* f = book.NewObject(TOggettiHel::inputStat);
    TObjectRecord& r = f->Rec();
    r.Set(RecFormField::Subtype, subtype);
    r.Set(RecFormField::Name, name);
    r.Set(RecFormField::Value, value);
    r.Set(RecFormField::Width, 20);
    r.Set(RecFormField::ShowValue, 1);
    return f;
}

// The book, saved with its password and opened again: the protected page
// is held enciphered, as after opening it in the editor without showing it.
class CrossingBook {
public:
    explicit CrossingBook(const std::string& file)
    {
        TNXHset made;
        Make(made, file);
        EXPECT_TRUE(SaveBook(made, file, 2, false));
        EXPECT_TRUE(LoadBook(book, file));
    }
    TNXHtesto* Page(int index) { return dynamic_cast<TNXHtesto*>(book.FindObject(0, index)); }

    TNXHset book;
    int cover = 0, secret = 0, menu = 0, split = 0, header = 0;

private:
    void Make(TNXHset& b, const std::string& file)
    {
        b.NewBook();
        b.Header().Set(BookHdr::CoverAsIndex, 0);
        b.SetFileNameField(file);
        b.SetExpPrefix("cx");
        b.SetCharSet("windows-1252");
        TNXHtesto* coverPage = NewPage(b, "Portada", "");
        TNXHtesto* secretPage = NewPage(b, "Secreta", "");
        TNXHtesto* menuPage = NewPage(b, "Men\xFA", "");
        TNXHtesto* splitPage = NewPage(b, "Dividida", "");
        TNXHtesto* headerPage = NewPage(b, "Cabecera", std::string("<Z S0 >") + kHeaderText);
        cover = coverPage->Index();
        secret = secretPage->Index();
        menu = menuPage->Index();
        split = splitPage->Index();
        header = headerPage->Index();
        b.Header().Set(BookHdr::CoverPage, cover);
        b.Header().Set(BookHdr::HeaderPage, header);
        for (TNXHtesto* p : {coverPage, secretPage, menuPage, splitPage})
            p->Rec().Set(RecPage::HeaderPage, -1);

        // The menu holds anchor 1; a command link jumps to it.
        TNXHoggetto* anchor = b.NewObject(TOggettiHel::shortObj);
        anchor->SetSubtype(14);
        anchor->Rec().Set(RecMarker::Reference, 1);
        htmlfixtures::SetText(menuPage, std::string("<Z S0 >") + kMenuText + "<Z S0 >" + Ref(anchor) + "Ancla aqu\xED");
        TNXHoggetto* toAnchor = b.NewObject(TOggettiHel::speclink);
        toAnchor->SetSubtype(RecCommand::GoToPage);
        toAnchor->Rec().Set(RecCommand::Anchor, 1);
        toAnchor->Rec().Set(RecCommand::Target, menuPage->GetId());
        toAnchor->Rec().Set(RecCommand::WindowMode, 5);

        // The protected page links to the menu and to the split page.
        htmlfixtures::SetText(secretPage, std::string("<Z S0 >") + kSecretText + "<Z S0 >" + Ref(menuPage) +
                                              "al men\xFA<%> y " + Ref(splitPage) + "a la dividida<%>");
        secretPage->Rec().Set(RecPage::PasswordSlot, 131);
        SetPagePassword(3, b, "clave");

        // The split page: the menu on the left, itself on the right.
        htmlfixtures::SetText(splitPage, std::string("<Z S0 >") + kSplitText);
        TNonVisCornice root;
        root.Record() = tometest::FrameRecord("Pag", 1, 0, 100, -1);
        root.AddChild().Record() = tometest::FrameRecord("izquierda", 0, 0, 30, menu);
        root.AddChild().Record() = tometest::FrameRecord("derecha", 0, 0, 70, split);
        TMemoryStream records;
        EXPECT_TRUE(root.WriteFrameTree(records));
        TNXHoggetto* map = b.NewObject(TOggettiHel::mappaFrame);
        map->Rec().Set(RecFrameMap::FrameRecordSize, 58);
        map->SetMemoryData(std::make_unique<TMemoryStream>(records.Bytes()));
        splitPage->Rec().Set(RecPage::FrameMap, map->Index());

        // The cover: links, a floating frame showing the menu, a table
        // whose first cell holds a table and whose second a form.
        TNXHoggetto* frame = b.NewObject(TOggettiHel::inputStat);
        frame->SetSubtype(RecFormField::FloatingFrame);
        TObjectRecord& fr = frame->Rec();
        fr.Set(RecFormField::Name, std::string("lateral"));
        fr.Set(RecFloatingFrame::NestedFrames, static_cast<uint8_t>(0));
        fr.Set(RecFloatingFrame::Width, static_cast<int16_t>(300));
        fr.Set(RecFloatingFrame::Height, static_cast<int16_t>(90));
        fr.Set(RecFloatingFrame::HolderPage, coverPage->GetId());
        fr.Set(RecFloatingFrame::Page, menuPage->GetId());
        fr.Set(RecFloatingFrame::Image, -1);
        TNXHoggetto* outer = NewTable(b, 2, 2);
        TNXHoggetto* inner = NewTable(b, 1, 2);
        TNXHoggetto* start = b.NewObject(TOggettiHel::inizioForm);
        start->Rec().Set(RecFormStart::Subtype, 2);
        start->Rec().Set(RecFormStart::Action, std::string("http://127.0.0.1:8000/formulario"));
        TNXHoggetto* name = NewField(b, 1, "nombre", "Su nombre");
        TNXHoggetto* send = b.NewObject(TOggettiHel::bottoneCGI);
        send->Rec().Set(RecButton::Subtype, 1);
        send->Rec().Set(RecButton::Name, std::string("enviar"));
        send->Rec().Set(RecButton::Caption, std::string("Enviar"));
        send->Rec().Set(RecButton::Image, -1);
        send->Rec().Set(RecButton::Target, -1);
        htmlfixtures::SetText(coverPage,
                              std::string("<Z S0 >") + kCoverText + "<Z S0 >" + Ref(secretPage) + "a la secreta<%>, " +
                                  Ref(splitPage) + "a la dividida<%>, " + Ref(toAnchor) + "al ancla<%>." +
                                  "<Z S0 >" + Ref(frame) + "<Z S0 >" + Ref(outer) + "<Z S0 >" + Ref(inner) +
                                  "<Z S0 >dentro uno<T><Z S0 >dentro dos<T><T><Z S0 >" + Ref(start) + Ref(name) + " " +
                                  Ref(send) + "<T><Z S0 >celda tres<T><Z S0 >celda cuatro<T><Z S0 >fin");
        b.GetChapterTreeObject()->SetMemoryData(std::make_unique<TMemoryStream>(
            "a1," + std::to_string(coverPage->GetId()) + ",Portada\r\na1," + std::to_string(secretPage->GetId()) +
            ",Secreta\r\na1," + std::to_string(menuPage->GetId()) + ",Menu\r\na1," +
            std::to_string(splitPage->GetId()) + ",Dividida\r\n"));
    }
};

// How a format is run and read back.
struct Format {
    const char* name;
    int code;          // the export dialog's format code
    const char* main;  // the dialog's main file name
};

const Format kFormats[] = {
    {"sitio HTML", 0, ""},
    {"RTF en un archivo", 2, "Libro.rtf"},
    {"RTF por p\xE1gina", 3, ""},
    {"texto", 5, "Libro.txt"},
    {"HTML Help", 1, "Ayuda.chm"},
    {"OPF", 9, "Libro.opf"},
};

QString Latin1(const std::string& s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

class ExportCrossing : public ::testing::TestWithParam<Format> {
protected:
    void SetUp() override
    {
        RegisterPagePasswords();
        folder = tometest::newScratchSubdir("cruce");
        bookFolder = tometest::newScratchSubdir("cruce-libro");
        fixture = std::make_unique<CrossingBook>((bookFolder + "/cruce.nxh").toStdString());
        host = std::make_unique<ExportTestHost>(fixture->book);
        for (int i = 0; i < fixture->book.ObjectCount(0); ++i)
            choice.Entries.push_back({fixture->book.FindObject(0, i)->GetId(), true});
        choice.RunHcp = false;
        choice.Eprinc = GetParam().main;
        choice.EbookSettings.Strict = true;
        choice.EbookSettings.NoScripts = true;
        choice.EbookSettings.UseToc = true;
        choice.EbookSettings.TocToNcx = true;
    }
    std::string Folder() const { return folder.toStdString() + "/"; }
    void Export()
    {
        TExportRun run(*host, choice, nullptr);
        ASSERT_TRUE(run.Run(GetParam().code, Folder()));
    }
    QStringList Written(const QStringList& patterns) const
    {
        return QDir(folder).entryList(patterns, QDir::Files, QDir::Name);
    }
    // The text of every file written with these patterns, run together.
    std::string AllText(const QStringList& patterns) const
    {
        std::string all;
        for (const QString& f : Written(patterns))
            all += tometest::readFile(folder + "/" + f).toStdString();
        return all;
    }

    ScopedUserFolders userFolders;
    platform::MessageBoxAnswerer boxes;
    QString folder, bookFolder;
    std::unique_ptr<CrossingBook> fixture;
    std::unique_ptr<ExportTestHost> host;
    TExportChoice choice;
};

// Every href and src of the HTML files of a folder that names a local file:
// the file is there, and an anchor after "#" is held by that file.
void CheckLocalLinks(const QString& folder, const QStringList& pages)
{
    static const QRegularExpression attr(QStringLiteral("(?:href|src)\\s*=\\s*\"([^\"]*)\""),
                                         QRegularExpression::CaseInsensitiveOption);
    for (const QString& page : pages) {
        const QString text = QString::fromLatin1(tometest::readFile(folder + "/" + page));
        for (auto it = attr.globalMatch(text); it.hasNext();) {
            const QString link = it.next().captured(1);
            if (link.isEmpty() || link.contains(':') || link.startsWith('/'))
                continue; // an address of the web, a script or a keyword folder
            const qsizetype hash = link.indexOf('#');
            QString file = hash < 0 ? link : link.left(hash);
            const QString anchor = hash < 0 ? QString() : link.mid(hash + 1);
            file = QUrl::fromPercentEncoding(file.toLatin1());
            if (file.isEmpty())
                file = page;
            EXPECT_TRUE(QFileInfo::exists(folder + "/" + file))
                << page.toStdString() << " names " << link.toStdString() << ", which was not written";
            if (anchor.isEmpty() || !QFileInfo::exists(folder + "/" + file))
                continue;
            const QString target = QString::fromLatin1(tometest::readFile(folder + "/" + file));
            EXPECT_TRUE(target.contains("name=\"" + anchor + "\"") || target.contains("id=\"" + anchor + "\""))
                << page.toStdString() << " names the anchor " << link.toStdString() << ", which "
                << file.toStdString() << " does not hold";
        }
    }
}

TEST_P(ExportCrossing, EveryFormatWritesThePagesTextAndItsLinksResolve)
{
    const Format& format = GetParam();
    Export();
    const std::string secret = kSecretText;

    if (format.code == 0 || format.code == 1 || format.code == 9) {
        const QStringList pages = Written({"*.htm", "*.html"});
        ASSERT_FALSE(pages.isEmpty());
        std::string all = AllText({"*.htm", "*.html"});
        if (format.code == 9) {
            // E-book pages are UTF-8.
            const QByteArray bytes = QByteArray::fromStdString(all);
            all = QString::fromUtf8(bytes).toLatin1().toStdString();
        }
        EXPECT_NE(all.find(secret), std::string::npos) << "the protected page's text is not in the export";
        for (const char* text : {kCoverText, kMenuText, kSplitText, kHeaderText})
            EXPECT_NE(all.find(text), std::string::npos) << text;
        CheckLocalLinks(folder, pages);
        if (format.code == 1) {
            // The project's files and the contents' pages were written.
            const QString hhp = QString::fromLatin1(tometest::readFile(folder + "/Ayuda.hhp"));
            const qsizetype files = hhp.indexOf("[FILES]");
            ASSERT_GE(files, 0) << hhp.toStdString();
            for (QString line : hhp.mid(files + 7).split('\n')) {
                line = line.trimmed();
                if (line.startsWith('['))
                    break;
                if (!line.isEmpty()) {
                    EXPECT_TRUE(QFileInfo::exists(folder + "/" + line)) << line.toStdString();
                }
            }
            const QString hhc = QString::fromLatin1(tometest::readFile(folder + "/Ayuda.hhc"));
            static const QRegularExpression local(QStringLiteral("name=\"Local\" value=\"([^\"]*)\""));
            for (auto it = local.globalMatch(hhc); it.hasNext();) {
                const QString name = it.next().captured(1);
                EXPECT_TRUE(QFileInfo::exists(folder + "/" + name)) << name.toStdString();
            }
            if (!HaveTool("chmcmd"))
                GTEST_SKIP() << "chmcmd is not installed: the help project was not compiled";
            QString output;
            RunTool("chmcmd", {"Ayuda.hhp"}, output, 120000, folder);
            EXPECT_TRUE(QFileInfo::exists(folder + "/Ayuda.chm")) << output.toStdString();
            EXPECT_FALSE(output.contains("rror")) << output.toStdString();
        }
        if (format.code == 9) {
            if (!HaveTool("xmllint"))
                GTEST_SKIP() << "xmllint is not installed: the e-book pages were not read back";
            QStringList checked = pages;
            checked << "Libro.opf";
            for (const QString& name : checked) {
                QString output;
                EXPECT_EQ(RunTool("xmllint", {"--noout", "--nonet", folder + "/" + name}, output), 0)
                    << name.toStdString() << "\n" << output.toStdString();
            }
            // Every page file of the folder is in the package's manifest.
            const QString opf = QString::fromUtf8(tometest::readFile(folder + "/Libro.opf"));
            for (const QString& name : pages)
                EXPECT_TRUE(opf.contains("href=\"" + name + "\"")) << name.toStdString() << " is not in the package";
            if (!HaveEpubcheck())
                GTEST_SKIP() << "epubcheck, java or zip is not installed: the e-book was not checked";
            const QString epub = bookFolder + "/cruce.epub";
            QString output;
            // epubcheck reads an EPUB 2 package: the same pages as OPF 2.0.
            TExportRun run(*host, choice, nullptr);
            run.ExportOebPackage(Folder(), 1);
            ASSERT_TRUE(ZipAsEpub(folder, "Libro.opf", epub, output)) << output.toStdString();
            RunEpubcheck(epub, output);
            // EPUB 2 has no forms: the form's elements are the only thing
            // it may find fault with.
            for (const QString& line : output.split('\n')) {
                if (!line.startsWith("ERROR") && !line.startsWith("FATAL"))
                    continue;
                const bool formElement =
                    line.contains("element \"form\" not allowed") || line.contains("element \"input\" not allowed");
                EXPECT_TRUE(formElement) << line.toStdString();
            }
        } else if (format.code == 0) {
            if (!HaveTool("tidy"))
                GTEST_SKIP() << "tidy is not installed: the site's pages were not read back";
            for (const QString& name : pages) {
                QString output;
                // 0 clean, 1 warnings: tidy read the page; 2 means errors.
                const int rc = RunTool("tidy", {"-q", "-e", "-utf8", folder + "/" + name}, output);
                EXPECT_TRUE(rc == 0 || rc == 1) << name.toStdString() << "\n" << output.toStdString();
            }
        }
        return;
    }

    if (format.code == 5) {
        const std::string text = AllText({"*.txt"});
        EXPECT_NE(text.find(secret), std::string::npos) << text;
        for (const char c : text)
            EXPECT_TRUE(static_cast<unsigned char>(c) >= 32 || c == '\r' || c == '\n' || c == '\t')
                << "a control byte " << int(static_cast<unsigned char>(c)) << " in the text";
        return;
    }

    // RTF: read back by unrtf, the protected page's text in it.
    const QStringList files = Written({"*.rtf"});
    ASSERT_FALSE(files.isEmpty());
    if (!HaveTool("unrtf"))
        GTEST_SKIP() << "unrtf is not installed: the RTF was not read back";
    std::string all;
    for (const QString& f : files) {
        QString output;
        EXPECT_EQ(RunTool("unrtf", {"--text", folder + "/" + f}, output), 0) << f.toStdString();
        all += output.toStdString();
    }
    EXPECT_NE(all.find("Texto guardado con clave"), std::string::npos) << all;
    EXPECT_NE(all.find("dentro uno"), std::string::npos) << all;
}

// Without the password the protected page is written without its text,
// never as its cipher bytes, and the export says which page it was.
TEST_P(ExportCrossing, APageWhosePasswordIsNotKnownIsWrittenEmptyAndReported)
{
    const Format& format = GetParam();
    TNXHtesto* secret = fixture->Page(fixture->secret);
    ASSERT_NE(secret, nullptr);
    const std::string cipher = secret->MemoryData()->Bytes();
    ASSERT_GE(cipher.size(), 16u);
    ASSERT_EQ(cipher.find(kSecretText), std::string::npos);
    ClearPagePassword(3, fixture->book);
    boxes.answerNext(platform::msgresult::Ok);
    Export();

    std::string all;
    for (const QString& f : Written({"*"}))
        all += tometest::readFile(folder + "/" + f).toStdString();
    EXPECT_EQ(all.find(kSecretText), std::string::npos);
    // No run of the enciphered bytes reaches any file (hex-coded in RTF).
    EXPECT_EQ(all.find(cipher.substr(0, 8)), std::string::npos);
    EXPECT_EQ(all.find(cipher.substr(cipher.size() / 2, 8)), std::string::npos);
    std::string hex;
    for (size_t i = 0; i < 6; ++i)
        hex += IntToHexLower(static_cast<unsigned char>(cipher[i]), 2);
    EXPECT_EQ(all.find(hex), std::string::npos);
    EXPECT_EQ(secret->MemoryData()->Bytes(), cipher) << "the stored page keeps its enciphered bytes";
    EXPECT_NE(all.find(kCoverText), std::string::npos) << "the other pages are exported";

    ASSERT_FALSE(boxes.shown().empty()) << format.name;
    EXPECT_NE(boxes.shown().back().text.find("Secreta"), std::string::npos) << boxes.shown().back().text;
}

INSTANTIATE_TEST_SUITE_P(Formats, ExportCrossing, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<Format>& info) {
                             return std::string("code") + std::to_string(info.param.code);
                         });

} // namespace exportCrossingTest
