// The e-book package export: a book whose title holds accents and "&"
// exported as the dialog's code 9 runs it, its pages and package read by
// xmllint, the same export as OPF 2.0 zipped into an EPUB read by
// epubcheck, the book's character set left as it was, and the compiler
// started with its argument list (a script that records what it gets).
// Then the export dialog's two e-book tabs, driven offscreen: what the
// author edits there reaches the book after the export and survives a save
// and a reopen; the Mobi box, the compiler download and the closing
// question.
#include "ExportFixture.h"

#include "book/uNXHfile.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "convert/u3expF.h"
#include "convert/uExportRun.h"
#include "convert/uOebData.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/u3Utils_text.h"
#include "foundation/uDialogFactories.h"
#include "platform/MessageBox.h"
#include "TestEnv.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringDecoder>
#include <QTabWidget>
#include <QTest>
#include <QVariantMap>
#include <QThread>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace ebookExportTest {

using namespace exportfixture;

namespace {

// The bytes F1 and ED are "ñ" and "í" in the single-byte Western sets (Latin-1, windows-1252). The
// package must hold them as the UTF-8 pairs C3 B1 and C3 AD, and the "&" must come out as a
// character reference, so this one title exercises both conversions.
const char kEbookTitle[] = "Cuentos & leyendas de Pe\xF1\xEDscola";

// The export book with a title, an author and a chapter tree.
void MakeEbookBook(ExportBook& b)
{
    b.book.Header().Set(BookHdr::Title, kEbookTitle);
    b.book.Header().Set(BookHdr::Author, "Bel\xE9n & Ana");
    const auto id = [](const TNXHoggetto* page) { return std::to_string(page->GetId()); };
    // Each line joins a code, a page id and a caption with commas and ends in CR LF. The ids are
    // taken from the pages as the fixture made them, so the tree stays valid if the fixture's
    // numbering changes. "\xFA" is the single-byte "ú".
    b.book.GetChapterTreeObject()->SetMemoryData(std::make_unique<TMemoryStream>(
        "a1," + id(b.cover) + ",Portada\r\na1," + id(b.menu) + ",Men\xFA\r\na2," + id(b.text) + ",Texto\r\na2," +
        id(b.notes) + ",Notas\r\na1," + id(b.photo) + ",Foto\r\n"));
}

// Tells whether the bytes decode as UTF-8 without a malformed sequence. Plain ASCII and an empty
// array pass too, so callers pair it with checks on the content.
bool IsUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    // Qt's decoder does its work when the result is turned into a QString. The variable must
    // therefore stay a QString, though its text is not used: with "auto" nothing would be decoded
    // before hasError() is read.
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

// Gives bare file names sorted by name, without the folder, and does not look into subfolders.
// Callers put the folder in front again before they open a file.
QStringList FilesOf(const QString& folder, const QStringList& patterns)
{
    return QDir(folder).entryList(patterns, QDir::Files, QDir::Name);
}

// Waits for a file a started program writes, up to ten seconds.
bool WaitForFile(const QString& path)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        // A missing file and one that exists but is still empty both give size 0, so the loop goes
        // on in both cases. A shell creates the target of ">" before it writes the first byte. A
        // new QFileInfo per turn avoids a cached size.
        if (QFileInfo(path).size() > 0) {
            QThread::msleep(100); // let it finish writing
            return true;
        }
        QThread::msleep(50);
    }
    return false;
}

// Runs the export without the dialog: SetUp fills "choice" as the dialog would, a test alters it,
// and Run() exports with what it holds at that moment. The host works on b.book, so "b" is
// declared before it and outlives it.
class EbookExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeEbookBook(b);
        folder = tometest::newScratchSubdir("ebook-export");
        host = std::make_unique<ExportTestHost>(b.book);
        // This name is UTF-8 while the book's own texts, such as the title, are single-byte. The
        // two must not be mixed up when either is edited.
        choice.Eprinc = "Cuentos & m\xC3\xA1s.opf"; // as the dialog holds it: UTF-8
        for (TNXHtesto* page : {b.cover, b.menu, b.text, b.notes, b.photo})
            choice.Entries.push_back({page->GetId(), true});
        choice.Ebook.Identifier = "urn:isbn:9788400000000";
        choice.Ebook.Language = "es";
        // The literal is split after "\xED" because a hex escape takes in all hex digits that
        // follow: "\xEDa" would be read as one value too large for a char.
        choice.Ebook.Metadata["publisher"] = "Ediciones A\xF1o & C\xED" "a";
        // The guide refers to a page by its Index(), whereas Entries above refers to it by
        // GetId().
        choice.Ebook.Guide["text"] = b.text->Index();
        choice.Cover = b.image;
    }
    std::string Folder() const { return folder.toStdString() + "/"; }
    // Version 0 goes through the format code 9, as the dialog does; another value goes straight to
    // the package export with that version. It returns void because ASSERT_TRUE needs that. A
    // failed assertion here ends this function but not the test that called it, so tests check the
    // files themselves afterwards.
    void Run(int version = 0)
    {
        TExportRun run(*host, choice, nullptr);
        if (version == 0)
            ASSERT_TRUE(run.Run(9, Folder()));
        else
            run.ExportOebPackage(Folder(), version);
    }

    ScopedUserFolders userFolders;
    ExportBook b;
    QString folder;
    std::unique_ptr<ExportTestHost> host;
    TExportChoice choice;
};

} // namespace

