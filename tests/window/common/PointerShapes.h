#pragma once
// The pointer a user sees over the text and the controls of a page: the
// real pointer is moved there (xdotool) and the picture the X server shows
// is read back (ServerCursor.h). It is compared with the program's own
// pointer pictures and with the pointers the toolkit shows for its
// standard shapes on this display, which a window of the test's own gives.
//
// The book: its cover holds, in this order, a line of plain text with the
// linked word "enlace"; the picture "suelta" (60 x 40, no link) and the
// picture "ligada" (70 x 40) inside a link; the picture "mapa" (200 x 100)
// whose zone (40 x 20 at 10, 10) links to a page; a form start, a check
// box, the push button "Enviar" (no link) and the push button "Ir" (with
// a link); a floating frame (300 x 90, margins 3 x 2) that shows the third
// page; a last line.
#include "BookPieces.h"
#include "MailFormBook.h"
#include "ServerCursor.h"
#include "TablePages.h"
#include "WindowTest.h"
#include "Xdotool.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "pageview/uNXHvisu_floating.h"
#include "pageview/uNXHvisu_form.h"
#include "pageview/uNXHvisu_icons.h"
#include "pageview/uNXHvisu_image.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHbox_cursors.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pointerShapes {

constexpr int kLooseWidth = 60;  // the picture without link
constexpr int kLinkedWidth = 70; // the picture inside a link
constexpr int kMapWidth = 200;   // the picture with a zone
// The cover's first paragraph, and where its link stands in it.
const std::string kPlainText = "texto llano aqui ";
constexpr int kPlainChar = 3;
constexpr int kLinkChar = 19; // inside "enlace"

inline std::string LinkOpen(const TNXHoggetto& target)
{
    char m[16];
    std::snprintf(m, sizeof m, "<$%08x>", static_cast<unsigned>(target.GetId()));
    return m;
}

// Fills the cover (page index `cover`) with the places above; the links
// go to the page `target`, the floating frame shows the page `shown`.
inline void AddPointerPlaces(TNXHset& book, int cover, int target, int shown)
{
    const TNXHoggetto& page = *book.FindObject(0, target);
    TNXHoggetto* loose = tometest::AddColouredPicture(book, "suelta.png", Qt::darkGreen, kLooseWidth, 40);
    TNXHoggetto* linked = tometest::AddColouredPicture(book, "ligada.png", Qt::darkRed, kLinkedWidth, 40);
    TNXHoggetto* map = tometest::AddZonePicture(book, "mapa.png", Qt::darkBlue, page.GetId());
    TNXHoggetto* start = book.NewObject(TOggettiHel::inizioForm);
    start->Rec().Set(RecFormStart::Subtype, 3);
    TNXHoggetto* check = tometest::AddFormField(book, FormSubmit::CheckBox, "acepto", "si");
    auto button = [&](const std::string& caption, int32_t link) {
        TNXHoggetto* b = book.NewObject(TOggettiHel::bottoneCGI);
        b->Rec().Set(RecButton::Subtype, 1);
        b->Rec().Set(RecButton::Name, caption);
        b->Rec().Set(RecButton::Caption, caption);
        b->Rec().Set(RecButton::Image, -1);
        b->Rec().Set(RecButton::Target, link);
        return b;
    };
    TNXHoggetto* plain = button("Enviar", -1);
    TNXHoggetto* going = button("Ir", page.GetId());
    TNXHoggetto* frame = tometest::AddFloatingFrame(book, "flotante", 300, 90);
    frame->Rec().Set(RecFloatingFrame::HolderPage, cover);
    frame->Rec().Set(RecFloatingFrame::Page, shown);
    book.FindObject(0, cover)
        ->SetMemoryData(std::make_unique<TMemoryStream>(
            "<Z S0 >" + kPlainText + LinkOpen(page) + "enlace<%> fin<Z S0 >suelta " + tometest::ObjectMark(*loose)
            + " ligada " + LinkOpen(page) + tometest::ObjectMark(*linked) + "<%> fin<Z S0 >mapa "
            + tometest::ObjectMark(*map) + " fin<Z S0 >" + tometest::FormObjectMark(start) + "forma "
            + tometest::FormObjectMark(check) + " acepto " + tometest::FormObjectMark(plain) + " "
            + tometest::FormObjectMark(going) + "<Z S0 >marco " + tometest::ObjectMark(*frame)
            + " fin<Z S0 >ultima linea" + std::string(1, '\0')));
}

// --- the view's places ---------------------------------------------------------------

inline TMyyImage* PictureOfWidth(QWidget* view, int width)
{
    for (TMyyImage* p : view->findChildren<TMyyImage*>())
        if (p->isVisible() && p->Object() && p->Object()->Rec().Get(RecPicture::Width) == width)
            return p;
    return nullptr;
}

