// The form-start icon of page 5 of the examples book after the preview
// (F11 there and back, real keys): it has its editing size again, the
// field "Su nombre" after it on the line stands beside it, not over it,
// and a real click on it selects it.
#include "AuthoringWindow.h"
#include "OnlyChild.h"
#include "PointerGestures.h"
#include "RealKeys.h"

#include "apps/tomescribe/ExamplesBook.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHvisu_form.h"
#include "pageview/uNXHvisu_icons.h"

#include <QApplication>

#include <sstream>

namespace formStartIconTest {

using namespace authwin;
using namespace pointergestures;

namespace {

// Compares the size and place of the form-start icon before and after a trip to the preview, then
// selects the icon with a real click. SetUp opens the saved examples book on page 5 and waits for
// the form. The test notes the editing size, calls F11 for each direction and checks the layout
// with SideBySide. Start and NameField search the editor anew at each call, so no pointer is
// carried across a change of mode.
std::string WriteExamplesBook(const QString& file)
{
    TNXHset examples;
    BuildExamplesBook(examples);
    const std::string name = authtest::S(file);
    EXPECT_TRUE(SaveBook(examples, name, 2, false));
    return name;
}

// Gives "x,y WxH", such as "10,20 24x24", in the parent's coordinates.
std::string Where(const QWidget* w)
{
    std::ostringstream out;
    const QRect r = w->geometry();
    out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    return out.str();
}

} // namespace

class FormStartIconTest : public AuthoringWindowTest {
protected:
    FormStartIconTest() : AuthoringWindowTest("formstarticon") {}

    void SetUp() override
    {
        if (!tometest::haveXdotool())
            GTEST_SKIP() << "xdotool is not installed: no keys to press";
        OpenWindowOn(WriteExamplesBook(env.dir + "/ejemplos.nxh"));
        Reopen(5);
        ASSERT_TRUE(tometest::waitUntil([&] { return Start() && Start()->isVisible() && NameField(); }))
            << "page 5 shows no form";
    }
    TMyyInizioForm* Start() { return tometest::OnlyChild<TMyyInizioForm>(form->Editor()); }
    // The text field "Su nombre".
    TMyyEdit* NameField()
    {
        // Takes the first visible edit without looking at its name, so it relies on "Su nombre"
        // being the first one found on the page.
        for (TMyyEdit* edit : form->Editor()->findChildren<TMyyEdit*>())
            if (edit->isVisible())
                return edit;
        return nullptr;
    }
    bool SideBySide()
    {
        TMyyInizioForm* start = Start();
        TMyyEdit* field = NameField();
        // Geometry is relative to the parent, so the two compare only under the same one. An icon
        // at x 10 and 24 wide needs the field at x 34 or further right.
        return start && field && start->parentWidget() == field->parentWidget() &&
               !start->geometry().intersects(field->geometry()) && field->x() >= start->x() + start->width();
    }
    // The key toggles, so `toPreview` is the state expected afterwards, not a command. A failed
    // ASSERT leaves just this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void F11(bool toPreview)
    {
        ASSERT_TRUE(tometest::PressKeys({QStringLiteral("F11")}));
        ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->ReadOnly() == toPreview; }, 10000))
            << (toPreview ? "F11 did not go to the preview" : "F11 did not come back to editing");
        Settle();
    }
};

TEST_F(FormStartIconTest, BackFromThePreviewTheIconKeepsItsPlaceBeforeTheField)
{
    const QSize editing = Start()->size();
    // A collapsed icon would make the later size comparison meaningless.
    ASSERT_GT(editing.width(), 1);
    ASSERT_TRUE(SideBySide()) << "before the preview: icon " << Where(Start()) << ", field " << Where(NameField());

    ASSERT_NO_FATAL_FAILURE(F11(true));
    ASSERT_NO_FATAL_FAILURE(F11(false));
    ASSERT_TRUE(tometest::waitUntil([&] { return Start() && NameField() && Start()->isVisible(); }, 5000));
    EXPECT_EQ(Start()->size(), editing) << "the icon did not get its editing size back";
    // The size must be right by now, while the field gets up to three seconds more to move beside
    // the icon.
    EXPECT_TRUE(tometest::waitUntil([&] { return SideBySide(); }, 3000))
        << "icon " << Where(Start()) << ", field " << Where(NameField());

    // The author picks the icon with the pointer.
    TMyyInizioForm* start = Start();
    // The real pointer works in screen coordinates, hence the mapping of the icon's centre.
    ASSERT_TRUE(Click(start->mapToGlobal(QPoint(start->width() / 2, start->height() / 2))));
    EXPECT_TRUE(tometest::waitUntil([&] { return form->Editor()->SelectedControl() == Start(); }, 5000))
        << "the click did not choose the icon; the selected control is "
        << (form->Editor()->SelectedControl() ? form->Editor()->SelectedControl()->metaObject()->className() : "none");
}

} // namespace formStartIconTest