// Exports the same book twice, once with no character set and once with windows-1252, since the
// files must be UTF-8 in both cases and the book's setting must come back unchanged.
TEST_F(EbookExport, PagesAndPackageAreUtf8AndPassXmllintAndTheBookKeepsItsCharacterSet)
{
    for (const std::string charSet : {"", "windows-1252"}) {
        SCOPED_TRACE("character set \"" + charSet + "\"");
        // A folder per character set keeps the files of the first pass from satisfying the checks
        // of the second.
        folder = tometest::newScratchSubdir(QString::fromStdString("ebook-export-" + charSet));
        b.book.SetCharSet(charSet);
        Run();
        EXPECT_EQ(b.book.GetCharSet(), charSet) << "the export leaves the book's character set alone";
        // The export works through the host's own HTML converter, whose settings outlive the run.
        // A document type or a script filter left behind would alter the next site export made
        // with it.
        EXPECT_TRUE(host->html.DocType.empty()) << "the site export's document type comes back";
        EXPECT_FALSE(host->html.StripJS) << "and its scripts";

        const QStringList pages = FilesOf(folder, {"*.htm", "*.html"});
        // One file for each of the five ticked pages. This is an assertion that stops the test,
        // since the loops below would pass on an empty list.
        ASSERT_EQ(pages.size(), 5) << pages.join(" ").toStdString();
        const QString package = QString::fromUtf8("Cuentos & más.opf");
        ASSERT_TRUE(QFileInfo::exists(folder + "/" + package)) << FilesOf(folder, {"*"}).join(" ").toStdString();
        // The name comes from the converter instead of being spelled out, so the check holds
        // whatever naming scheme is in use. The picture is asked for with 2, the pages with 3.
        EXPECT_TRUE(QFileInfo::exists(folder + "/" + QString::fromStdString(host->html.ObjectFileName(b.image, 2))));
        for (const QString& name : pages) {
            const QByteArray bytes = tometest::readFile(folder + "/" + name);
            EXPECT_TRUE(IsUtf8(bytes)) << name.toStdString();
            // startsWith and not contains: XML allows nothing, not even a blank, in front of its
            // declaration.
            EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>")) << name.toStdString();
            EXPECT_TRUE(bytes.contains("charset=utf-8")) << name.toStdString();
        }
        const QByteArray menu = tometest::readFile(folder + "/" + QString::fromStdString(host->html.ObjectFileName(b.menu, 3)));
        // The single byte FA of the book's text must arrive as the pair C3 BA.
        EXPECT_TRUE(menu.contains("Men\xC3\xBA principal")) << menu.toStdString();
        const QByteArray opf = tometest::readFile(folder + "/" + package);
        EXPECT_TRUE(IsUtf8(opf));
        // "&#38;" and "&amp;" mean the same to an XML reader, so either spelling of the ampersand
        // is accepted.
        EXPECT_TRUE(opf.contains("<dc:title>Cuentos &#38; leyendas de Pe\xC3\xB1\xC3\xADscola</dc:title>") ||
                    opf.contains("<dc:title>Cuentos &amp; leyendas de Pe\xC3\xB1\xC3\xADscola</dc:title>"))
            << opf.toStdString();
        EXPECT_TRUE(opf.contains("urn:isbn:9788400000000"));
        EXPECT_TRUE(opf.contains("<reference type=\"text\"")) << opf.toStdString();
        EXPECT_TRUE(opf.contains("id=\"cover-image\"")) << opf.toStdString();

        if (!HaveTool("xmllint"))
            GTEST_SKIP() << "xmllint is not installed: the pages and the package were not checked";
        QStringList checked = pages;
        checked << package;
        for (const QString& name : checked) {
            QString output;
            // "--noout" keeps the parsed document out of the output, so what remains there is a
            // message; the next check wants none even when the exit code is 0. "--nonet" stops
            // xmllint from fetching document types over the network.
            EXPECT_EQ(RunTool("xmllint", {"--noout", "--nonet", folder + "/" + name}, output), 0)
                << name.toStdString() << "\n" << output.toStdString();
            EXPECT_TRUE(output.isEmpty()) << name.toStdString() << "\n" << output.toStdString();
        }
    }
}