inline TMyyButton* ButtonCalled(QWidget* view, const std::string& caption)
{
    for (TMyyButton* b : view->findChildren<TMyyButton*>())
        if (b->isVisible() && b->Object() && b->Object()->Rec().Get(RecButton::Caption) == caption)
            return b;
    return nullptr;
}

template <class T> T* OnlyShown(QWidget* view)
{
    T* found = nullptr;
    for (T* w : view->findChildren<T*>())
        if (w->isVisible()) {
            if (found)
                return nullptr;
            found = w;
        }
    return found;
}

// The point of the text at the character of the cover's first paragraph.
inline QPoint TextPoint(TNXHbox* box, int character)
{
    const TNXHtextPos p = box->Navigator().Resolve(TNXHcharPos{0, character});
    return QPoint(p.x + 2, p.y + 5);
}

// --- pointers ---------------------------------------------------------------------------

// The screen's pixel (the server's, whatever the program's scale) that
// shows the middle of the widget's pixel at `local`.
inline QPoint ScreenPixel(QWidget* widget, const QPoint& local)
{
    const qreal scale = widget->devicePixelRatioF();
    const QPointF at = widget->mapToGlobal(QPointF(local) + QPointF(0.5, 0.5)) * scale;
    return QPoint(static_cast<int>(at.x()), static_cast<int>(at.y()));
}

// A program's pointer picture with the hot spot where it points.
// The program's own picture as the program hands it to the screen: at the
// size the desktop asks for pointers, its hot spot with it. (Which size
// that is, beside the theme's pointers, is checked on its own.)
inline tometest::TServerCursor ProgramPicture(const char* name)
{
    const QCursor cursor = CursorPicture(name);
    tometest::TServerCursor c;
    c.image = cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    c.hotSpot = cursor.hotSpot();
    return c;
}

// The known pointers by name: the program's pictures, and the toolkit's
// standard shapes as the server shows them here.
class TPointerCatalogue {
public:
    // Why the server's pointer cannot be read on this display (a test
    // skips); empty when it can.
    static QString WhyUnreadable() { return tometest::whyNoServerCursor(); }

