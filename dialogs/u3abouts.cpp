/*
 * Draws and runs one frameless window that serves as the start-up splash when it has no parent and
 * as the about box when it has one. Its pictures are painted in code and placed as labels at fixed
 * positions, and an event filter on those labels turns clicks into closing, opening the web site
 * or scrolling the credits. Whether Shape1 or Image1 is visible decides if a click on the
 * program's picture scrolls or closes. The scroll is driven by Timer1, one frame a tick, and
 * StopScroll ends it on the ways out.
 */
#include "dialogs/u3abouts.h"

#include "foundation/tvAPIThing.h"
#include "pageview/uLinkPolicy.h"
#include "platform/ProgramKind.h"

#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {

constexpr int kAboutWidth = 404;
constexpr int kAboutHeight = 288;

// 256 colours or fewer: the splash picture is never shown.
bool LowColourScreen()
{
    // Without a primary screen the answer is false, so the picture is kept.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen && screen->depth() < 9;
}

// The labels are placed by fixed geometry, not by a layout. Without a picture the label stays
// empty, ready for a text or for a pixmap set later.
QLabel* AboutPicture(QWidget* parent, const char* name, const QRect& place, const QPixmap& picture = {})
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(place);
    if (!picture.isNull())
        label->setPixmap(picture);
    return label;
}

QPixmap SplashPicture()
{
    // At 405 x 297 the picture is slightly larger than the 404 x 288 window. A new QPixmap has
    // undefined content, so the gradient must cover its whole area.
    QPixmap picture(kAboutWidth + 1, kAboutHeight + 9);
    QPainter p(&picture);
    QLinearGradient shade(0, 0, 0, picture.height());
    shade.setColorAt(0, QColor(233, 240, 250));
    shade.setColorAt(1, Qt::white);
    p.fillRect(picture.rect(), shade);
    return picture;
}

// A closed book with the program's name on its cover.
QPixmap ProgramPicture(const QString& name)
{
    QPixmap picture(286, 233);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // The parts are painted from back to front: a translucent shadow moved by 6 pixels, the cover,
    // the page edge at the right and the spine at the left.
    const QRectF cover(63, 20, 160, 190);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 150, 150, 90));
    p.drawRoundedRect(cover.translated(6, 6), 6, 6);
    p.setBrush(QColor(28, 78, 140));
    p.drawRoundedRect(cover, 6, 6);
    p.setBrush(QColor(245, 240, 225));
    p.drawRect(QRectF(cover.right() - 10, cover.top() + 6, 8, cover.height() - 12));
    p.setBrush(QColor(18, 55, 100));
    p.drawRect(QRectF(cover.left(), cover.top(), 14, cover.height()));
    p.setPen(QColor(250, 220, 120));
    QFont title(QStringLiteral("Sans Serif"), 15, QFont::Bold);
    p.setFont(title);
    // The title is centred in the cover less its bottom 60 pixels, y 20 to 150, so its middle is
    // at 85. The rule below is drawn at the cover's own middle, y 115, and so runs under a
    // one-line title.
    p.drawText(cover.adjusted(18, 0, -12, -60), Qt::AlignCenter, name);
    p.setPen(QPen(QColor(250, 220, 120), 2));
    p.drawLine(QPointF(cover.left() + 36, cover.center().y()), QPointF(cover.right() - 24, cover.center().y()));
    return picture;
}

QPixmap LogoPicture(const QString& text, const QSize& size, const QColor& colour)
{
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 2));
    p.setBrush(Qt::white);
    // The one-pixel inset leaves room for the 2-pixel pen, which would otherwise be cut off at the
    // edges.
    p.drawRoundedRect(QRectF(1, 1, size.width() - 2, size.height() - 2), 5, 5);
    QFont font(QStringLiteral("Sans Serif"), 11, QFont::Bold);
    p.setFont(font);
    p.drawText(picture.rect(), Qt::AlignCenter, text);
    return picture;
}

} // namespace