TEST_F(EbookExport, AsOpf20ZippedItPassesEpubcheck)
{
    if (!HaveEpubcheck())
        GTEST_SKIP() << "epubcheck or zip is not installed: the e-book was not checked";
    choice.Eprinc = "libro.opf";
    choice.EbookSettings.Strict = true;
    choice.EbookSettings.NoScripts = true;
    choice.EbookSettings.UseToc = true;
    choice.EbookSettings.TocToNcx = true;
    // Version 1 takes the direct path through ExportOebPackage, as Run() shows; the strict form
    // and the NCX table of contents come from the settings above.
    Run(1);
    ASSERT_TRUE(QFileInfo::exists(folder + "/toc.ncx"));

    // The archive is written beside the export folder, not into it, so it does not end up among
    // the files it is made from.
    const QString epub = folder + "/../ebook-export.epub";
    QString output;
    ASSERT_TRUE(ZipAsEpub(folder, "libro.opf", epub, output)) << output.toStdString();
    const int rc = RunEpubcheck(epub, output);
    EXPECT_EQ(rc, 0) << output.toStdString() << "\n" << tometest::readFile(folder + "/libro.opf").toStdString();
    // The exit code and the printed report are checked separately, so an "ERROR" line fails the
    // test even if the tool returns 0.
    EXPECT_FALSE(output.contains("ERROR")) << output.toStdString();
}

// A floating frame of an e-book page names the file the e-book writes for
// the page it shows, which the export writes and the package lists, also
// when that page was not ticked; the package passes epubcheck.
TEST_F(EbookExport, AFloatingFrameShowsAFileOfThePackage)
{
    // The frame sits on the menu page and shows the notes page. The record names the menu as its
    // holder, and the menu's text below must also contain the reference to the frame, or there
    // would be nothing to write on that page.
    TNXHoggetto* frame = b.book.NewObject(TOggettiHel::inputStat);
    frame->SetSubtype(RecFormField::FloatingFrame);
    frame->Rec().Set(RecFormField::Name, std::string("lateral"));
    frame->Rec().Set(RecFloatingFrame::NestedFrames, static_cast<uint8_t>(0));
    frame->Rec().Set(RecFloatingFrame::Width, static_cast<int16_t>(300));
    frame->Rec().Set(RecFloatingFrame::Height, static_cast<int16_t>(90));
    frame->Rec().Set(RecFloatingFrame::HolderPage, b.menu->GetId());
    frame->Rec().Set(RecFloatingFrame::Page, b.notes->GetId());
    frame->Rec().Set(RecFloatingFrame::Image, -1);
    htmlfixtures::SetText(b.menu, "<Z S0 >Men\xFA principal<Z S0 >" + htmlfixtures::Ref(frame) + "<Z S0 >fin");
    // Unticks the notes page alone. Its file can then reach the folder and the package just
    // because the frame shows it, which is what the checks below look for.
    for (auto& entry : choice.Entries)
        entry.Ticked = entry.Data != b.notes->GetId();
    choice.Eprinc = "libro.opf";
    choice.EbookSettings.Strict = true;
    choice.EbookSettings.NoScripts = true;
    choice.EbookSettings.UseToc = true;
    choice.EbookSettings.TocToNcx = true;
    Run(1);

    const QString shown = QString::fromStdString(host->html.ObjectFileName(b.notes, 3));
    const QString menu = QString::fromStdString(host->html.ObjectFileName(b.menu, 3));
    const QByteArray page = tometest::readFile(folder + "/" + menu);
    // The source must equal the file name the converter gives the notes page; the checks after it
    // look for that same name on disk and in the package, so the three cannot drift apart.
    EXPECT_TRUE(page.contains("<iframe") && page.contains("src=\"" + shown.toUtf8() + "\"")) << page.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder + "/" + shown)) << FilesOf(folder, {"*"}).join(" ").toStdString();
    const QByteArray opf = tometest::readFile(folder + "/libro.opf");
    EXPECT_TRUE(opf.contains("href=\"" + shown.toUtf8() + "\"")) << opf.toStdString();

    if (!HaveEpubcheck())
        GTEST_SKIP() << "epubcheck or zip is not installed: the e-book was not checked";
    const QString epub = folder + "/../ebook-frame.epub";
    QString output;
    ASSERT_TRUE(ZipAsEpub(folder, "libro.opf", epub, output)) << output.toStdString();
    EXPECT_EQ(RunEpubcheck(epub, output), 0) << output.toStdString() << "\n" << page.toStdString();
    EXPECT_FALSE(output.contains("ERROR")) << output.toStdString();
}