    // Reads the standard shapes off a window of the test's own, placed at
    // the screen's bottom right corner; false (with what was seen) when
    // they were not read, which fails the test where the server's pointer
    // can be read (WhyUnreadable).
    bool Build(QString& why)
    {
        why = WhyUnreadable();
        if (!why.isEmpty())
            return false;
        m_known["HANDPNT"] = ProgramPicture("HANDPNT");
        m_known["EDITHAND"] = ProgramPicture("EDITHAND");
        m_known["DEFMANO"] = ProgramPicture("DEFMANO");
        m_known["DEFMANOZ"] = ProgramPicture("DEFMANOZ");
        m_known["GRABBR"] = ProgramPicture("GRABBR");
        for (const auto& [name, c] : m_known)
            if (c.image.isNull()) {
                why = QStringLiteral("no picture ") + QString::fromStdString(name);
                return false;
            }
        const std::pair<const char*, Qt::CursorShape> shapes[] = {
            {"flecha", Qt::ArrowCursor},
            {"cursor de texto", Qt::IBeamCursor},
            {"mano del sistema", Qt::PointingHandCursor},
            {"mano abierta del sistema", Qt::OpenHandCursor},
            {"mano cerrada del sistema", Qt::ClosedHandCursor},
            {"flecha diagonal de arriba a la izquierda", Qt::SizeFDiagCursor},
            {"flecha diagonal de arriba a la derecha", Qt::SizeBDiagCursor},
            {"flecha vertical", Qt::SizeVerCursor},
            {"flecha horizontal", Qt::SizeHorCursor},
        };
        QWidget window;
        window.setWindowTitle(QStringLiteral("Punteros"));
        window.setWindowFlag(Qt::WindowDoesNotAcceptFocus);
        const int n = static_cast<int>(std::size(shapes));
        window.resize(40 * n, 40);
        std::vector<QWidget*> cells;
        for (int i = 0; i < n; ++i) {
            auto* cell = new QWidget(&window);
            cell->setGeometry(40 * i, 0, 40, 40);
            cell->setCursor(shapes[i].second);
            cells.push_back(cell);
        }
        // Near the bottom right corner of the screen, in the program's pixels
        // (the screen is smaller in them at a scale above 1).
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        window.move(screen.right() - 40 - window.width(), screen.bottom() - 20 - window.height());
        // Deadlines for a loaded machine, where a window may take long to map;
        // a window the window manager was not yet there to map is shown again.
        constexpr int kShowMs = 15000;
        constexpr int kShowings = 4;
        constexpr int kPointerMs = 30000;
        bool shown = false;
        for (int showing = 0; showing < kShowings && !shown; ++showing) {
            window.hide();
            window.show();
            shown = tometest::waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); },
                                        kShowMs);
        }
        if (!shown) {
            why = QStringLiteral("the window of standard pointers was not shown at ")
                  + QString::number(window.x()) + QLatin1Char(',') + QString::number(window.y()) + QStringLiteral(" on a screen of ")
                  + QString::number(screen.width()) + QLatin1Char('x') + QString::number(screen.height());
            return false;
        }
        for (int i = 0; i < n; ++i) {
            std::optional<tometest::TServerCursor> seen;
            // The pointer the server shows once it has stood still there.
            const QPoint middle = ScreenPixel(cells[i], QPoint(20, 20));
            const bool read = tometest::xdotool({"mousemove", "--sync", QString::number(middle.x()),
                                                 QString::number(middle.y())})
                              && tometest::waitUntil([&] { return cells[i]->underMouse(); }, kPointerMs)
                              && tometest::waitUntil(
                                  [&] {
                                      QTest::qWait(100);
                                      std::optional<tometest::TServerCursor> now = tometest::serverCursor();
                                      const bool steady = now && seen && tometest::sameCursor(*now, *seen);
                                      seen = now;
                                      return steady && !Name(*now).has_value();
                                  },
                                  kPointerMs);
            if (!read) {
                why = QStringLiteral("the server did not show a pointer of its own for the shape ")
                      + QLatin1String(shapes[i].first);
                return false;
            }
            m_known[shapes[i].first] = *seen;
        }
        return true;
    }

    const tometest::TServerCursor& operator[](const std::string& name) const { return m_known.at(name); }

    // The name of a pointer the catalogue knows.
    std::optional<std::string> Name(const tometest::TServerCursor& c) const
    {
        for (const auto& [name, known] : m_known)
            if (tometest::sameCursor(known, c))
                return name;
        return std::nullopt;
    }

    std::string Describe(const std::optional<tometest::TServerCursor>& c) const
    {
        if (!c)
            return "(no pointer read)";
        if (std::optional<std::string> name = Name(*c))
            return *name;
        return "an unknown pointer of " + std::to_string(c->image.width()) + " x " + std::to_string(c->image.height())
               + " pointing at " + std::to_string(c->hotSpot.x()) + ", " + std::to_string(c->hotSpot.y());
    }

    // Waits until the server shows the named pointer; what it showed last
    // otherwise.
    bool Shows(const std::string& name, std::string& seen) const
    {
        std::optional<tometest::TServerCursor> last;
        const bool shown = tometest::waitUntil(
            [&] {
                last = tometest::serverCursor();
                return last && tometest::sameCursor(*last, m_known.at(name));
            },
            10000);
        seen = Describe(last);
        return shown;
    }

private:
    std::map<std::string, tometest::TServerCursor> m_known;
};

// Moves the real pointer onto the point of the widget and waits until the
// program has seen it there.
inline bool PointAt(QWidget* widget, const QPoint& local)
{
    const QPoint at = ScreenPixel(widget, local);
    return tometest::xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())})
           && tometest::waitUntil([&] { return widget->underMouse(); }, 10000);
}

// One place of the page and the pointer it should show.
struct TPlace {
    std::string what;
    std::function<QWidget*()> widget;
    std::function<QPoint(QWidget*)> point;
    std::string pointer;
};

// Goes to each place from a place of the text that shows another pointer
// (the linked word, else the plain text: the text box has just changed its
// own pointer) and checks what the server shows there.
inline void CheckPlaces(const TPointerCatalogue& known, TNXHbox* box, const std::string& linkPointer,
                        const std::string& textPointer, const std::vector<TPlace>& places)
{
    for (const TPlace& place : places) {
        const bool fromPlain = place.pointer == linkPointer;
        std::string seen;
        ASSERT_TRUE(PointAt(box, TextPoint(box, fromPlain ? kPlainChar : kLinkChar))) << place.what;
        EXPECT_TRUE(known.Shows(fromPlain ? textPointer : linkPointer, seen))
            << "over the " << (fromPlain ? "plain" : "linked") << " text the pointer is " << seen;
        QWidget* w = place.widget();
        ASSERT_NE(w, nullptr) << place.what << " is not shown";
        ASSERT_TRUE(PointAt(w, place.point(w))) << place.what;
        EXPECT_TRUE(known.Shows(place.pointer, seen))
            << "over " << place.what << " the pointer is " << seen << ", not " << place.pointer;
    }
}

} // namespace pointerShapes
