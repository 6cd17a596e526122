// Pages with a frame map exported as frame sets: the FRAMESET text names
// the frame-free twins of the framed pages, the twins are written, and the
// site passes tidy.
#include "convert/uNXHtoHtml.h"

#include "BookPieces.h"
#include "ExportFixture.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "foundation/uHtmlEntity.h"
#include "pageview/uNXHframeTree.h"
#include "platform/Streams.h"
#include "TestEnv.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace htmlFramesetTest {

namespace {

// Makes a live page with plain defaults for the frame tests. Its references to a picture, header,
// footer, next slide and frame map start negative; SetUp later gives the cover a real map. The
// cast is used unchecked, so NewObject must return a TNXHtesto for testoHtml.
TNXHtesto* NewPage(TNXHset& book, const std::string& title, const std::string& markup)
{
    auto* page = dynamic_cast<TNXHtesto*>(book.NewObject(TOggettiHel::testoHtml));
    page->SetName(title);
    page->SetSubtype(RecPage::Live);
    page->Rec().Set(RecPage::BackgroundColor, 0xFFFFFF);
    page->Rec().Set(RecPage::BackgroundImage, -1);
    page->Rec().Set(RecPage::HeaderPage, -2);
    page->Rec().Set(RecPage::FooterPage, -2);
    page->Rec().Set(RecPage::NextSlide, -1);
    page->Rec().Set(RecPage::FrameMap, -1);
    page->Rec().Set(RecPage::HtmlRedirect, "");
    // The keywords are four-byte slots that lie one after another, so slot k sits at Keywords + 4
    // * k. A slot of -1 holds no keyword, since index 0 would be a real one.
    for (int k = 0; k < RecPage::KeywordCount; ++k)
        page->Rec().SetInt32At(RecPage::Keywords + 4 * k, -1);
    page->SetMemoryData(std::make_unique<TMemoryStream>(markup + std::string(1, '\0')));
    return page;
}


// Runs a checker and gives its exit code, or -1 when it doesn't start or isn't done within 60
// seconds; output is then left as it was. Both channels are merged because tidy reports on
// standard error and the caller searches the text for messages.
int RunChecker(const QString& program, const QStringList& args, QString& output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted() || !p.waitForFinished(60000))
        return -1;
    output = QString::fromLocal8Bit(p.readAll());
    return p.exitCode();
}

// Holds a book of four pages in which the cover has a frame map that shows the other three. SetUp
// builds it through the frame tree and its stream form, so both tests start from the same stored
// map and differ in how they drive the converter.
class HtmlFrameset : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The flag belongs to the whole process and the third fixture book turns it on, so it is
        // set back here to keep the tests independent of their order.
        SetKeepUpperChars(false);
        folder = tometest::newScratchSubdir("frames");
        book.NewBook();
        book.Header().Set(BookHdr::CoverAsIndex, 0);
        book.SetFileNameField("/tmp/marcos.nxh");
        book.SetExpPrefix("mc");
        book.SetCharSet("windows-1252");
        conv.SetLinkedNXHset(&book);
        conv.SetExportPath(folder.toStdString());

        cover = NewPage(book, "Portada", "<Z S0 >Sin marcos");
        menu = NewPage(book, "Men\xFA", "<Z S0 >Men\xFA");
        text = NewPage(book, "Texto", "<Z S0 >El texto");
        notes = NewPage(book, "Notas", "<Z S0 >Notas");
        book.Header().Set(BookHdr::CoverPage, cover->Index());

        // Rows: a 30 % header frame showing the menu and a lower frame split
        // into a 180-pixel column (notes) and the text.
        TNonVisCornice root;
        // The third and fourth arguments turn up in the frame set as the size: 0 with 30 gives
        // "30%", 1 with 180 gives "180", and 2 with 0 gives "*", the rest of the room.
        root.Record() = tometest::FrameRecord("Pag0", 1, 0, 100, -1);
        TNonVisCornice& top = root.AddChild();
        top.Record() = tometest::FrameRecord("menu\"<x>", 0, 0, 30, menu->Index());
        top.Record().SetScrolling(false);
        TNonVisCornice& lower = root.AddChild();
        lower.Record() = tometest::FrameRecord("abajo", 3, 2, 0, -1);
        lower.AddChild().Record() = tometest::FrameRecord("notas", 1, 1, 180, notes->Index());
        TNonVisCornice& main = lower.AddChild();
        main.Record() = tometest::FrameRecord("texto", 5, 2, 0, text->Index());
        main.Record().SetResizable(true);
        main.Record().SetFrameBorder(0);
        TMemoryStream records;
        EXPECT_TRUE(root.WriteFrameTree(records));

        map = book.NewObject(TOggettiHel::mappaFrame);
        // One frame record takes 58 bytes. The damaged map in the first test gives the same size
        // but holds 57 bytes, one too few for even a single record.
        map->Rec().Set(RecFrameMap::FrameRecordSize, 58);
        map->SetMemoryData(std::make_unique<TMemoryStream>(records.Bytes()));
        // The cover refers to its map by the index among the maps, not by the object id that
        // markup references use.
        cover->Rec().Set(RecPage::FrameMap, map->Index());
    }
    std::string Read(const std::string& name) { return tometest::readFile(folder + "/" + name.c_str()).toStdString(); }

    TNXHset book;
    TNXHtoHtml conv;
    QString folder;
    TNXHtesto *cover = nullptr, *menu = nullptr, *text = nullptr, *notes = nullptr;
    TNXHoggetto* map = nullptr;
};

} // namespace