TEST_F(EbookExport, TheCompilerGetsThePackageAndTheOptionsAsArguments)
{
    const QString log = folder + "/../compiler-arguments.txt";
    // A log left by an earlier run would break the check that nothing started, and would satisfy
    // the wait further down before the script had run.
    QFile::remove(log);
    // The blanks in the script's name are deliberate: the path must be started as one program and
    // not be cut at its spaces.
    const QString script = folder + "/../compilador de prueba.sh";
    // The script writes one argument per line, which shows where an argument begins and ends: "dos
    // partes" on a single line arrived whole, on two lines it was split.
    tometest::writeFile(script, ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + log + "'\n")
                                    .toUtf8());
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    choice.EbookSettings.MobiCompiler = script.toStdString();
    // Quotes keep "dos partes" together, the semicolon is an ordinary character and the line ends
    // at the close add no argument. The text thus gives four arguments: -c1, dos partes, ;touch
    // and x. A shell would instead have run "touch x" as a second command.
    choice.EbookSettings.MobiOptions = "-c1 \"dos partes\" ;touch x\r\n\r\n";

    // Not asked for: nothing starts.
    choice.EbookSettings.CreateMobi = false;
    Run();
    // The compiler runs apart from the export, so a wrongly started one needs a moment to leave
    // its log before its absence means anything.
    QThread::msleep(300);
    EXPECT_FALSE(QFileInfo::exists(log));

    choice.EbookSettings.CreateMobi = true;
    Run();
    ASSERT_TRUE(WaitForFile(log)) << "the compiler did not run";
    // The package path is expected first, ahead of the options, and in cleaned form, without
    // doubled slashes or "..".
    const QString package = QDir::cleanPath(folder) + QString::fromUtf8("/Cuentos & más.opf");
    EXPECT_EQ(QString::fromUtf8(tometest::readFile(log)).split('\n', Qt::SkipEmptyParts),
              (QStringList{package, "-c1", "dos partes", ";touch", "x"}));
    EXPECT_FALSE(QFileInfo::exists(folder + "/x")) << "the options reached a shell";
}

// ---- the dialog's e-book tabs ---------------------------------------------------

namespace {

// Drives the real dialog with a host that answers in place of the other dialogs. The dialog owns
// the host, so "host" is valid while that dialog lives: after dialog.reset() it must not be used
// until Open() sets it again. Message boxes are answered from "boxes", where the answer is queued
// before the click or key that raises the question.
class EbookTabs : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = tometest::newScratchSubdir("ebook-tabs").toStdString() + "/";
        WriteOption("ExpDir", folder);
        WriteOption("mobi_compiler", "");
        WriteOption("MobiOpt", "");
        // The "export" section holds the saved tick boxes (cbmobi, cbncx, cbstripjs). Without
        // clearing it, what an earlier dialog stored would replace the defaults the tests expect.
        DeleteSettingsSection("export");
        DeleteSettingsSection("exp\\9");
        MakeEbookBook(fixture);
    }
    // Shows a new dialog on the given book with the e-book format selected. The new dialog is
    // built before the assignment destroys the previous one, so a test that needs the old one gone
    // first calls dialog.reset() itself.
    void Open(TNXHset& book)
    {
        auto made = std::make_unique<ExportTestHost>(book);
        host = made.get();
        // These names are the dialogs the host reports as present. They must be set before TFexp
        // is built, because with an empty list its buttons stay disabled.
        host->dialogs = {"TFimmagini", "TFCollega", "TFopzHyp", "TFprint"};
        dialog = std::make_unique<TFexp>(nullptr, std::move(made));
        dialog->SelectFormatByFile("Libro.opf");
        dialog->show();
    }
    // The dialog's guide labels and buttons stand in the order of OpfGuideTypes(), so the position
    // of a type there is its row. An unknown type gives the size of the list, one past the last
    // row, so callers must pass an existing name.
    static int GuideRow(const std::string& type)
    {
        const std::vector<std::string>& types = OpfGuideTypes();
        return int(std::find(types.begin(), types.end(), type) - types.begin());
    }
    // Same rule as GuideRow, for the metadata edits and OpfMetadataKeys().
    static int MetadataRow(const std::string& name)
    {
        const std::vector<std::string>& names = OpfMetadataKeys();
        return int(std::find(names.begin(), names.end(), name) - names.begin());
    }
    std::string Property(TNXHset& book, const std::string& name)
    {
        return book.GetPropertiesObject()->GetProperty(name);
    }

    ScopedUserFolders userFolders;
    ExportBook fixture;
    ExportTestHost* host = nullptr;
    std::unique_ptr<TFexp> dialog;
    std::string folder;
    platform::MessageBoxAnswerer boxes;
};

} // namespace