std::string TFabout::MakerWebSite() { return std::string("https://") + kProductWebAddress + "/"; }

// Each entry is one line of the scroll and an empty one leaves a gap. The lines are not wrapped,
// so they have to fit the width of Image4.
std::vector<std::string> TFabout::CreditLines()
{
    return {"Tomescribe y Tomeviewer",
            "",
            "Libros de páginas con texto, imágenes,",
            "tablas, marcos, formularios y enlaces.",
            "",
            "Programa",
            "  el equipo de Tomescribe",
            "",
            "Pruebas y ejemplos",
            "  los autores que escribieron sus libros",
            "  con las primeras versiones",
            "",
            "Diccionarios",
            "  los autores de los diccionarios libres",
            "",
            "Gracias a todos los que enviaron",
            "sus comentarios y sus libros.",
            "",
            kProductWebAddress};
}

TFabout::TFabout(QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog)
{
    setObjectName(QStringLiteral("Fabout"));
    setFixedSize(kAboutWidth, kAboutHeight);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    // Must come before the lines below, which use labelv and Image1.
    BuildPictures();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kStepMs);
    connect(Timer1, &QTimer::timeout, this, &TFabout::Timer1Timer);

    m_credits = CreditLines();
    labelv->setText(QStringLiteral("Versión ") + QString::fromStdString(ProgramVersionText()));
    if (platform::programKind() == platform::ProgramKind::Reading)
        Image1->hide();
    // Centred on the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// The child widgets still exist here, as QWidget deletes them after this body, so StopScroll may
// use Timer1 and Image4.
TFabout::~TFabout() { StopScroll(); }

// Creation order is also stacking order: later siblings lie on top, so the full-size Image2 comes
// first and the button and small labels after it.
void TFabout::BuildPictures()
{
    const bool reading = platform::programKind() == platform::ProgramKind::Reading;
    const QString name = reading ? QStringLiteral("Tomeviewer") : QStringLiteral("Tomescribe");
    Image2 = AboutPicture(this, "Image2", QRect(0, 0, kAboutWidth + 1, kAboutHeight + 9), SplashPicture());
    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setGeometry(0, 0, kAboutWidth, kAboutHeight);
    Shape1->setFrameShape(QFrame::Box);
    Shape1->setLineWidth(3);
    Shape1->hide();
    ImageSS = AboutPicture(this, "ImageSS", QRect(0, 0, kAboutWidth, kAboutHeight));
    ImageSS->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    ImageSS->setContentsMargins(0, 0, 8, 4);
    ImageSS->setText(QStringLiteral("Se está cargando..."));
    // The reading build's logo stands at the top right, beside the program's
    // picture, clear of the bottom row where the OK button and the maker's
    // address are.
    const int pictureLeft = reading ? 22 : 59;
    // At 59 the 286-pixel picture is centred in the 404-pixel window, (404 - 286) / 2. At 22 it
    // ends at 308, ten pixels short of ImageRd at 318.
    ImageVorta = AboutPicture(this, "ImageVorta", QRect(pictureLeft, 6, 286, 233), ProgramPicture(name));
    ImageVorta->setCursor(Qt::PointingHandCursor);
    Image4 = AboutPicture(this, "Image4", QRect(30, 60, 345, 121));
    Image4->hide();
    ImageBM = AboutPicture(this, "ImageBM", QRect(8, 243, 160, 39),
                           LogoPicture(QStringLiteral("Tome"), QSize(160, 39), QColor(28, 78, 140)));
    ImageBM->setCursor(Qt::PointingHandCursor);
    ImageRd = AboutPicture(this, "ImageRd", QRect(318, 8, 78, 39),
                           LogoPicture(QStringLiteral("Lectura"), QSize(78, 39), QColor(40, 120, 60)));
    ImageRd->hide();
    Image1 = AboutPicture(this, "Image1", QRect(262, 150, 133, 81),
                          LogoPicture(name, QSize(133, 81), QColor(28, 78, 140)));
    Image1->hide();
    labelv = AboutPicture(this, "labelv", QRect(176, 243, 140, 18));
    LabelBMcom = AboutPicture(this, "LabelBMcom", QRect(176, 262, 160, 18));
    LabelBMcom->setText(QString::fromLatin1(kProductWebAddress));
    LabelBMcom->setCursor(Qt::PointingHandCursor);
    QPalette link = LabelBMcom->palette();
    link.setColor(QPalette::WindowText, Qt::blue);
    LabelBMcom->setPalette(link);
    ImageKo = AboutPicture(this, "ImageKo", QRect(8, 8, 120, 40),
                           LogoPicture(QStringLiteral(":-)"), QSize(120, 40), QColor(160, 60, 40)));
    ImageKo->hide();
    BOk = new QPushButton(QStringLiteral("OK"), this);
    BOk->setObjectName(QStringLiteral("BOk"));
    BOk->setGeometry(340, 252, 56, 28);
    BOk->hide();
    connect(BOk, &QPushButton::clicked, this, [this] {
        StopScroll();
        done(QDialog::Accepted);
    });
    // These labels need the filter to see their clicks first. A press on a label left out, such as
    // labelv, passes on to the dialog, where mousePressEvent closes the window.
    for (QWidget* w : std::initializer_list<QWidget*>{Image2, Shape1, ImageSS, ImageVorta, Image4, ImageBM, Image1,
                                                       LabelBMcom})
        w->installEventFilter(this);
}

