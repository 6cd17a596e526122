// The buttons of the toolbars on a dark skin (Opciones > Skin): a disabled
// picture button looks dimmer on the skin than an enabled one, and a
// pressed button that shows words ("Enlace al imágen" of a linked picture)
// keeps its words readable on its pressed face.
#include "AuthoringWindow.h"
#include "RealPointer.h"

#include "apps/tomescribe/ExamplesBook.h"
#include "book/uNXHrecord.h"
#include "pageview/uNXHvisu_image.h"

#include <QAction>
#include <QImage>
#include <QMap>
#include <QToolBar>
#include <QToolButton>

namespace skinButtonsTest {

using namespace authwin;
using tometest::ModalAnswer;

namespace {

constexpr int32_t kObjectsPage = 5;
const QRgb kDarkSkin = qRgb(25, 35, 60);

int Luma(QRgb c) { return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000; }

// The button as its toolbar shows it.
QImage Shown(QToolButton* button)
{
    return button->parentWidget()->grab(button->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
}

// How far, on average, the pixels of a button's picture stand from the
// skin in brightness, and how bright they are: over the pixels that are
// not the skin itself.
struct TInk {
    double contrast = 0, brightness = 0;
    int pixels = 0;
};

TInk InkOf(QToolButton* button)
{
    const QImage shown = Shown(button);
    TInk ink;
    for (int y = 2; y < shown.height() - 2; ++y)
        for (int x = 2; x < shown.width() - 2; ++x) {
            const QRgb c = shown.pixel(x, y);
            const int d = std::abs(Luma(c) - Luma(kDarkSkin));
            if (d < 16)
                continue;
            ink.contrast += d;
            ink.brightness += Luma(c);
            ++ink.pixels;
        }
    if (ink.pixels) {
        ink.contrast /= ink.pixels;
        ink.brightness /= ink.pixels;
    }
    return ink;
}

// The examples book, its picture made a link to the cover (the picture's
// character inside a link of its line).
std::string WriteLinkedExamples(const QString& file)
{
    TNXHset book;
    BuildExamplesBook(book);
    const int32_t cover = book.Header().Get(BookHdr::CoverPage);
    TNXHoggetto* page = book.FindObject(static_cast<int>(TOggettiHel::testoHtml), kObjectsPage);
    const int pictures = static_cast<int>(TOggettiHel::immagineNew);
    int linked = 0;
    for (int32_t i = 0; i < book.ObjectCount(pictures); ++i)
        if (TNXHoggetto* p = book.FindObject(pictures, i); p && !p->IsFree() && page && page->MemoryData()) {
            std::string markup = page->MemoryData()->Bytes();
            const std::string mark = authtest::MarkOf(*p);
            const size_t at = markup.find(mark);
            if (at == std::string::npos)
                continue;
            char tag[16];
            std::snprintf(tag, sizeof tag, "<$%08x>", static_cast<unsigned>(cover));
            markup.replace(at, mark.size(), tag + mark + "<%>");
            page->SetMemoryData(std::make_unique<TMemoryStream>(markup));
            ++linked;
        }
    EXPECT_EQ(linked, 1);
    const std::string name = authtest::S(file);
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

} // namespace

class SkinButtonsTest : public AuthoringWindowTest {
protected:
    SkinButtonsTest() : AuthoringWindowTest("skinbuttons") {}

    void SetUp() override
    {
        if (!realPointer::Available())
            GTEST_SKIP() << "xdotool is not installed: no pointer to select the picture with";
    }

    TMyyImage* Picture()
    {
        const QList<TMyyImage*> all = form->Editor()->findChildren<TMyyImage*>();
        return all.size() == 1 ? all.front() : nullptr;
    }

    void ChooseSkin(QRgb colour)
    {
        const QString picture = env.dir + "/oscura.png";
        QImage image(24, 24, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(picture, "PNG"));
        ModalAnswer choose(tometest::fileDialog(), [&](QWidget* w) { tometest::answerFileDialog(w, picture); });
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Opciones", "Skin"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return choose.answered(); })) << "no file dialog";
        ASSERT_EQ(ReadOption("skinf"), authtest::S(picture));
        QCoreApplication::processEvents();
    }

    // The shown buttons of the shown toolbars.
    std::vector<QToolButton*> ShownButtons()
    {
        std::vector<QToolButton*> buttons;
        for (QToolBar* bar : form->findChildren<QToolBar*>())
            if (bar->isVisible())
                for (QToolButton* button : bar->findChildren<QToolButton*>())
                    if (button->isVisible() && button->defaultAction() && button->width() > 8)
                        buttons.push_back(button);
        return buttons;
    }
};

TEST_F(SkinButtonsTest, OnADarkSkinDisabledIconsAreDimmerAndAPressedButtonsWordsStayReadable)
{
    OpenWindowOn(WriteLinkedExamples(env.dir + "/ejemplos.nxh"));
    form->resize(1260, 860);
    form->Editor()->SetMainPageNumber(kObjectsPage);
    ASSERT_TRUE(tometest::waitUntil([&] { return Picture() && Picture()->isVisible() && Picture()->x() >= 0; }))
        << "no picture shown";
    ChooseSkin(kDarkSkin);

    // A click of the pointer on the linked picture: its toolbar shows
    // "Enlace al imágen" pressed.
    TMyyImage* picture = Picture();
    ASSERT_TRUE(realPointer::ClickOn(picture, QPoint(120, 45)));
    ASSERT_TRUE(tometest::waitUntil([&] { return picture->Selected(); }, 5000)) << "the click did not select it";
    QAction* link = form->Item("LinkImmagine");
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(tometest::waitUntil([&] { return link->isChecked(); }, 5000)) << "the link button is not pressed";
    QCoreApplication::processEvents();

    // Icon buttons: the disabled ones dimmer on the dark skin than the
    // enabled ones, and darker.
    TInk on, off;
    int enabledCount = 0, disabledCount = 0;
    QToolButton* pressed = nullptr;
    for (QToolButton* button : ShownButtons()) {
        QAction* action = button->defaultAction();
        if (action == link)
            pressed = button;
        if (action->icon().isNull())
            continue;
        const TInk ink = InkOf(button);
        if (!ink.pixels)
            continue;
        TInk& sum = button->isEnabled() ? on : off;
        (button->isEnabled() ? enabledCount : disabledCount) += 1;
        sum.contrast += ink.contrast;
        sum.brightness += ink.brightness;
    }
    ASSERT_GT(enabledCount, 0) << "no enabled icon button";
    ASSERT_GT(disabledCount, 0) << "no disabled icon button";
    on.contrast /= enabledCount;
    on.brightness /= enabledCount;
    off.contrast /= disabledCount;
    off.brightness /= disabledCount;
    EXPECT_LT(off.contrast + 15, on.contrast)
        << "disabled icons stand " << off.contrast << " from the skin, enabled ones " << on.contrast << "; screen "
        << tometest::saveScreenOfTest("icons").toStdString();
    EXPECT_LT(off.brightness, on.brightness)
        << "disabled icons are " << off.brightness << " bright, enabled ones " << on.brightness;

    // The pressed button's words against its face: the face is the
    // commonest colour inside the button, the words the pixel furthest from
    // it in brightness.
    ASSERT_NE(pressed, nullptr) << "no shown button for \"Enlace al imágen\"";
    ASSERT_TRUE(pressed->isChecked());
    const QImage shown = Shown(pressed);
    QMap<QRgb, int> counts;
    for (int y = 3; y < shown.height() - 3; ++y)
        for (int x = 3; x < shown.width() - 3; ++x)
            ++counts[shown.pixel(x, y)];
    QRgb face = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            face = it.key();
        }
    QRgb words = face;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (std::abs(Luma(it.key()) - Luma(face)) > std::abs(Luma(words) - Luma(face)))
            words = it.key();
    EXPECT_GE(std::abs(Luma(words) - Luma(face)), 110)
        << "the pressed button shows " << QColor(words).name().toStdString() << " words on a "
        << QColor(face).name().toStdString() << " face; screen "
        << tometest::saveScreenOfTest("pressed").toStdString();
}

} // namespace skinButtonsTest