TEST_F(EbookTabs, WhatTheAuthorEditsReachesTheBookAfterTheExportAndSurvivesSaveAndReopen)
{
    // Stored in advance so that the test can show both directions: the old text appears in its
    // edit, and blanking that edit later removes it from the book.
    fixture.book.GetPropertiesObject()->SetProperty("oebms_description", "Una descripci\xF3n vieja");
    // The export stores the pages, which replaces their objects: the test
    // keeps ids and indexes, not the objects.
    const int32_t textId = fixture.text->GetId(), textIndex = fixture.text->Index();
    const int32_t notesId = fixture.notes->GetId();
    Open(fixture.book);
    EXPECT_EQ(dialog->FormatCode(), 9);
    EXPECT_EQ(dialog->Eidentifier->text(), "123456");
    EXPECT_EQ(dialog->Euid->text(), "uid");
    EXPECT_EQ(dialog->Elanguage->text(), "en");
    EXPECT_FALSE(dialog->CBcover->isChecked());
    EXPECT_EQ(dialog->LabelStatus->text(), "Export in OPF. MOBI export disabled, use Mobi tab to enable.");
    // The row helpers index straight into these lists, so their sizes are settled before the first
    // access.
    ASSERT_EQ(dialog->MetadataEdits.size(), 36u);
    ASSERT_EQ(dialog->GuidePageLabels.size(), 15u);
    EXPECT_EQ(dialog->MetadataEdits[size_t(MetadataRow("description"))]->text(),
              QString::fromLatin1("Una descripci\xF3n vieja"));

    // The outer blanks are there to be trimmed: the reopened book must give
    // "urn:isbn:9788400000000" without them. The publisher below gets the same treatment.
    dialog->Eidentifier->setText(" urn:isbn:9788400000000 ");
    dialog->Elanguage->setText("es");
    dialog->MetadataEdits[size_t(MetadataRow("publisher"))]->setText(QString::fromUtf8("  Ediciones Año & Cía "));
    dialog->MetadataEdits[size_t(MetadataRow("description"))]->setText("   ");
    // The host returns this page when the button asks for one, in place of the page dialog.
    host->pageToChoose = textId;
    dialog->GuideChooseButtons[size_t(GuideRow("text"))]->click();
    EXPECT_EQ(dialog->GuidePageLabels[size_t(GuideRow("text"))]->text(), "Texto");
    host->pageToChoose = notesId;
    dialog->GuideChooseButtons[size_t(GuideRow("notes"))]->click();
    // Choosing and then clearing must leave no trace: the label goes back to "..." and the saved
    // book has an empty oebgs_notes.
    dialog->GuideClearButtons[size_t(GuideRow("notes"))]->click();
    EXPECT_EQ(dialog->GuidePageLabels[size_t(GuideRow("notes"))]->text(), "...");

    // A cover picked from disk: the book does not hold it until the data
    // is stored.
    const QString gifPath = QString::fromStdString(folder) + "portada.gif";
    // The length comes from sizeof less the literal's closing zero, since a picture's bytes may
    // contain zeros that would end a C string early.
    tometest::writeFile(gifPath, QByteArray(htmlfixtures::kGif, sizeof htmlfixtures::kGif - 1));
    // CreateImageObject hands over an object that the book does not yet count among its own. The
    // image count taken next therefore stays the same through the choice and rises by one when OK
    // stores the data.
    host->pictureFromDisk = fixture.book.CreateImageObject(gifPath.toStdString(), false, 1, 1).made;
    ASSERT_NE(host->pictureFromDisk, nullptr);
    const int imagesBefore = fixture.book.LiveObjectCount(T(TOggettiHel::immagine));
    dialog->SBcover->click();
    EXPECT_TRUE(dialog->CBcover->isChecked());
    EXPECT_EQ(fixture.book.LiveObjectCount(T(TOggettiHel::immagine)), imagesBefore);
    // Unticking the box keeps the cover; only the clear button drops one.
    dialog->CBcover->click();
    EXPECT_TRUE(dialog->CBcover->isChecked());
    ASSERT_NE(dialog->CoverImage(), nullptr);

    boxes.answerNext(platform::msgresult::No); // do not open the folder
    dialog->BOk->click();
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << (boxes.shown().empty() ? "" : boxes.shown()[0].text);
    EXPECT_TRUE(dialog->EbookDataStored());
    EXPECT_EQ(fixture.book.LiveObjectCount(T(TOggettiHel::immagine)), imagesBefore + 1);
    // Choosing the cover showed the e-book format again, with its default
    // main file name.
    const std::string opf =
        tometest::readFile(QString::fromStdString(folder) + "Libro de prueba.opf").toStdString();
    EXPECT_NE(opf.find("id=\"cover-image\""), std::string::npos) << opf;
    // The trimmed publisher in UTF-8. The literal is split before "a" for the same reason as in
    // the fixture: the letter would otherwise be read as part of the hex escape.
    EXPECT_NE(opf.find("Ediciones A\xC3\xB1o &#38; C\xC3\xAD" "a"), std::string::npos) << opf;
    EXPECT_EQ(dialog->MetadataEdits[size_t(MetadataRow("publisher"))]->text(), QString::fromUtf8("Ediciones Año & Cía"));
    EXPECT_TRUE(dialog->MetadataEdits[size_t(MetadataRow("description"))]->text().isEmpty());
    // Read before the dialog goes away, because the cover is reached through it. The index, not
    // the id, is what mobi_cover stores and what finds the picture in the reopened book.
    const int32_t coverIndex = dialog->CoverImage()->Index();
    dialog.reset();

    const std::string file = folder + "libro.nxh";
    ASSERT_TRUE(SaveBook(fixture.book, file, 2, false));
    TNXHset reopened;
    ASSERT_TRUE(LoadBook(reopened, file));
    EXPECT_EQ(Property(reopened, "oeb_isbn"), "urn:isbn:9788400000000");
    EXPECT_EQ(Property(reopened, "oeb_lang"), "es");
    EXPECT_EQ(Property(reopened, "mobi_cover"), std::to_string(coverIndex));
    EXPECT_EQ(Property(reopened, "oebgs_text"), std::to_string(textIndex));
    EXPECT_EQ(Property(reopened, "oebgs_notes"), "");
    EXPECT_EQ(Property(reopened, "oebms_description"), "") << "blanks delete the stored text";
    TNXHoggetto* cover = reopened.FindObject(T(TOggettiHel::immagine), coverIndex);
    ASSERT_NE(cover, nullptr);
    // Comparing the bytes shows that the picture itself was saved with the book, not just a
    // pointer to it.
    EXPECT_EQ(cover->ReadDataBytes(), std::string(htmlfixtures::kGif, sizeof htmlfixtures::kGif - 1));

    Open(reopened);
    EXPECT_EQ(dialog->Eidentifier->text(), "urn:isbn:9788400000000");
    EXPECT_EQ(dialog->Elanguage->text(), "es");
    EXPECT_TRUE(dialog->CBcover->isChecked());
    EXPECT_EQ(dialog->GuidePageLabels[size_t(GuideRow("text"))]->text(), "Texto");
    EXPECT_EQ(dialog->MetadataEdits[size_t(MetadataRow("publisher"))]->text(), QString::fromUtf8("Ediciones Año & Cía"));
    // The picture dialog is opened on the stored cover.
    host->pictureFromBook = nullptr;
    dialog->SBcover->click();
    // The property holds an index but the picture dialog is given an id, so the dialog must have
    // looked the object up. Comparing the whole list also shows that it was asked exactly once.
    EXPECT_EQ(host->preselected, std::vector<int32_t>{cover->GetId()});
    dialog->BCCover->click();
    EXPECT_FALSE(dialog->CBcover->isChecked());
    EXPECT_EQ(dialog->CoverImage(), nullptr);
}

