// The link explorer used with the keys only: Return in its lists does what
// a double click does (a search from the object list, the page of a result
// shown in the editor) and the window stays open; the button beside the
// results shows the chosen result's page too.
#include "AuthoringWindow.h"
#include "DialogByKeys.h"
#include "RealPointer.h"

#include "dialogs/u3ricerca.h"

#include <QApplication>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

namespace linkExplorerKeysTest {

using namespace authwin;
using namespace dialogbykeys;
using tometest::waitUntil;

class LinkExplorerKeysTest : public AuthoringWindowTest {
protected:
    LinkExplorerKeysTest() : AuthoringWindowTest("explorerkeys") {}

    static TFricerca* Explorer()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* explorer = qobject_cast<TFricerca*>(w); explorer && explorer->isVisible())
                return explorer;
        return nullptr;
    }

    // Tab until the named control has the keys; false when a round passes.
    static bool TabTo(const QString& name)
    {
        for (int presses = 0; presses < 40; ++presses) {
            if (NameOf(Focus()) == name)
                return true;
            if (!KeyMovesFocus("Tab"))
                return false;
        }
        return false;
    }
};

TEST_F(LinkExplorerKeysTest, ReturnInTheListsSearchesAndShowsTheResultWithoutClosing)
{
    if (!realPointer::Available())
        GTEST_SKIP() << "xdotool is not installed";
    // "Inicio" links to "Destino"; "Otra" shows first.
    TNXHset book;
    book.NewBook();
    TNXHoggetto* other = book.NewObject(TOggettiHel::testoHtml);
    other->SetName("Otra");
    other->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >otra" + std::string(1, '\0')));
    TNXHoggetto* target = book.NewObject(TOggettiHel::testoHtml);
    target->SetName("Destino");
    target->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >destino" + std::string(1, '\0')));
    TNXHoggetto* start = book.NewObject(TOggettiHel::testoHtml);
    start->SetName("Inicio");
    start->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >ir a " + authtest::MarkOf(*target) + "destino<%>"
                                                         + std::string(1, '\0')));
    const int32_t startPage = start->Index();
    const int32_t otherPage = other->Index();
    const std::string name = authtest::S(env.dir) + "/explorar.nxh";
    ASSERT_TRUE(SaveBook(book, name, 2, false));
    OpenWindowOn(name);
    form->Editor()->SetMainPageNumber(otherPage);

    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Hipertexto", "Búsqueda del Hipertexto"}));
    ASSERT_TRUE(waitUntil([] { return Explorer() && Explorer()->isActiveWindow(); }, 10000)) << "no link explorer";
    const QPointer<TFricerca> explorer(Explorer());
    auto* objects = explorer->findChild<QListWidget*>(QStringLiteral("NXHListViewOgg"));
    auto* found = explorer->findChild<QListWidget*>(QStringLiteral("NXHListViewTrov"));
    ASSERT_TRUE(objects && found);
    EXPECT_NE(explorer->findChild<QPushButton*>(QStringLiteral("SpeedButton4")), nullptr)
        << "no button shows the result's page";

    // The pages, sorted: Destino, Inicio, Otra. Home chooses Destino, and
    // Return searches for the pages that link to it.
    ASSERT_TRUE(TabTo(QStringLiteral("NXHListViewOgg"))) << "Tab never reaches the object list";
    Key("Home");
    ASSERT_TRUE(waitUntil([&] { return objects->currentItem() && objects->currentItem()->text() == "Destino"; }, 5000));
    Key("Return");
    ASSERT_TRUE(waitUntil([&] { return found->count() == 1; }, 10000))
        << "Return in the object list found " << found->count() << " pages; the window is "
        << (explorer && explorer->isVisible() ? "open" : "closed");
    EXPECT_EQ(found->item(0)->text().toStdString(), "Inicio");
    EXPECT_NE(NameOf(Focus()).toStdString(), "BVaiAPag") << "the search left the keys on Mostrar Página";

    // Down and Return in the results: the editor shows the page; the
    // window stays.
    ASSERT_TRUE(TabTo(QStringLiteral("NXHListViewTrov"))) << "Tab never reaches the results";
    Key("Down");
    ASSERT_TRUE(waitUntil([&] { return found->currentItem() != nullptr; }, 5000));
    Key("Return");
    EXPECT_TRUE(waitUntil([&] { return form->Editor()->MainPageNumber() == startPage; }, 10000))
        << "Return in the results showed page " << form->Editor()->MainPageNumber();
    EXPECT_TRUE(explorer && explorer->isVisible()) << "Return closed the link explorer";

    // The button beside the results does the same.
    form->Editor()->SetMainPageNumber(otherPage);
    ASSERT_TRUE(TabTo(QStringLiteral("SpeedButton4")));
    Key("space");
    EXPECT_TRUE(waitUntil([&] { return form->Editor()->MainPageNumber() == startPage; }, 10000));
    EXPECT_TRUE(explorer && explorer->isVisible());
    if (explorer)
        explorer->close();
}

} // namespace linkExplorerKeysTest
