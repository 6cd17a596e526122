/*
 * Shows one tip at a time, picked at random, in a small window that stays on top. The constructor
 * builds the widgets and leaves the tip text empty; showEvent picks the first tip, so m_tips has
 * to be filled before the window is shown. Closing the dialog ends in done, which writes the
 * "TipPassed" option, while the state of the check box is written only when the close button is
 * used.
 */
#include "authoring/u3FormTips.h"

#include "foundation/tvAPIThing.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uHelpKey.h"
#include "pageview/uLinkPolicy.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

std::vector<std::string> TTipForm::BuiltInTips()
{
    // The strings are UTF-8, as ShowTip expects. Each one needs its comma: without it the compiler
    // joins two neighbouring literals into a single long tip and reports no error. Their order
    // does not matter, since tips are drawn at random.
    return {
        "Para repetir una búsqueda o una Búsqueda y Remplazo utilice el F3.",
        "Se puede navegar por los enlaces con hacer click dos veces o con F9.",
        "Con F11 se pasa de la edición a la vista previa y de vuelta.",
        "Tomescribe guarda una copia del libro antes de guardarlo de nuevo, si así lo elige en las opciones.",
        "Con Ctrl+Z se deshace el último cambio; la lista del botón Deshacer muestra todos los pasos.",
        "Se puede arrastrar un texto seleccionado de un cuadro a otro.",
        "Los archivos soltados en la página se insertan donde se sueltan.",
        "El árbol de capítulos se muestra con Ver > Árbol y se ordena arrastrando las páginas.",
        "Cada página puede tener sus notas: Ver > Notas las muestra al lado de la página.",
        "Página +1 y Página -1 recorren el libro en el orden del árbol de capítulos.",
        "El cuadro del número de página lleva directamente a la página escrita.",
        "Los botones Atrás y Adelante recorren las páginas visitadas.",
        "La lista de la historia muestra todas las páginas visitadas en este libro y en otros.",
        "Un enlace especial puede abrir la página en una ventana propia o en una ventana emergente.",
        "Los estilos de párrafo se cambian para todo el libro con Formato > Estilos.",
        "Un párrafo cambiado a mano conserva sus cambios aunque se cambie su estilo.",
        "Insertar > Tabla ofrece tablas con filas de color alternas ya preparadas.",
        "Con el botón derecho sobre una imagen se llega a sus propiedades y a sus zonas.",
        "Una imagen puede tener zonas sensibles, cada una con su propio enlace.",
        "Las imágenes del libro se guardan una sola vez aunque aparezcan en muchas páginas.",
        "El álbum de imágenes muestra todas las imágenes del libro y las que ya no se usan.",
        "Los archivos incluidos viajan dentro del libro y se abren desde sus enlaces.",
        "Las palabras clave ayudan al lector a encontrar las páginas con la búsqueda por palabra clave.",
        "La búsqueda del hipertexto muestra qué páginas enlazan con la página actual.",
        "El recuento de palabras cuenta la selección, la página o todo el libro.",
        "Se puede exportar el libro como sitio HTML, como texto, como RTF o como libro electrónico.",
        "Se pueden importar páginas de archivos RTF, HTML, de texto y de Word.",
        "Un libro electrónico independiente se abre sin instalar ningún programa.",
        "El Programa de Lectura muestra los libros sin permitir cambiarlos.",
        "Una contraseña de edición protege el libro contra los cambios.",
        "Las páginas protegidas piden su contraseña una sola vez al lector.",
        "Los marcos dividen la página en partes que muestran otras páginas.",
        "Una disposición de marcos guardada se puede cargar en otra página.",
        "La cabecera y el pie de página se comparten entre muchas páginas.",
        "El fondo de una página puede ser un color o una imagen.",
        "Los formularios pueden tener campos de texto, casillas y botones.",
        "Los objetos de la página se alinean con la cuadrícula mientras se arrastran.",
        "La ortografía se revisa mientras se escribe; el botón derecho ofrece sugerencias.",
        "El idioma de la revisión ortográfica es el idioma del libro.",
        "Las opciones del programa se guardan para la próxima vez.",
        "Las ventanas recuerdan su posición; las opciones permiten reiniciarlas.",
        "Los enlaces a direcciones de Internet se abren en el navegador.",
        "Los enlaces a programas piden permiso antes de abrirlos.",
        "Una presentación muestra las páginas una tras otra, cada una con su tiempo.",
        "Insertar > Contenidos escribe una lista enlazada de las páginas del libro.",
        "Una página nueva se puede crear desde un patrón.",
        "Se pueden copiar páginas de otro libro con sus imágenes.",
        "El libro se imprime entero en el orden del árbol de capítulos, o sólo la página mostrada.",
        "Al imprimir se puede elegir la impresora o imprimir en un archivo PDF.",
        "La barra de herramientas se puede mover y esconder desde el menú Opciones.",
        "Tomescribe muestra en el título el nombre del libro abierto.",
        "Con Ctrl+C y Ctrl+V se copia y se pega texto entre libros.",
    };
}