TEST_F(HtmlFrameset, FramesetNamesTheTwinsOfItsPages)
{
    TNXHdefaultObjectWriter writer;
    // The buffer and the twin list start with something in them, to show that WriteFrameSet
    // appends to both. Since text is in the list beforehand, it must not be added a second time
    // when the map names it.
    std::string buffer = "x";
    std::vector<TNXHoggetto*> twins{text};
    ASSERT_TRUE(writer.WriteFrameSet(conv, *map, buffer, &twins));
    const std::string menuFile = conv.ObjectFileName(menu, 1);
    const std::string notesFile = conv.ObjectFileName(notes, 1);
    const std::string textFile = conv.ObjectFileName(text, 1);
    // ObjectFileName with 1 names the frame-free twin and with 0 the normal file. The two must
    // differ, or the frame set would load the page that carries the frames.
    EXPECT_NE(menuFile, conv.ObjectFileName(menu, 0));
    EXPECT_EQ(buffer, "x<FRAMESET ROWS=\"30%,*\" BORDER=\"3\" FRAMESPACING=\"3\" >\r\n"
                      "<FRAME NAME=\"menu&#34;&lt;x&gt;\" SRC=\"" + menuFile + "\" SCROLLING=\"no\" NORESIZE>\r\n"
                      "<FRAMESET NAME=\"abajo\" COLS=\"180,*\" BORDER=\"3\" FRAMESPACING=\"3\" >\r\n"
                      "<FRAME NAME=\"notas\" SRC=\"" + notesFile + "\" SCROLLING=\"auto\" NORESIZE>\r\n"
                      "<FRAME NAME=\"texto\" SRC=\"" + textFile + "\" SCROLLING=\"auto\" FRAMEBORDER=\"no\" >\r\n"
                      "</FRAMESET>\r\n</FRAMESET>\r\n");
    // Each framed page once in the twin list, after what was there.
    EXPECT_EQ(twins, (std::vector<TNXHoggetto*>{text, menu, notes}));

    // Maps that give no frame set.
    TNXHoggetto* empty = book.NewObject(TOggettiHel::mappaFrame);
    // Three inputs must give false and leave the buffer empty: a map without data, one whose data
    // is shorter than a record, and an object that is a page and no map.
    empty->DropData();
    TNXHoggetto* damaged = book.NewObject(TOggettiHel::mappaFrame);
    damaged->Rec().Set(RecFrameMap::FrameRecordSize, 58);
    damaged->SetMemoryData(std::make_unique<TMemoryStream>(std::string(57, 'x')));
    buffer.clear();
    EXPECT_FALSE(writer.WriteFrameSet(conv, *empty, buffer, &twins));
    EXPECT_FALSE(writer.WriteFrameSet(conv, *damaged, buffer, &twins));
    EXPECT_FALSE(writer.WriteFrameSet(conv, *menu, buffer, &twins));
    EXPECT_EQ(buffer, "");
}

TEST_F(HtmlFrameset, ExportedSiteWithFramesPassesTidy)
{
    std::vector<int32_t> pages{cover->Index(), menu->Index(), text->Index(), notes->Index()};
    conv.ExportPages(pages);
    const std::string index = Read(conv.ObjectFileName(cover, 0));
    EXPECT_NE(index.find("<FRAMESET ROWS=\"30%,*\""), std::string::npos) << index;
    EXPECT_NE(index.find("\n<noframes>\r\n"), std::string::npos) << index;
    // The twins exist and show their page without frames.
    for (TNXHtesto* framed : {menu, text, notes}) {
        const std::string twin = Read(conv.ObjectFileName(framed, 1));
        EXPECT_NE(twin.find("<body"), std::string::npos) << conv.ObjectFileName(framed, 1);
        EXPECT_EQ(twin.find("FRAMESET"), std::string::npos);
    }
    // The skip leaves the test here, so the checks of the index and of the twins have already run
    // on a machine without tidy.
    if (QStandardPaths::findExecutable("tidy").isEmpty())
        GTEST_SKIP() << "tidy is not installed";
    int checked = 0;
    for (const QString& name : QDir(folder).entryList({"*.html"}, QDir::Files)) {
        QString output;
        const int code = RunChecker("tidy", {"-errors", "-q", folder + "/" + name}, output);
        // Tidy exits with 0 for a clean page, 1 for warnings and 2 for errors, so warnings are let
        // through.
        EXPECT_LT(code, 2) << name.toStdString() << "\n" << output.toStdString();
        EXPECT_FALSE(output.contains("Error:")) << name.toStdString() << "\n" << output.toStdString();
        ++checked;
    }
    // Four exported pages and three twins make at least seven files; further pages that the export
    // adds are checked too but not required.
    EXPECT_GE(checked, 7);
}

} // namespace htmlFramesetTest
