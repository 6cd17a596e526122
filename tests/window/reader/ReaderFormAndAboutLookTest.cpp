// How the reading window draws what a user looks at: a form's check box
// shows all four edges of its box, and the about box's buttons stand
// apart, each showing its whole caption.
#include "ReaderTestUtil.h"
#include "TestEnv.h"
#include "WindowTest.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "dialogs/u3abouts.h"
#include "dialogs/uRegisterAbout.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHvisu_form.h"
#include "pageview/uRegisterPageView.h"
#include "platform/ProgramKind.h"
#include "platform/Streams.h"
#include "reader/u3MainFormR.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>

namespace readerFormAndAboutLookTest {

namespace {

std::string Mark(const TNXHoggetto* o)
{
    char m[16];
    std::snprintf(m, sizeof m, "<$%08X>", static_cast<unsigned>(o->GetId()));
    return m;
}

// Two colours a reader tells apart.
bool Distinct(const QColor& a, const QColor& b) { return std::abs(qGray(a.rgb()) - qGray(b.rgb())) >= 40; }

} // namespace

class ReaderFormAndAboutLookTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterPageViewServices(); }
    void SetUp() override
    {
        readertest::ClearReaderSettings();
        platform::setProgramKind(platform::ProgramKind::Reading);
        dir = tometest::newScratchSubdir("formlook");
    }
    void TearDown() override { platform::setProgramKind(platform::ProgramKind::Authoring); }

    QString dir;
};

TEST_F(ReaderFormAndAboutLookTest, ACheckBoxShowsAllFourEdgesOfItsBox)
{
    const QString path = dir + "/casilla.nxh";
    readertest::TBookPlan plan;
    plan.extra = [](TNXHset& book, const std::vector<int>& pages) {
        TNXHoggetto* box = book.NewObject(TOggettiHel::inputStat);
        box->Rec().Set(RecFormField::Subtype, 7);
        box->Rec().Set(RecFormField::Name, "acepto");
        box->Rec().Set(RecFormField::Value, "si");
        box->Rec().Set(RecFormField::Checked, 0);
        book.FindObject(0, pages[0])
            ->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >Acepto " + Mark(box) + " las condiciones" +
                                                            std::string(1, '\0')));
    };
    readertest::WriteBook(path, plan);
    std::unique_ptr<TMainForm> form = readertest::OpenWindow({path.toStdString()});
    ASSERT_TRUE(tometest::showAndActivate(form.get()));
    readertest::Settle(*form);
    const QList<TMyyCheckBox*> boxes = form->findChildren<TMyyCheckBox*>();
    ASSERT_EQ(boxes.size(), 1);
    TMyyCheckBox* check = boxes.front();
    ASSERT_TRUE(check->isVisible());
    // Painted and handed to the display now: the grab below goes to the
    // display after the painting.
    form->repaint();

    // What the screen shows around the control, as a user sees it.
    const QPoint at = check->mapTo(form.get(), QPoint(0, 0));
    const int margin = 4;
    const QImage shown = form->screen()
                             ->grabWindow(form->winId(), at.x() - margin, at.y() - margin,
                                          check->width() + 2 * margin, check->height() + 2 * margin)
                             .toImage();
    ASSERT_FALSE(shown.isNull());
    // From the middle of the white inside of the box outwards, in each
    // direction: the first pixel that is not the inside is the box's edge,
    // and it stands out from the inside all along that side.
    const int middle = QFontMetrics(check->font()).height() / 2;
    const QPoint centre(margin + 5, margin + middle + 1);
    const QColor inside = shown.pixelColor(centre);
    ASSERT_EQ(inside, QColor(Qt::white)) << "the box is not where its drawing puts it";
    const auto edge = [&](int dx, int dy) {
        QPoint p = centre;
        while (shown.valid(p + QPoint(dx, dy)) && shown.pixelColor(p) == inside)
            p += QPoint(dx, dy);
        return p;
    };
    const QPoint left = edge(-1, 0), right = edge(1, 0), top = edge(0, -1), bottom = edge(0, 1);
    const auto sideStandsOut = [&](const char* side, QPoint from, QPoint step, int count) {
        for (int i = 0; i < count; ++i, from += step)
            EXPECT_TRUE(Distinct(shown.pixelColor(from), inside))
                << side << " edge at " << from.x() << "," << from.y() << " is "
                << shown.pixelColor(from).name().toStdString();
    };
    ASSERT_GT(right.x() - left.x(), 5);
    ASSERT_GT(bottom.y() - top.y(), 5);
    sideStandsOut("left", QPoint(left.x(), top.y() + 1), QPoint(0, 1), bottom.y() - top.y() - 1);
    sideStandsOut("right", QPoint(right.x(), top.y() + 1), QPoint(0, 1), bottom.y() - top.y() - 1);
    sideStandsOut("top", QPoint(left.x() + 1, top.y()), QPoint(1, 0), right.x() - left.x() - 1);
    sideStandsOut("bottom", QPoint(left.x() + 1, bottom.y()), QPoint(1, 0), right.x() - left.x() - 1);
    // The edges lie inside the control, where it is drawn.
    EXPECT_GE(left.x(), margin);
    EXPECT_LT(right.x(), margin + check->width());
    EXPECT_LT(bottom.y(), margin + check->height());
}

