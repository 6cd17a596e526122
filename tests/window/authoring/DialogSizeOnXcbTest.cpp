// Every dialog of the program's factory table opened on the xcb platform
// as a user opens it: through its menu item on an open book, or, for the
// ones that need what only their command gives, made and shown modally as
// that command does. Each opens at a size that holds its layout, fits the
// 1280 x 900 screen and shows every button inside it.
#include "AuthoringWindow.h"

#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHvisu_image.h"
#include "pageview/uNXHvisu_table.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QMenu>
#include <QTest>
#include <QWindow>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace dialogSizeOnXcbTest {

using namespace authwin;

namespace {

// A window of the registered dialog of that name: its class, or, for the
// dialogs made as plain QDialog, its object name (the name without "T").
bool IsDialogNamed(QWidget* w, const std::string& name)
{
    if (!w || !w->isWindow())
        return false;
    const QString n = QString::fromStdString(name);
    return w->metaObject()->className() == n || w->objectName() == n.mid(1);
}

// The dialog as the user first sees it.
struct TSeen {
    std::string name;
    bool seen = false;
    QSize size, least;
    // The size the window had when it was handed to the window system to
    // be shown, and what its layout needed then (a dialog that changes its
    // content once shown shows first at a size that does not hold it).
    QSize mapped, leastMapped;
    QRect frame;
    std::vector<std::string> buttonsOutside;
};

TSeen Measure(QWidget* w, const std::string& name)
{
    TSeen s;
    s.name = name;
    s.seen = true;
    s.size = w->size();
    s.least = w->minimumSizeHint();
    s.frame = w->frameGeometry();
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
        // Buttons on a hidden page or scrolled away are reached another way.
        if (b->window() != w || !b->isVisible())
            continue;
        const QRect at(b->mapTo(w, QPoint(0, 0)), b->size());
        if (!w->rect().contains(at.center()))
            s.buttonsOutside.push_back(b->objectName().toStdString() + " \"" + b->text().toStdString() + "\"");
    }
    return s;
}

void ExpectFits(const TSeen& s)
{
    SCOPED_TRACE(s.name);
    ASSERT_TRUE(s.seen) << "the dialog did not open";
    const std::string was = std::to_string(s.size.width()) + " x " + std::to_string(s.size.height());
    EXPECT_GE(s.size.width(), s.least.width()) << was << ", its layout needs " << s.least.width();
    EXPECT_GE(s.size.height(), s.least.height()) << was << ", its layout needs " << s.least.height();
    if (s.mapped.isValid()) {
        const std::string mapped = std::to_string(s.mapped.width()) + " x " + std::to_string(s.mapped.height());
        EXPECT_GE(s.mapped.width(), s.leastMapped.width())
            << "shown first at " << mapped << ", its layout needed " << s.leastMapped.width();
        EXPECT_GE(s.mapped.height(), s.leastMapped.height())
            << "shown first at " << mapped << ", its layout needed " << s.leastMapped.height();
    }
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_LE(s.frame.width(), screen.width()) << was;
    EXPECT_LE(s.frame.height(), screen.height()) << was;
    EXPECT_TRUE(screen.contains(s.frame)) << "placed at " << s.frame.x() << "," << s.frame.y() << " " << was;
    for (const std::string& b : s.buttonsOutside)
        ADD_FAILURE() << b << " lies outside the " << was << " dialog";
}

// Closes a modal window, as its Cancel or Escape would.
void CloseModal(QWidget* w)
{
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
        if (QAbstractButton* escape = box->escapeButton())
            escape->click();
        else if (!box->buttons().isEmpty())
            box->buttons().front()->click();
    } else if (auto* dialog = qobject_cast<QDialog*>(w)) {
        dialog->reject();
    } else {
        w->close();
    }
}

bool Exposed(QWidget* w) { return w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed(); }

// Notes the size of the dialog of that name at the moment its window was
// handed to the window system to be shown (the widget's show has run:
// the window is mapped at that size).
class TMappedSize : public QObject {
public:
    explicit TMappedSize(std::string name) : m_name(std::move(name)) { qApp->installEventFilter(this); }
    ~TMappedSize() override { qApp->removeEventFilter(this); }
    TMappedSize(const TMappedSize&) = delete;
    TMappedSize& operator=(const TMappedSize&) = delete;

    QSize size, least;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ShowToParent && !size.isValid() && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (IsDialogNamed(w, m_name)) {
                size = w->size();
                least = w->minimumSizeHint();
            }
        }
        return false;
    }

private:
    std::string m_name;
};