// Asks whether the button would be visible within the dialog, so the answer is right even before
// the dialog is shown.
bool TFabout::ShowOk() const { return BOk->isVisibleTo(this); }

void TFabout::SetShowOk(bool on) { BOk->setVisible(on); }

QString TFabout::OkCaption() const { return BOk->text(); }

void TFabout::SetOkCaption(const QString& caption) { BOk->setText(caption); }

// Besides the look this changes the behaviour: with Shape1 visible, ImageVortaClick scrolls the
// credits instead of closing.
void TFabout::ShowFrameInsteadOfPicture()
{
    Image2->hide();
    ImageSS->hide();
    Shape1->show();
    update();
}

void TFabout::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A scroll that was stopped early leaves the picture hidden, as StopScroll does not bring it
    // back, so each show does.
    ImageVorta->show();
    // Having a parent marks the about box, which gets the frame instead of the splash picture.
    if (LowColourScreen() || parentWidget()) {
        Image2->hide();
        Shape1->show();
    }
    // Shown as the about box, nothing is loading.
    if (parentWidget())
        ImageSS->hide();
    if (platform::programKind() == platform::ProgramKind::Reading)
        ImageRd->show();
}

void TFabout::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        // The first two activations leave the splash picture alone; from the third on it gives way
        // to the frame.
        ++m_activations;
        if (m_activations >= 3) {
            Image2->hide();
            Shape1->show();
            update();
        }
    }
}

void TFabout::closeEvent(QCloseEvent* event)
{
    StopScroll();
    QDialog::closeEvent(event);
}

// Can be called repeatedly and in any state, so each way of closing may call it without asking
// whether a scroll is running.
void TFabout::StopScroll()
{
    m_stop = true;
    if (Timer1)
        Timer1->stop();
    m_scroll.reset();
    if (Image4) {
        Image4->clear();
        Image4->hide();
    }
}

void TFabout::CloseClick()
{
    StopScroll();
    done(QDialog::Accepted);
}

void TFabout::ImageBMClick() { CarryOut(DecidePlainLink(MakerWebSite(), std::string())); }

bool TFabout::Scrolling() const { return Timer1->isActive(); }

