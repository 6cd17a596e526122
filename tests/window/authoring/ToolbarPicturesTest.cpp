// The main window's toolbars at a common screen width: their buttons show
// the desktop theme's pictures with the hint as tool tip, a button without
// a fitting picture keeps its caption, and the file, edit and format
// toolbars show every button without an overflow arrow.
#include "AuthoringWindow.h"

#include <QIcon>
#include <QStandardPaths>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace toolbarPicturesTest {

using namespace authwin;

class ToolbarPicturesTest : public AuthoringWindowTest {
protected:
    ToolbarPicturesTest() : AuthoringWindowTest("toolbars") {}

    QToolButton* ButtonOf(const char* action)
    {
        QAction* a = form->Item(action);
        if (!a)
            return nullptr;
        for (QToolBar* bar : form->findChildren<QToolBar*>())
            if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a)))
                return b;
        return nullptr;
    }

    // What a user sees of a toolbar: is its overflow arrow shown, and which
    // of its shown entries are not laid out on the bar itself.
    static bool ArrowShown(QToolBar* bar)
    {
        auto* arrow = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        return arrow && arrow->isVisible();
    }
    static QStringList EntriesOffTheBar(QToolBar* bar)
    {
        QStringList off;
        for (QAction* a : bar->actions()) {
            if (!a->isVisible() || a->isSeparator())
                continue;
            QWidget* w = bar->widgetForAction(a);
            if (!w || !w->isVisible() || !bar->rect().contains(w->geometry()))
                off << a->objectName();
        }
        return off;
    }
};

TEST_F(ToolbarPicturesTest, At1280PixelsTheMainToolbarsShowPicturesAndNoOverflow)
{
    OpenWindowOn(authtest::WriteBook(env.dir + "/libro.nxh", {"uno", "dos"}));
    if (QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("icons/Adwaita/index.theme")).isEmpty())
        GTEST_SKIP() << "the icon theme that the setup installs (adwaita-icon-theme) is missing";
    form->resize(1280, 800);
    ASSERT_TRUE(tometest::waitUntil([&] { return form->width() == 1280; })) << "width " << form->width();
    QCoreApplication::processEvents();
    tometest::saveScreen(env.dir + "/toolbars.png");

    // Buttons with a fitting picture in the theme show it, not words; the
    // tool tip is the button's hint.
    const struct {
        const char* button;
        const char* icon;
        const char* hint;
    } pictured[] = {
        {"NewButton", "document-new", "Nuevo"},
        {"BFileOpen", "document-open", "Abrir"},
        {"BfileSave", "document-save", "Guardar"},
        {"PrintButton", "document-print", "Imprimir"},
        {"UndoButton", "edit-undo", "Deshacer"},
        {"RedoButton", "edit-redo", "Volver a hacer"},
        {"CutButton", "edit-cut", "Cortar"},
        {"CopyButton", "edit-copy", "Copiar"},
        {"PasteButton", "edit-paste", "Pegar"},
        {"CercaKeyButton", "edit-find", "Buscar"},
        {"BoldButton", "format-text-bold", "Negrilla"},
        {"ItalicButton", "format-text-italic", "Bastardilla"},
        {"LeftAlign", "format-justify-left", "Alinear a la izquierda"},
        {"Justify", "format-justify-fill", "Justificar"},
    };
    int shown = 0;
    for (const auto& c : pictured) {
        QToolButton* b = ButtonOf(c.button);
        ASSERT_NE(b, nullptr) << c.button;
        EXPECT_FALSE(b->icon().isNull()) << c.button << " has no picture";
        EXPECT_EQ(b->icon().name().toStdString(), c.icon) << c.button;
        EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonIconOnly) << c.button;
        EXPECT_EQ(b->toolTip().toStdString(), c.hint) << c.button;
        if (!b->isVisible())
            continue; // hidden until it has something to do (redo)
        ++shown;
        // A picture is about as wide as it is high; a caption is wider.
        EXPECT_LE(b->width(), b->height() + 8) << c.button << " is " << b->width() << " wide";
    }
    EXPECT_GE(shown, 10);

    // A button the theme has no picture for keeps its caption.
    const struct {
        const char* button;
        const char* caption;
    } worded[] = {{"BEbook", "Ebook"}};
    for (const auto& c : worded) {
        QToolButton* b = ButtonOf(c.button);
        ASSERT_NE(b, nullptr) << c.button;
        EXPECT_TRUE(b->icon().isNull()) << c.button;
        EXPECT_EQ(b->text().toStdString(), c.caption);
        EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text())) << c.button << " cuts its caption";
    }

    // The file, edit and format toolbars hold every shown entry on the bar.
    for (const char* name : {"ToolbarFile", "ToolbarEdit", "ToolbarFormato"}) {
        QToolBar* bar = form->Toolbar(name);
        ASSERT_NE(bar, nullptr) << name;
        ASSERT_TRUE(bar->isVisible()) << name;
        EXPECT_FALSE(ArrowShown(bar)) << name << " shows its overflow arrow";
        EXPECT_TRUE(EntriesOffTheBar(bar).isEmpty())
            << name << " does not show: " << EntriesOffTheBar(bar).join(", ").toStdString();
    }
}

} // namespace toolbarPicturesTest