// Runs `open` and measures the dialog of that name as soon as the window
// system shows it, modal or not, then closes it. Any other modal window
// that opens meanwhile is closed and named in `others`.
TSeen OpenAndMeasure(const std::string& name, const std::function<void()>& open, std::vector<std::string>* others = nullptr)
{
    TSeen seen;
    TMappedSize mapped(name);
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !Exposed(w))
            return;
        if (!seen.seen && IsDialogNamed(w, name))
            seen = Measure(w, name);
        else if (others)
            others->push_back(std::string(w->metaObject()->className()) + " \"" + w->windowTitle().toStdString() + "\"");
        CloseModal(w);
    });
    watch.start();
    open();
    if (!seen.seen) {
        // A window that does not wait for its answer.
        tometest::waitUntil(
            [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (!seen.seen && IsDialogNamed(w, name) && Exposed(w)) {
                        seen = Measure(w, name);
                        w->close();
                    }
                return seen.seen;
            },
            5000);
    }
    tometest::waitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 5000);
    seen.mapped = mapped.size;
    seen.leastMapped = mapped.least;
    return seen;
}

struct TMenuOpening {
    const char* dialog;
    QStringList menu;
};

// The dialogs a user opens from the menus with the caret in the text of
// an open book.
const TMenuOpening kTextOpenings[] = {
    {"TFNewHyp", {"Archivo", "Nuevo de"}},
    {"TFTrovaFile", {"Archivo", "Buscar archivo"}},
    {"TFexp", {"Archivo", "Exportar páginas"}},
    {"TFimp", {"Archivo", "Importar páginas"}},
    {"TFprint", {"Archivo", "Página y orden predefinidos - TOC"}},
    {"TFcerca", {"Editar", "Buscar"}},
    {"TFwordcount", {"Editar", "Recuento de palabras"}},
    {"TFInsSym", {"Insertar", "Símbolo"}},
    {"TFimmagini", {"Insertar", "Imágen/mapa"}},
    {"TFnewTab", {"Insertar", "Tabla"}},
    {"TFFloat", {"Insertar", "Marco flotante"}},
    {"TFmultimedia", {"Insertar", "Animación / sonido / video"}},
    {"TFcommenti", {"Insertar", "Anotaciones"}},
    {"TFindice", {"Insertar", "Contenidos"}},
    {"TFCollega", {"Insertar", "Página Nueva"}},
    {"TFstili", {"Formato", "Estilos"}},
    {"TFopzHyp", {"Hipertexto", "Propiedades del corriente hipertexto"}},
    {"TFpropTesto", {"Hipertexto", "Propiedades de la página"}},
    {"TFalbum", {"Hipertexto", "Todas las páginas"}},
    {"TFricerca", {"Hipertexto", "Búsqueda del Hipertexto"}},
    {"TFslides", {"Hipertexto", "Diapositivas"}},
    {"TFKeywords", {"Hipertexto", "Palabras claves"}},
    {"TFopzProg", {"Opciones", "Opciones de Programa"}},
    {"TFtoolbar", {"Opciones", "Barras de herramientas"}},
    {"TFFinestre", {"Opciones", "Ventanas"}},
    {"TFemail", {"Opciones", "Opciones de Email"}},
    {"TFabout", {"Ayuda", "Información"}},
};

// The dialogs of a selected picture and of a table.
const TMenuOpening kPictureOpenings[] = {
    {"TFPropImm", {"Imágen", "Propiedades de la Imágen"}},
    {"TFLinkSpec", {"Imágen", "Definir enlace especial"}},
};
const TMenuOpening kTableOpenings[] = {
    {"TFtabelle", {"Tabla", "Propiedades de Tabla/celda"}},
    {"TFaggInTab", {"Tabla", "Agregar"}},
};

// A page with a 200 x 100 picture and a 2 x 2 table.
std::string WriteObjectsBook(const QString& file)
{
    TNXHset book;
    book.NewBook();
    QByteArray png;
    {
        QImage dot(40, 30, QImage::Format_RGB32);
        dot.fill(Qt::darkGreen);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        dot.save(&buffer, "PNG");
    }
    TNXHoggetto* image = book.NewObject(TOggettiHel::immagine);
    image->Rec().Set(RecImage::FileName, std::string("hoja.png"));
    image->Rec().Set(RecImage::Width, 40);
    image->Rec().Set(RecImage::Height, 30);
    image->SetMemoryData(std::make_unique<TMemoryStream>(png.toStdString()));
    TNXHoggetto* picture = authtest::AddPictureWithZone(book, -1);
    picture->Rec().Set(RecPicture::MainImage, image->Index());
    TNXHoggetto* table = authtest::AddTable2x2(book);
    TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
    page->SetMemoryData(std::make_unique<TMemoryStream>(
        "<Z S0 >foto " + authtest::MarkOf(*picture) + " fin<Z S0 >" + authtest::MarkOf(*table)
        + "<Z S0 >a1<T><Z S0 >b1<T><Z S0 >a2<T><Z S0 >b2<T><Z S0 >fin de la tabla" + std::string(1, '\0')));
    const std::string name = authtest::S(file);
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

} // namespace