TEST_F(ReaderFormAndAboutLookTest, TheAboutBoxButtonsStandApartWithTheirWholeCaptions)
{
    RegisterAboutBox();
    struct TUnregister {
        ~TUnregister() { DialogFactories::Unregister("TFabout"); }
    } unregister;
    const QString path = dir + "/libro.nxh";
    readertest::WriteBook(path);
    std::unique_ptr<TMainForm> form = readertest::OpenWindow({path.toStdString()});
    ASSERT_TRUE(tometest::showAndActivate(form.get()));
    readertest::Settle(*form);

    // The buttons of the box and the pictures that act as buttons: a click
    // on them does something.
    struct Shown {
        QString name;
        QString caption;
        QRect place;
        int captionWidth = 0;
    };
    std::vector<Shown> shown;
    tometest::ModalAnswer about(tometest::modalOf<TFabout>(), [&shown](QWidget* w) {
        tometest::saveScreen(tometest::scratchDir() + "/acerca.png");
        for (QWidget* child : w->findChildren<QWidget*>()) {
            if (!child->isVisible())
                continue;
            const auto* button = qobject_cast<QAbstractButton*>(child);
            const bool clickable = button || child->cursor().shape() == Qt::PointingHandCursor ||
                                   child->objectName() == QLatin1String("ImageRd");
            if (!clickable)
                continue;
            Shown s;
            s.name = child->objectName();
            s.place = QRect(child->mapTo(w, QPoint(0, 0)), child->size());
            if (button) {
                s.caption = button->text();
                s.captionWidth = button->fontMetrics().horizontalAdvance(button->text());
            }
            shown.push_back(s);
        }
        EXPECT_TRUE(tometest::clickButton(w, "OK"));
    });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"?", "Info"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return about.answered(); }));

    bool ok = false;
    for (const Shown& s : shown)
        ok = ok || s.caption == QStringLiteral("OK");
    ASSERT_TRUE(ok) << "no OK button shown";
    for (size_t i = 0; i < shown.size(); ++i) {
        const Shown& a = shown[i];
        // Inside the box, and wide enough for its caption and its margins.
        EXPECT_TRUE(QRect(QPoint(0, 0), about.size()).contains(a.place)) << a.name.toStdString();
        if (a.captionWidth > 0) {
            EXPECT_GE(a.place.width(), a.captionWidth + 8) << a.name.toStdString() << ": caption cut";
        }
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const Shown& b = shown[j];
            EXPECT_FALSE(a.place.intersects(b.place))
                << a.name.toStdString() << " " << a.place.x() << "," << a.place.y() << " " << a.place.width() << "x"
                << a.place.height() << " covers " << b.name.toStdString() << " " << b.place.x() << "," << b.place.y()
                << " " << b.place.width() << "x" << b.place.height();
        }
    }
}

} // namespace readerFormAndAboutLookTest
