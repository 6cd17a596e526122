// The pointer the X server shows over the text and each kind of control
// of a page in the reading window: the program's own hand over links,
// linked pictures, zones and linked buttons, the arrow over the text and
// over controls without a link, whatever the text under them showed last.
#include "ReaderWindowFixture.h"

#include "PointerShapes.h"
#include "ReaderTestUtil.h"
#include "TestEnv.h"

#include "pageview/uNXHCornice.h"
#include "reader/u3MainFormR.h"

namespace pointerShapesReaderTest {

using namespace pointerShapes;

class PointerShapesReaderTest : public readerwindow::ReaderWindowFixture {};

TEST_F(PointerShapesReaderTest, EachKindOfPlaceShowsItsOwnPointer)
{
    TPointerCatalogue known;
    if (const QString unreadable = TPointerCatalogue::WhyUnreadable(); !unreadable.isEmpty())
        GTEST_SKIP() << "the pointer the server shows cannot be read: " << unreadable.toStdString();
    QString why;
    ASSERT_TRUE(known.Build(why)) << "the standard pointers were not read: " << why.toStdString();
    const QString path = tometest::newScratchSubdir("punteros") + "/libro.nxh";
    readertest::TBookPlan plan;
    plan.pages = {"uno", "destino", "dentro del marco"};
    plan.extra = [](TNXHset& book, const std::vector<int>& pages) {
        AddPointerPlaces(book, pages[0], pages[1], pages[2]);
    };
    readertest::WriteBook(path, plan);
    Start({path.toStdString()});
    if (HasFatalFailure())
        return;
    QWidget* view = form->Editor;
    ASSERT_TRUE(tometest::waitUntil([&] {
        return PictureOfWidth(view, kMapWidth) && OnlyShown<TMyyFloating>(view);
    })) << "the page's controls are not shown";
    TNXHbox* box = form->Editor->GetMainTextBox();
    ASSERT_NE(box, nullptr);
    auto middle = [](QWidget* w) { return QPoint(w->width() / 2, w->height() / 2); };
    auto zone = [&]() -> QWidget* {
        TMyyImage* map = PictureOfWidth(view, kMapWidth);
        return map && map->Zones().size() == 1 ? map->Zones().front() : nullptr;
    };
    // The form start is a sliver of 1 x 12 pixels here.
    auto formStart = [&]() -> QWidget* {
        const QList<TMyyInizioForm*> all = view->findChildren<TMyyInizioForm*>();
        return all.size() == 1 ? all.front() : nullptr;
    };
    const std::vector<TPlace> places{
        {"the plain text", [&] { return box; }, [&](QWidget*) { return TextPoint(box, kPlainChar); }, "flecha"},
        {"the linked text", [&] { return box; }, [&](QWidget*) { return TextPoint(box, kLinkChar); }, "HANDPNT"},
        {"a picture without link", [&] { return PictureOfWidth(view, kLooseWidth); }, middle, "flecha"},
        {"a picture with a link", [&] { return PictureOfWidth(view, kLinkedWidth); }, middle, "HANDPNT"},
        {"a zone", zone, middle, "HANDPNT"},
        {"a check box", [&] { return OnlyShown<TMyyCheckBox>(view); }, middle, "flecha"},
        {"a push button without link", [&] { return ButtonCalled(view, "Enviar"); }, middle, "flecha"},
        {"a push button with a link", [&] { return ButtonCalled(view, "Ir"); }, middle, "HANDPNT"},
        {"the form start", formStart, [](QWidget* w) { return QPoint(0, w->height() / 2); }, "flecha"},
        {"the border of a floating frame", [&] { return OnlyShown<TMyyFloating>(view); },
         [](QWidget* w) { return QPoint(1, w->height() / 2); }, "flecha"},
    };
    CheckPlaces(known, box, "HANDPNT", "flecha", places);
}

} // namespace pointerShapesReaderTest