class DialogSizeOnXcbTest : public AuthoringWindowTest {
protected:
    void OpenOn(const std::string& book)
    {
        OpenWindowOn(book);
        ASSERT_NE(Box(), nullptr);
        FocusText();
    }
    // Without a window manager nothing gives the main window back its
    // activation when a dialog closes: done as a window manager does.
    void Reactivate()
    {
        if (!form->isActiveWindow()) {
            form->activateWindow();
            tometest::waitUntil([&] { return form->isActiveWindow(); }, 5000);
        }
    }
    void FocusText()
    {
        Reactivate();
        if (!Box())
            return;
        Box()->setFocus();
        tometest::waitUntil([&] { return Box()->hasFocus(); }, 5000);
    }
    // Opens each row's dialog through its menu; `select` first gives the
    // page the selection the menu needs.
    template <size_t N>
    void OpenThroughMenus(const TMenuOpening (&rows)[N], const std::function<void()>& select)
    {
        for (const TMenuOpening& row : rows) {
            SCOPED_TRACE(row.menu.join(" > ").toStdString());
            select();
            std::vector<std::string> others;
            const TSeen seen = OpenAndMeasure(
                row.dialog,
                [&] {
                    EXPECT_TRUE(tometest::clickMenu(form.get(), row.menu)) << "the menu item is missing or disabled";
                },
                &others);
            for (const std::string& other : others)
                ADD_FAILURE() << "another window opened: " << other;
            ExpectFits(seen);
        }
    }
};

TEST_F(DialogSizeOnXcbTest, EachDialogOfTheMenusOpensAtTheSizeOfItsLayout)
{
    OpenOn(authtest::WriteBook(env.dir + "/libro.nxh", {"Primera pagina", "Segunda pagina"}));
    OpenThroughMenus(kTextOpenings, [&] { FocusText(); });
}

TEST_F(DialogSizeOnXcbTest, TheNewTableDialogOfTheToolbarButtonOpensAtTheSizeOfItsLayout)
{
    OpenOn(authtest::WriteBook(env.dir + "/libro.nxh", {"Primera pagina"}));
    QAction* button = form->Item("TableButton");
    ASSERT_NE(button, nullptr);
    std::vector<std::string> others;
    const TSeen seen = OpenAndMeasure(
        "TFnewTab", [&] { EXPECT_TRUE(tometest::clickToolButton(form.get(), button)) << "no toolbar shows it"; },
        &others);
    for (const std::string& other : others)
        ADD_FAILURE() << "another window opened: " << other;
    ExpectFits(seen);
}

TEST_F(DialogSizeOnXcbTest, TheDialogsOfASelectedPictureOrTableOpenAtTheSizeOfTheirLayout)
{
    OpenOn(WriteObjectsBook(env.dir + "/objetos.nxh"));
    const QList<TMyyImage*> pictures = form->Editor()->findChildren<TMyyImage*>();
    ASSERT_EQ(pictures.size(), 1);
    OpenThroughMenus(kPictureOpenings, [&] {
        Reactivate();
        QTest::mouseClick(pictures[0], Qt::LeftButton, {}, QPoint(150, 80));
        tometest::waitUntil([&] { return form->Editor()->SelectedControl() == pictures[0]; }, 5000);
    });
    const QList<TMyyTable*> tables = form->Editor()->findChildren<TMyyTable*>();
    ASSERT_EQ(tables.size(), 1);
    OpenThroughMenus(kTableOpenings, [&] {
        Reactivate();
        TNXHbox* cell = tables[0]->CellBox(0, 0);
        ASSERT_NE(cell, nullptr);
        QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(4, cell->height() / 2));
        tometest::waitUntil([&] { return cell->hasFocus(); }, 5000);
    });
}

// The dialogs that need what only their command gives (a link, a list,
// a clipboard picture...) made from the factory and shown modally as
// their commands show them.
TEST_F(DialogSizeOnXcbTest, EveryOtherRegisteredDialogShownModallyOpensAtTheSizeOfItsLayout)
{
    OpenOn(authtest::WriteBook(env.dir + "/libro.nxh", {"Primera pagina", "Segunda pagina"}));
    std::set<std::string> reached;
    for (const auto& rows : {std::vector<TMenuOpening>(std::begin(kTextOpenings), std::end(kTextOpenings)),
                             std::vector<TMenuOpening>(std::begin(kPictureOpenings), std::end(kPictureOpenings)),
                             std::vector<TMenuOpening>(std::begin(kTableOpenings), std::end(kTableOpenings))})
        for (const TMenuOpening& row : rows)
            reached.insert(row.dialog);
    int shown = 0;
    for (const std::string& name : DialogFactories::Names()) {
        if (reached.count(name))
            continue;
        SCOPED_TRACE(name);
        FocusText();
        std::unique_ptr<QDialog> dialog = DialogFactories::Create(name, form.get(), form->Editor());
        if (!dialog)
            continue; // made only with what its command hands it
        // A dialog that lacks what its command gives says so and closes.
        std::vector<std::string> refusal;
        const TSeen seen = OpenAndMeasure(name, [&] { dialog->exec(); }, &refusal);
        if (!refusal.empty() && !seen.seen)
            continue;
        ExpectFits(seen);
        ++shown;
        dialog.reset();
    }
    EXPECT_GE(shown, 8);
}

} // namespace dialogSizeOnXcbTest