void TFabout::ImageVortaClick()
{
    // The splash closes instead.
    if (!Shape1->isVisibleTo(this) && !Image1->isVisibleTo(this)) {
        CloseClick();
        return;
    }
    ImageVorta->hide();
    ImageSS->hide();
    // A buffer left from a running scroll is used again; starting over just resets the counters.
    if (!m_scroll)
        m_scroll = std::make_unique<QPixmap>(Image4->size());
    // StopScroll leaves this flag set, and the drawing loop would paint no lines if it stayed so.
    m_stop = false;
    m_step = 0;
    // One step moves the text by kScrollStep pixels, so a line takes kLineHeight / kScrollStep
    // steps and the total is that times the number of lines.
    m_totalSteps = static_cast<int>(m_credits.size()) * (kLineHeight / kScrollStep);
    Image4->show();
    Timer1->start();
}

// Draws one frame of the credits per tick, for steps 0 to m_totalSteps. In the last of these the
// first line index equals the number of lines, so the frame is blank and the text has fully left;
// the next tick cleans up.
void TFabout::Timer1Timer()
{
    const int s = m_step;
    if (s > m_totalSteps || !m_scroll) {
        Timer1->stop();
        // The program's picture returns at the end unless Image1 is showing.
        if (!Image1->isVisibleTo(this))
            ImageVorta->show();
        m_scroll.reset();
        Image4->clear();
        Image4->hide();
        update();
        return;
    }
    m_step = s + 1;
    m_scroll->fill(Qt::white);
    {
        // The inner block ends the painter before the label takes the pixmap, since a pixmap
        // should not be copied while it is being painted on.
        QPainter p(m_scroll.get());
        p.setPen(Qt::black);
        p.setFont(QFont(QStringLiteral("Sans Serif"), 8));
        const int perLine = kLineHeight / kScrollStep;
        const int first = s / perLine;
        for (int i = 0; i <= 9 && !m_stop; ++i) {
            const size_t line = static_cast<size_t>(first + i);
            if (line >= m_credits.size())
                break;
            // The top line gets a zero or negative y and slides out at the upper edge, while the
            // lines after it follow at full line distance.
            const int y = kLineHeight * i - (s % perLine) * kScrollStep;
            p.drawText(QRect(0, y, m_scroll->width(), kLineHeight), Qt::AlignLeft | Qt::AlignTop,
                       QString::fromStdString(m_credits[line]));
        }
    }
    Image4->setPixmap(*m_scroll);
}

void TFabout::keyPressEvent(QKeyEvent* event)
{
    // The modifiers must be exactly Ctrl; Ctrl+Shift+V goes to QDialog. The count is compared for
    // equality, so a third press does not show ImageKo.
    if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_V) {
        ++m_ctrlV;
        if (m_ctrlV == 2)
            ImageKo->show();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFabout::keyReleaseEvent(QKeyEvent* event)
{
    // The release of any key hides the picture, so it shows no longer than the keys are held.
    ImageKo->hide();
    QDialog::keyReleaseEvent(event);
}

void TFabout::mousePressEvent(QMouseEvent* event)
{
    QDialog::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        CloseClick();
}

bool TFabout::eventFilter(QObject* watched, QEvent* event)
{
    // Image1 is the one label with a double-click action: it starts the credits, while a single
    // press opens the web site.
    if (event->type() == QEvent::MouseButtonDblClick && watched == Image1) {
        ImageVortaClick();
        return true;
    }
    if (event->type() != QEvent::MouseButtonPress || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        return QDialog::eventFilter(watched, event);
    if (watched == ImageVorta)
        ImageVortaClick();
    else if (watched == ImageBM || watched == Image1 || watched == LabelBMcom)
        ImageBMClick();
    else if (watched == Image2 || watched == Image4 || watched == ImageSS || watched == Shape1)
        CloseClick();
    else
        return QDialog::eventFilter(watched, event);
    // Returning true ends the event here. Otherwise the press would go on to the dialog, and
    // mousePressEvent would close the window right after the credits or the web site had been
    // started.
    return true;
}