TEST_F(EbookTabs, TheMobiBoxNeedsACompilerThatTheDownloadCanGive)
{
    Open(fixture.book);
    const QString script = QString::fromStdString(folder) + "mobigen-descargado";
    // This test does not press OK, so no export starts and the script is not run; it stands in for
    // the path of a compiler.
    tometest::writeFile(script, "#!/bin/sh\n");

    // Ticked without a compiler: the question; "No" asks the download,
    // which gives none: the box goes back.
    boxes.answerNext(platform::msgresult::No);
    dialog->CBmobi->click();
    EXPECT_EQ(host->downloads, 1);
    EXPECT_FALSE(dialog->CBmobi->isChecked());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_NE(boxes.shown()[0].text.find("mobigen por ejemplo"), std::string::npos);

    // "Cancel": nothing asked of the download.
    boxes.answerNext(platform::msgresult::Cancel);
    dialog->CBmobi->click();
    // The counter still stands at 1 from the first click, which shows that "Cancel" did not reach
    // the download.
    EXPECT_EQ(host->downloads, 1);
    EXPECT_FALSE(dialog->CBmobi->isChecked());

    // The download gives a checked compiler: the box stays, its path shows.
    dialog->SetFormat(2);
    host->downloadedCompiler = script.toStdString();
    boxes.answerNext(platform::msgresult::No);
    dialog->CBmobi->click();
    EXPECT_TRUE(dialog->CBmobi->isChecked());
    // The format was switched to 2 before the click, so finding 9 here shows that ticking the box
    // brought the e-book format back.
    EXPECT_EQ(dialog->FormatCode(), 9);
    EXPECT_EQ(dialog->MobiCompilerPath(), script.toStdString());
    // The button shows a shortened path of at most 36 characters by AbbreviateText, while
    // MobiCompilerPath() keeps the full one that gets stored.
    EXPECT_EQ(dialog->SBbrowseMobiGen->text().toStdString(), AbbreviateText(script.toStdString(), 36));
    EXPECT_TRUE(dialog->LabelStatus->text().isEmpty()) << dialog->LabelStatus->text().toStdString();
    dialog->CBmobi->click(); // unticked by the author: the status line says so
    EXPECT_EQ(dialog->LabelStatus->text(), "Export in OPF. MOBI export disabled, use Mobi tab to enable.");
    dialog->CBmobi->click();
    EXPECT_TRUE(dialog->LabelStatus->text().isEmpty());

    dialog->MemoMO->setPlainText("-c2 -v");
    dialog->CBncx->setChecked(true);
    dialog->CBstripJS->setChecked(false);
    // Leaving with Escape must store the settings as well: they belong to the program and not to
    // the book. No e-book data was changed, so no answer is queued for a closing question.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    // The dialog is destroyed before the stored values are read, so that whatever it writes on its
    // way out is already there.
    dialog.reset();
    EXPECT_EQ(ReadOption("mobi_compiler"), script.toStdString());
    EXPECT_EQ(ReadOption("MobiOpt"), "-c2 -v");
    EXPECT_EQ(ReadSetting("export", "cbmobi"), "1");
    EXPECT_EQ(ReadSetting("export", "cbncx"), "1");
    EXPECT_EQ(ReadSetting("export", "cbstripjs"), "0");

    // Shown again: the settings come back.
    Open(fixture.book);
    EXPECT_TRUE(dialog->CBmobi->isChecked());
    EXPECT_TRUE(dialog->CBncx->isChecked());
    EXPECT_FALSE(dialog->CBstripJS->isChecked());
    EXPECT_EQ(dialog->MemoMO->toPlainText(), "-c2 -v");

    // The "Mobi" tab brings the e-book format back.
    dialog->SetFormat(5);
    dialog->PageControl1->setCurrentWidget(dialog->TSebookMobi);
    EXPECT_EQ(dialog->FormatCode(), 9);
}

