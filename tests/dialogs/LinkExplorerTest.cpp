// The link explorer over a book whose pages link to one page: the pages
// handed over in batches, stopping (finds kept, late batches dropped), a
// book edited while the worker reads its copy, the object search of the
// first tab and its stop, and which addresses it opens.
#include "tests/pageview/PageViewFakes.h"

#include "book/uNXHrecord.h"
#include "foundation/u3Utils_text.h"
#include "pageview/uNXHCornice.h"
#include "platform/MessageBox.h"
#include "platform/Streams.h"
#include "dialogs/u3ricerca.h"
#include "book/uPagePasswords.h"
#include "pageview/uNXHframeTree.h"
#include "TestEnv.h"

#include <QComboBox>
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace linkExplorerTest {

namespace {

std::string LinkMark(const TNXHoggetto* o) { return "<$" + IntToHexLower(static_cast<uint32_t>(o->GetId()), 8) + ">"; }

class LinkExplorerTest : public ::testing::Test {
protected:
    LinkExplorerTest()
    {
        book.NewBook();
        target = book.NewObject(TOggettiHel::testoHtml);
        for (int i = 0; i < 14; ++i)
            pages.push_back(book.NewObject(TOggettiHel::testoHtml));
        web = book.NewObject(TOggettiHel::internetLink);
        web->SetName("https://example.org/");
        // pages 0 to 11 link to the target, 12 and 13 do not
        for (int i = 0; i < 14; ++i)
            SetText(pages[static_cast<size_t>(i)],
                    i < 12 ? "<Z S0 >" + LinkMark(target) + "ir<%> " : "<Z S0 >nada");
        SetText(target, "<Z S0 >" + LinkMark(pages[0]) + "uno<%> " + LinkMark(web) + "web<%>");
        view.resize(500, 400);
        view.SetLinkedNXHset(&book);
        view.SetMainPageNumber(target->Index());
    }
    static void SetText(TNXHoggetto* page, const std::string& markup)
    {
        page->SetMemoryData(std::make_unique<TMemoryStream>(markup + std::string(1, '\0')));
    }
    std::vector<int32_t> Ids(int from, int to)
    {
        std::vector<int32_t> ids;
        for (int i = from; i < to; ++i)
            ids.push_back(pages[static_cast<size_t>(i)]->GetId());
        return ids;
    }
    static void Settle(TFricerca& dialog)
    {
        for (int i = 0; i < 100000 && (dialog.LinkSearchRunning() || dialog.ObjectSearchRunning()); ++i) {
            QCoreApplication::processEvents();
            if (dialog.LinkSearchRunning())
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        ASSERT_FALSE(dialog.LinkSearchRunning());
        ASSERT_FALSE(dialog.ObjectSearchRunning());
    }
    static std::vector<int32_t> Sorted(std::vector<int32_t> v)
    {
        std::sort(v.begin(), v.end());
        return v;
    }
    MessagesScope scope;
    PageBoxesScope boxes;
    TNXHset book;
    TNXHoggetto* target = nullptr;
    TNXHoggetto* web = nullptr;
    std::vector<TNXHoggetto*> pages;
    TInsiemeCornici view;
};

TEST_F(LinkExplorerTest, LinkingPagesArriveInBatches)
{
    TFricerca dialog(nullptr, &view);
    dialog.StartLinkSearch();
    Settle(dialog);
    EXPECT_EQ(dialog.LinkingBatches(), (std::vector<int>{5, 5, 2}));
    EXPECT_EQ(Sorted(dialog.LinkingPages()), Ids(0, 12));
    EXPECT_EQ(Sorted(dialog.ReachedObjects()), Sorted({pages[0]->GetId(), web->GetId()}));

    // walking to a page searches again from there: the target links back
    dialog.FollowItem(pages[0]->GetId());
    Settle(dialog);
    EXPECT_EQ(view.MainPageNumber(), pages[0]->Index());
    EXPECT_EQ(dialog.LinkingPages(), std::vector<int32_t>{target->GetId()});
    EXPECT_EQ(dialog.ReachedObjects(), std::vector<int32_t>{target->GetId()});
}

TEST_F(LinkExplorerTest, StopDropsLateBatches)
{
    TFricerca dialog(nullptr, &view);
    dialog.StartLinkSearch();
    // give the worker time to queue its batches, then stop before they arrive
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    dialog.StopSearchThreads();
    EXPECT_FALSE(dialog.LinkSearchRunning());
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.LinkingPages().empty());
    EXPECT_TRUE(dialog.LinkingBatches().empty());
}

TEST_F(LinkExplorerTest, BookEditedWhileSearching)
{
    TFricerca dialog(nullptr, &view);
    dialog.StartLinkSearch();
    // the worker reads its copy: edits of the book meanwhile do not reach it
    for (int i = 0; i < 12; ++i)
        SetText(pages[static_cast<size_t>(i)], "<Z S0 >cambiado");
    for (int i = 0; i < 30; ++i)
        SetText(book.NewObject(TOggettiHel::testoHtml), "<Z S0 >" + LinkMark(target) + "nuevo<%>");
    // the copy's finds, less the page that is gone (its ids taken while it is there)
    std::vector<int32_t> expected = Ids(0, 12);
    expected.erase(expected.begin() + 3);
    book.EmptySlot(0, pages[3]->Index());
    pages[3] = nullptr;
    Settle(dialog);
    EXPECT_EQ(Sorted(dialog.LinkingPages()), expected);
    // a new search sees the book as it is now
    dialog.StartLinkSearch();
    Settle(dialog);
    EXPECT_EQ(dialog.LinkingPages().size(), 30u);
}

TEST_F(LinkExplorerTest, EncipheredPagesAreNotOpenedByTheWorker)
{
    // a protected page not yet opened whose password the book does not
    // know: it is passed by, and nobody is asked anything
    TMemoryStream text(std::string("<Z S0 >") + LinkMark(target) + "ir<%>" + std::string(1, '\0'));
    ASSERT_TRUE(EncodeProtectedPage(text, "desconocida"));
    pages[5]->SetMemoryData(std::make_unique<TMemoryStream>(text.Bytes()));
    pages[5]->Rec().Set(RecPage::PasswordSlot, 1);
    TFricerca dialog(nullptr, &view);
    dialog.StartLinkSearch();
    Settle(dialog);
    std::vector<int32_t> expected = Ids(0, 12);
    expected.erase(expected.begin() + 5);
    EXPECT_EQ(Sorted(dialog.LinkingPages()), expected);
    EXPECT_TRUE(scope.messages.shown.empty());
}

// A page split into frames reaches the pages its frames show, and each of
// them lists it as linking to it: both lists come from the same links.
TEST_F(LinkExplorerTest, AFrameSetReachesThePagesItsFramesShow)
{
    TNXHoggetto* split = pages[13];
    TNXHoggetto* shown = pages[12];
    TNonVisCornice root;
    auto frame = [](const std::string& name, int32_t page) {
        TFrameRecord r;
        r.SetName(name);
        r.SetKind(page < 0 ? 1 : 0);
        r.SetPercent(50);
        r.SetPageRef(page);
        return r;
    };
    root.Record() = frame("Pag", -1);
    root.AddChild().Record() = frame("izquierda", shown->Index());
    root.AddChild().Record() = frame("derecha", split->Index());
    TMemoryStream records;
    ASSERT_TRUE(root.WriteFrameTree(records));
    TNXHoggetto* map = book.NewObject(TOggettiHel::mappaFrame);
    map->Rec().Set(RecFrameMap::FrameRecordSize, 58);
    map->SetMemoryData(std::make_unique<TMemoryStream>(records.Bytes()));
    split->Rec().Set(RecPage::FrameMap, map->Index());

    view.SetMainPageNumber(split->Index());
    TFricerca dialog(nullptr, &view);
    dialog.StartLinkSearch();
    Settle(dialog);
    EXPECT_EQ(dialog.ReachedObjects(), std::vector<int32_t>{shown->GetId()});

    dialog.FollowItem(shown->GetId());
    Settle(dialog);
    EXPECT_EQ(view.MainPageNumber(), shown->Index());
    EXPECT_EQ(dialog.LinkingPages(), std::vector<int32_t>{split->GetId()});
}

// A page with a password that was never shown is read deciphered, as the
// editor shows it: its links count in both lists.
TEST_F(LinkExplorerTest, AProtectedPageNeverShownIsReadWithTheBooksPassword)
{
    RegisterPagePasswords();
    book.SetFileNameField((tometest::newScratchSubdir("explorador") + "/libro.nxh").toStdString());
    SetPagePassword(2, book, "clave");
    TNXHoggetto* secret = pages[13]; // links nowhere so far
    TMemoryStream text(std::string("<Z S0 >") + LinkMark(target) + "ir<%>" + std::string(1, '\0'));
    ASSERT_TRUE(EncodeProtectedPage(text, "clave"));
    secret->SetMemoryData(std::make_unique<TMemoryStream>(text.Bytes()));
    secret->Rec().Set(RecPage::PasswordSlot, 2);

    TFricerca dialog(nullptr, &view);
    dialog.StartLinkSearch();
    Settle(dialog);
    std::vector<int32_t> expected = Ids(0, 12);
    expected.push_back(secret->GetId());
    EXPECT_EQ(Sorted(dialog.LinkingPages()), expected);
    EXPECT_TRUE(scope.messages.shown.empty());

    dialog.FollowItem(secret->GetId());
    Settle(dialog);
    EXPECT_EQ(dialog.ReachedObjects(), std::vector<int32_t>{target->GetId()});
}

TEST_F(LinkExplorerTest, ObjectSearchAndItsStop)
{
    for (int i = 0; i < 300; ++i)
        SetText(book.NewObject(TOggettiHel::testoHtml), "<Z S0 >" + LinkMark(target) + "x<%>");
    TFricerca dialog(nullptr, &view);
    auto* kinds = dialog.findChild<QComboBox*>("CBtipoRic");
    ASSERT_NE(kinds, nullptr);
    EXPECT_EQ(kinds->itemText(3).toStdString(), "...la palabra clave seleccionada (abajo):");
    dialog.ChooseKind(0);
    dialog.SelectObject(target->Index());
    dialog.StartObjectSearch();
    Settle(dialog);
    EXPECT_EQ(dialog.FoundPages().size(), 312u);

    // a search stopped after its first step keeps what it found
    dialog.StartObjectSearch();
    while (dialog.FoundPages().empty() && dialog.ObjectSearchRunning())
        QCoreApplication::processEvents();
    dialog.StopObjectSearch();
    Settle(dialog);
    EXPECT_GT(dialog.FoundPages().size(), 0u);
    EXPECT_LT(dialog.FoundPages().size(), 312u);

    // a page nothing links to
    dialog.SelectObject(pages[13]->Index());
    dialog.StartObjectSearch();
    Settle(dialog);
    EXPECT_TRUE(dialog.FoundPages().empty());
}

TEST_F(LinkExplorerTest, OnlyWebAndMailAddressesOpen)
{
    TFricerca dialog(nullptr, &view);
    std::vector<std::string> opened;
    dialog.OpenAddress = [&opened](const std::string& a) { opened.push_back(a); };
    QString book2;
    QObject::connect(&dialog, &TFricerca::OpenLinkedBook, [&book2](const QString& a) { book2 = a; });
    platform::MessageBoxAnswerer answers;
    const char* addresses[] = {"https://example.org/", "HTTP://a.b/", "mailto:x@y.z", "file:///bin/sh",
                               "/usr/bin/xterm", "javascript:alert(1)", "vorta:otro.nxh"};
    for (const char* address : addresses) {
        TNXHoggetto* link = book.NewObject(TOggettiHel::internetLink);
        link->SetName(address);
        if (std::string(address).find(':') == std::string::npos || std::string(address).rfind("file", 0) == 0
            || std::string(address).rfind("javascript", 0) == 0)
            answers.answerNext(platform::msgresult::Ok);
        dialog.FollowItem(link->GetId());
        Settle(dialog);
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/", "HTTP://a.b/", "mailto:x@y.z"}));
    EXPECT_EQ(answers.shown().size(), 3u);
    EXPECT_EQ(book2.toStdString(), "vorta:otro.nxh");
}

} // namespace

} // namespace linkExplorerTest