TTipForm::TTipForm(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    InstallHelpKey(this);
    setObjectName(QStringLiteral("TipForm"));
    // Has to come before the centring at the end, which works from this size. As the window cannot
    // grow, long tips depend on the word wrap of TipText.
    setFixedSize(450, 265);
    auto* layout = new QVBoxLayout(this);
    Header = new QLabel(QStringLiteral("Welcome!"), this);
    Header->setObjectName(QStringLiteral("Header"));
    QFont big = Header->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    Header->setFont(big);
    layout->addWidget(Header);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    // A plain child widget does not paint its own background, so without this the tooltip colour
    // set below would not show. The labels created inside the panel inherit the palette, and with
    // it the matching text colour.
    panel->setAutoFillBackground(true);
    QPalette info = panel->palette();
    info.setColor(QPalette::Window, info.color(QPalette::ToolTipBase));
    info.setColor(QPalette::WindowText, info.color(QPalette::ToolTipText));
    panel->setPalette(info);
    auto* inside = new QHBoxLayout(panel);
    auto* picture = new QLabel(panel);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    picture->setAlignment(Qt::AlignTop);
    inside->addWidget(picture);
    auto* texts = new QVBoxLayout;
    TipHelp = new QLabel(QString::fromUtf8("¿Sabías...?"), panel);
    TipHelp->setObjectName(QStringLiteral("TipHelp"));
    QFont bold = TipHelp->font();
    bold.setBold(true);
    TipHelp->setFont(bold);
    TipText = new QLabel(panel);
    TipText->setObjectName(QStringLiteral("TipText"));
    TipText->setWordWrap(true);
    TipText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    texts->addWidget(TipHelp);
    // The stretch of 1 gives the tip all the height that the heading above it leaves over.
    texts->addWidget(TipText, 1);
    inside->addLayout(texts, 1);
    layout->addWidget(panel, 1);

    LabelAV = new QLabel(QStringLiteral("(If the program stalls here, please better configure your Antivirus / Protection)"),
                         this);
    LabelAV->setObjectName(QStringLiteral("LabelAV"));
    LabelAV->setCursor(Qt::PointingHandCursor);
    LabelAV->setWordWrap(true);
    // QLabel has no clicked signal, so clicks on this label are caught in eventFilter.
    LabelAV->installEventFilter(this);
    layout->addWidget(LabelAV);

    auto* row = new QHBoxLayout;
    ShowAtStart = new QCheckBox(QString::fromUtf8("Mostrar en próximo comienzo de la aplicación"), this);
    ShowAtStart->setObjectName(QStringLiteral("ShowAtStart"));
    // The box starts ticked whatever "TipOfTheDay" holds; the option is written in OkClick and not
    // read here.
    ShowAtStart->setChecked(true);
    Next = new QPushButton(QString::fromUtf8("&Próximo >"), this);
    Next->setObjectName(QStringLiteral("Next"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Next is added first.
    // Switching it off leaves CloseBtn as the button that Enter presses.
    Next->setAutoDefault(false);
    CloseBtn = new QPushButton(QStringLiteral("&Cerrar"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    row->addWidget(ShowAtStart, 1);
    row->addWidget(Next);
    row->addWidget(CloseBtn);
    layout->addLayout(row);
    connect(Next, &QPushButton::clicked, this, &TTipForm::NextClick);
    connect(CloseBtn, &QPushButton::clicked, this, &TTipForm::OkClick);
    // Puts the window's middle on the middle of the free screen area. With 1920 by 1040 free from
    // 0, 0, the centres are 959, 519 and 224, 132, so the window goes to 735, 387. With no screen
    // it stays where the system places it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TTipForm::~TTipForm() = default;

// index must lie between 0 and m_tips.size() - 1; the vector is read without a check.
void TTipForm::ShowTip(int index)
{
    m_shown = index;
    TipText->setText(QString::fromStdString(m_tips[static_cast<size_t>(index)]));
}

void TTipForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Makes sure there is at least one entry, so the draw below has a valid index. A second show
    // finds the list filled and adds nothing.
    if (m_tips.empty())
        m_tips.push_back("No tips available !");
    // With a single tip the button could only bring the same text again.
    Next->setEnabled(m_tips.size() > 1);
    // bounded(n) gives 0 to n - 1, so every tip can come up and the index stays in range. Each
    // show event draws anew, so a window shown again may hold another tip.
    ShowTip(static_cast<int>(QRandomGenerator::global()->bounded(static_cast<quint32>(m_tips.size()))));
}

void TTipForm::NextClick()
{
    // An empty list has no valid index to draw.
    if (m_tips.empty())
        return;
    // The same tip may come again.
    ShowTip(static_cast<int>(QRandomGenerator::global()->bounded(static_cast<quint32>(m_tips.size()))));
}

void TTipForm::OkClick()
{
    // Written before accept, which closes the dialog. Leaving with Escape or the window's own
    // close button does not pass here, so the stored choice then stays as it was.
    WriteOption("TipOfTheDay", ShowAtStart->isChecked() ? "1" : "0");
    accept();
}

void TTipForm::done(int result)
{
    // accept, reject and closing the window all lead to done, so the option is written whichever
    // way the user leaves.
    WriteOption("TipPassed", "44");
    QDialog::done(result);
}

void TTipForm::LabelAVClick()
{
    // The program's version ends the address. The link is first judged by DecidePlainLink, and
    // CarryOut acts on that decision, so this window opens nothing by itself.
    const std::string page = std::string("https://") + kProductWebAddress + "/spa/contact/?trct-" + ProgramVersionText();
    CarryOut(DecidePlainLink(page, std::string()));
}

bool TTipForm::eventFilter(QObject* watched, QEvent* event)
{
    // Acts on release, as a button does, and returns true so that the label does not handle the
    // event as well. Everything else goes on to QDialog.
    if (watched == LabelAV && event->type() == QEvent::MouseButtonRelease) {
        LabelAVClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