// Opens the dialog four times on one book, so the cases build on each other: what the third stores
// is what the fourth must leave untouched.
TEST_F(EbookTabs, ClosingWithChangedDataAsksWhetherToDropThem)
{
    // Nothing changed: no question.
    Open(fixture.book);
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(boxes.shown().empty());

    // Dropped.
    Open(fixture.book);
    dialog->Elanguage->setText("fr");
    boxes.answerNext(platform::msgresult::Yes);
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    // shown() gathers the boxes of the whole test. The count is 1 because the first case raised
    // none, and the last case compares with a count taken just before it.
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "¿Olvido las modificaciones de datos adicionales ebook?");
    EXPECT_FALSE(dialog->EbookDataStored());
    EXPECT_EQ(Property(fixture.book, "oeb_lang"), "");

    // Kept: the defaults shown are stored with the change.
    Open(fixture.book);
    dialog->Elanguage->setText("fr");
    boxes.answerNext(platform::msgresult::No);
    // "No" to dropping the changes means keeping them, so Escape then stores the data although the
    // dialog was not accepted.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(dialog->EbookDataStored());
    EXPECT_EQ(Property(fixture.book, "oeb_lang"), "fr");
    // The identifier was not edited, yet the default on display is stored along with the language:
    // the data are written as a set.
    EXPECT_EQ(Property(fixture.book, "oeb_isbn"), "123456");

    // Another format's closing asks nothing.
    Open(fixture.book);
    dialog->SetFormat(2);
    dialog->Elanguage->setText("de");
    const size_t asked = boxes.shown().size();
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_EQ(boxes.shown().size(), asked);
    // Still "fr" from the case before: "de" was typed while another format was selected, and is
    // neither asked about nor stored.
    EXPECT_EQ(Property(fixture.book, "oeb_lang"), "fr");
}

TEST_F(EbookTabs, ButtonsOfDialogsThatAreNotThereStayDisabled)
{
    // Built by hand instead of through Open(), which would fill in the list of available dialogs.
    auto made = std::make_unique<ExportTestHost>(fixture.book);
    ExportTestHost* bare = made.get();
    dialog = std::make_unique<TFexp>(nullptr, std::move(made));
    dialog->show();
    EXPECT_FALSE(dialog->SBcover->isEnabled());
    EXPECT_FALSE(dialog->SBhypOpt->isEnabled());
    EXPECT_FALSE(dialog->SBtoc->isEnabled());
    EXPECT_FALSE(dialog->GuideChooseButtons[0]->isEnabled());
    // A disabled button ignores clicks, so the method is called directly to show that it, too,
    // asks the host for no page when the dialog is missing.
    dialog->ChooseGuidePage(0);
    EXPECT_TRUE(bare->initialPages.empty());

    // Replaces the dialog and with it the host it owned, so "bare" must not be used from here on.
    // The counters below belong to the new host and start afresh.
    Open(fixture.book);
    dialog->SBhypOpt->click();
    dialog->SBtoc->click();
    EXPECT_EQ(host->bookOptionsShown, 1);
    EXPECT_EQ(host->pageOrderEdited, 1);
}

// ---- the program's host: the dialogs of other parts by name ------------------

namespace {

// A dialog of another part as the factory table gives it: its exec answers
// at once.
class TEbookFakeDialog : public QDialog {
public:
    // Takes the function that stands in for the user. exec() calls it with the dialog itself and
    // returns at once, with no window or event loop, so the function can read the properties the
    // host has set and leave its answer in others.
    explicit TEbookFakeDialog(std::function<int(QDialog&)> answer) : m_answer(std::move(answer)) {}
    int exec() override { return m_answer(*this); }

private:
    std::function<int(QDialog&)> m_answer;
};

// The table gets a maker, not a dialog: each request builds a new fake with its own copy of the
// answer function. Variables which that function captures by reference stay shared, so a test can
// change the outcome after registering.
void RegisterFake(const std::string& name, std::function<int(QDialog&)> answer)
{
    DialogFactories::Register(name, [answer](QWidget*, QObject*) -> std::unique_ptr<QDialog> {
        return std::make_unique<TEbookFakeDialog>(answer);
    });
}

} // namespace

TEST(EbookViewHost, TheTabsReachTheOtherDialogsThroughTheFactoryTable)
{
    // No view is given, and nothing called through this host here needs one: it finds the other
    // dialogs by name in the factory table.
    std::unique_ptr<TExportHost> host = MakeViewExportHost(nullptr);
    EXPECT_FALSE(host->DialogAvailable("TFimmagini"));
    EXPECT_EQ(host->ChoosePicture(nullptr, 7).registered, nullptr) << "no picture dialog, no picture";

    // The tool download: its mode is asked for, the path it unpacked comes
    // back only after OK.
    bool downloadMode = false;
    int answer = QDialog::Accepted;
    RegisterFake("TFErr", [&](QDialog& d) {
        downloadMode = d.property("ToolDownload").toBool();
        d.setProperty("MobiCompilerPath", QStringLiteral("/opt/mobi/mobigen"));
        return answer;
    });
    EXPECT_TRUE(host->DialogAvailable("TFErr"));
    EXPECT_EQ(host->DownloadMobiCompiler(nullptr), "/opt/mobi/mobigen");
    EXPECT_TRUE(downloadMode);
    // The fake reads this variable when it is executed, so no second registration is needed. It
    // still sets the path, and the empty result below shows that the host heeds the dialog's
    // result first.
    answer = QDialog::Rejected;
    EXPECT_EQ(host->DownloadMobiCompiler(nullptr), "");

    // The picture dialog: a picture of the book is only pointed to, one
    // made from a file is handed over.
    ExportBook b;
    const QString gif = tometest::newScratchSubdir("ebook-host") + "/portada.gif";
    tometest::writeFile(gif, QByteArray(htmlfixtures::kGif, sizeof htmlfixtures::kGif - 1));
    std::unique_ptr<TNXHoggetto> fromDisk = b.book.CreateImageObject(gif.toStdString(), false, 1, 1).made;
    ASSERT_NE(fromDisk, nullptr);
    TNXHoggetto* chosen = b.image;
    QVariantMap inputs;
    RegisterFake("TFimmagini", [&](QDialog& d) {
        inputs["Mode"] = d.property("Mode");
        inputs["PreselectId"] = d.property("PreselectId");
        // The property carries a bare address as void*, which says nothing about ownership. The
        // host has to work out whether the object belongs to the book and fill "registered" or
        // "loose" accordingly.
        d.setProperty("ChosenObject", QVariant::fromValue(static_cast<void*>(chosen)));
        return int(QDialog::Accepted);
    });
    TExportHost::TPictureChoice picked = host->ChoosePicture(nullptr, b.image->GetId());
    EXPECT_EQ(picked.registered, b.image);
    EXPECT_EQ(picked.loose, nullptr);
    EXPECT_EQ(inputs["Mode"].toInt(), 0);
    EXPECT_EQ(inputs["PreselectId"].toInt(), b.image->GetId());
    TNXHoggetto* const loose = fromDisk.get();
    // Ownership is given up here because the address is about to travel through the dialog's
    // property. ChoosePicture takes it over in picked.loose; keeping it in fromDisk as well would
    // delete the picture twice. The raw pointer saved above serves the comparison at the end.
    chosen = fromDisk.release();
    picked = host->ChoosePicture(nullptr, -1);
    EXPECT_EQ(picked.registered, nullptr);
    EXPECT_EQ(picked.loose.get(), loose);
}

} // namespace ebookExportTest
