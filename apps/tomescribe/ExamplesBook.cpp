#include "apps/tomescribe/ExamplesBook.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "foundation/u3Utils_entities.h"
#include "platform/CodePage.h"
#include "platform/Streams.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kCodePage = 1252;

// Colours as the book stores them: red in the low byte.
constexpr int32_t Rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

std::string Local(std::string_view utf8) { return platform::Utf8ToCodePage(std::string(utf8), kCodePage); }

// The look of one named style; fields left at their defaults keep the
// values of a new style (Arial 10, black, margins of 10 pixels).
struct TStyleLook {
    const char* name;
    int size = 11;
    uint8_t bits = 0; // bit 0 bold, bit 1 italic
    int32_t colour = 0;
    uint8_t alignment = 0; // 0 left, 2 centre
    uint8_t numbering = 0; // 6 numbered
    int left = 24;
    int firstIndent = 0;
    int above = 0;
    int below = 8;
};

int AddStyle(TNXHset& book, const TStyleLook& look)
{
    TNXHoggetto* style = book.NewObject(TOggettiHel::stileParagrafo);
    style->SetName(Local(look.name));
    auto& rec = style->Rec();
    rec.Set(RecStyle::FontName, std::string("Arial"));
    rec.Set(RecStyle::FontSize, static_cast<int16_t>(look.size));
    rec.Set(RecStyle::FontStyle, look.bits);
    rec.Set(RecStyle::TextColor, look.colour);
    rec.Set(RecStyle::LinkColor, Rgb(0x1A, 0x5F, 0xB4));
    rec.Set(RecStyle::Alignment, look.alignment);
    rec.Set(RecStyle::Numbering, look.numbering);
    rec.Set(RecStyle::LeftMargin, static_cast<int16_t>(look.left));
    rec.Set(RecStyle::RightMargin, static_cast<int16_t>(24));
    rec.Set(RecStyle::FirstIndent, static_cast<int16_t>(look.firstIndent));
    rec.Set(RecStyle::SpaceAbove, static_cast<int16_t>(look.above));
    rec.Set(RecStyle::SpaceBelow, static_cast<int16_t>(look.below));
    return style->Index();
}

// The named styles of the book, by their index in its style list.
struct TStyles {
    int title;
    int heading;
    int body;
    int numbered;
    int note;
    int navigation;
};

TStyles AddStyles(TNXHset& book)
{
    const int32_t ink = Rgb(0x1F, 0x3A, 0x5F);
    TStyles s{};
    s.title = AddStyle(book, {.name = "Título", .size = 20, .bits = 1, .colour = ink, .above = 12, .below = 14});
    s.heading = AddStyle(book, {.name = "Subtítulo", .size = 14, .bits = 1, .colour = ink, .above = 10, .below = 6});
    s.body = AddStyle(book, {.name = "Texto"});
    s.numbered = AddStyle(book, {.name = "Lista numerada", .numbering = 6, .left = 56, .firstIndent = -24, .below = 4});
    s.note = AddStyle(book, {.name = "Nota", .size = 10, .bits = 2, .colour = Rgb(0x4A, 0x5A, 0x6A), .left = 40,
                             .above = 6, .below = 8});
    s.navigation = AddStyle(book, {.name = "Navegación", .size = 10, .alignment = 2, .above = 18, .below = 6});
    return s;
}

// The paragraph markup of one page, built from UTF-8 texts.
class TPageText {
public:
    TPageText& Paragraph(int style)
    {
        m_markup += "<Z S" + std::to_string(style) + " >";
        return *this;
    }
    TPageText& Text(std::string_view utf8)
    {
        m_markup += TextToHtml(Local(utf8));
        return *this;
    }
    // A run with its own look (run keys such as "y1" or "cC0392B"), then
    // the paragraph's look again.
    TPageText& Run(std::string_view keys, std::string_view utf8)
    {
        m_markup += "<Y " + std::string(keys) + " >";
        Text(utf8);
        m_markup += "<Y >";
        return *this;
    }
    TPageText& Link(int32_t page, std::string_view utf8)
    {
        char tag[16];
        std::snprintf(tag, sizeof tag, "<$%08x>", static_cast<unsigned>(page));
        m_markup += tag;
        Text(utf8);
        m_markup += "<%>";
        return *this;
    }
    std::string Finished() const { return m_markup + std::string(1, '\0'); }

private:
    std::string m_markup;
};

struct TPageRef {
    TNXHoggetto* object;
    const char* title;
};

// The line of links at the foot of every page after the cover.
void AddNavigation(TPageText& text, const TStyles& styles, const std::vector<TPageRef>& pages, std::size_t at)
{
    text.Paragraph(styles.navigation);
    text.Link(pages[at - 1].object->Index(), "« Anterior");
    text.Text("      ");
    text.Link(pages[0].object->Index(), "Contenido");
    if (at + 1 < pages.size()) {
        text.Text("      ");
        text.Link(pages[at + 1].object->Index(), "Siguiente »");
    }
}

} // namespace

void BuildExamplesBook(TNXHset& book)
{
    book.NewBook();
    book.SetCharSet("windows-1252");
    auto& header = book.Header();
    header.Set(BookHdr::Title, Local("Tomescribe: libro de ejemplos"));
    header.Set(BookHdr::Author, std::string("Tomescribe"));
    header.Set(BookHdr::Language, static_cast<int16_t>(1034));
    header.Set(BookHdr::PixelsPerInch, static_cast<int16_t>(96));

    const TStyles st = AddStyles(book);

    std::vector<TPageRef> pages = {
        {nullptr, "Bienvenido a Tomescribe"}, {nullptr, "Escribir y dar formato"}, {nullptr, "Los estilos del libro"},
        {nullptr, "Enlaces entre páginas"},   {nullptr, "Guardar el trabajo"},
    };
    for (TPageRef& page : pages) {
        page.object = book.NewObject(TOggettiHel::testoHtml);
        page.object->Rec().Set(RecPage::Title, Local(page.title));
    }
    auto id = [&](std::size_t n) { return pages[n].object->Index(); };
    const std::string red = "cC0392B";

    std::vector<TPageText> text(pages.size());

    text[0]
        .Paragraph(st.title).Text("Bienvenido a Tomescribe")
        .Paragraph(st.body)
        .Text("Este libro de ejemplos es lo primero que abre Tomescribe. Está hecho con el mismo programa que tiene "
              "delante: cada página es texto con formato, y las palabras en azul subrayadas son ")
        .Run("y1", "enlaces")
        .Text(" que llevan a otras páginas del libro.")
        .Paragraph(st.body)
        .Text("Todo lo que ve aquí se puede cambiar. Escriba, borre, pruebe: el libro está para practicar.")
        .Paragraph(st.heading).Text("Contenido")
        .Paragraph(st.numbered).Link(id(1), "Escribir y dar formato").Text(": escribir, borrar y mover texto.")
        .Paragraph(st.numbered).Link(id(2), "Los estilos del libro").Text(": títulos, texto y notas con un aspecto común.")
        .Paragraph(st.numbered).Link(id(3), "Enlaces entre páginas").Text(": cómo se pasa de una página a otra.")
        .Paragraph(st.numbered).Link(id(4), "Guardar el trabajo").Text(": dónde queda lo que escribe.")
        .Paragraph(st.note)
        .Text("Para seguir un enlace, haga doble clic sobre él, o ponga el cursor dentro del enlace y pulse F2.");

    text[1]
        .Paragraph(st.title).Text("Escribir y dar formato")
        .Paragraph(st.body)
        .Text("Haga clic en cualquier punto de esta página y escriba: el texto cambia en el momento, tal como lo verá "
              "quien lea el libro. Intro empieza un párrafo nuevo; Retroceso y Supr borran.")
        .Paragraph(st.body)
        .Text("Dentro de un párrafo cada palabra puede tener su propio aspecto: ")
        .Run("y1", "negrita").Text(", ")
        .Run("y2", "cursiva").Text(", ")
        .Run("y4", "subrayada").Text(", ")
        .Run(red, "de otro color").Text(" o ")
        .Run("s14", "más grande").Text(".")
        .Paragraph(st.heading).Text("Mover un trozo de texto")
        .Paragraph(st.numbered).Text("Seleccione el texto: arrastre el ratón sobre él, o use Mayús y las flechas.")
        .Paragraph(st.numbered).Text("Pulse Ctrl+X para cortarlo, o Ctrl+C si solo quiere copiarlo.")
        .Paragraph(st.numbered).Text("Haga clic donde lo quiere poner y pulse Ctrl+V.")
        .Paragraph(st.body)
        .Text("También puede arrastrar con el ratón el texto seleccionado hasta su nuevo sitio.")
        .Paragraph(st.note)
        .Text("Los números de esta lista los pone el programa: si añade o borra un paso, los demás se numeran de "
              "nuevo solos.");
    AddNavigation(text[1], st, pages, 1);

    text[2]
        .Paragraph(st.title).Text("Los estilos del libro")
        .Paragraph(st.body)
        .Text("Un estilo es un nombre para un aspecto: tipo y tamaño de letra, color, márgenes, alineación y "
              "numeración. Cada párrafo de este libro usa uno de sus estilos, y por eso todas las páginas se "
              "parecen.")
        .Paragraph(st.body).Text("Este libro tiene estos estilos:")
        .Paragraph(st.numbered).Run("y1", "Título").Text(": el encabezado grande de cada página.")
        .Paragraph(st.numbered).Run("y1", "Subtítulo").Text(": los apartados dentro de una página.")
        .Paragraph(st.numbered).Run("y1", "Texto").Text(": los párrafos normales, como este.")
        .Paragraph(st.numbered).Run("y1", "Lista numerada").Text(": los pasos y las enumeraciones.")
        .Paragraph(st.numbered).Run("y1", "Nota").Text(": los consejos, en cursiva y con sangría.")
        .Paragraph(st.numbered).Run("y1", "Navegación").Text(": la línea de enlaces al pie de cada página.")
        .Paragraph(st.note)
        .Text("Un estilo guarda el aspecto en un solo sitio: si cambia el estilo, cambian a la vez todos los "
              "párrafos que lo usan.");
    AddNavigation(text[2], st, pages, 2);

    text[3]
        .Paragraph(st.title).Text("Enlaces entre páginas")
        .Paragraph(st.body)
        .Text("Un enlace es un trozo de texto que lleva a otra página. En este libro los enlaces se ven en azul y "
              "subrayados, como este, que vuelve a la ")
        .Link(id(0), "portada")
        .Text(".")
        .Paragraph(st.body)
        .Text("Mientras edita, un solo clic en un enlace solo coloca el cursor, para que pueda corregir su texto "
              "como cualquier otro. Para seguirlo, haga doble clic sobre él, o ponga el cursor dentro y pulse F2.")
        .Paragraph(st.heading).Text("Recorrer este libro")
        .Paragraph(st.numbered).Link(id(0), "Bienvenido a Tomescribe")
        .Paragraph(st.numbered).Link(id(1), "Escribir y dar formato")
        .Paragraph(st.numbered).Link(id(2), "Los estilos del libro")
        .Paragraph(st.numbered).Link(id(4), "Guardar el trabajo");
    AddNavigation(text[3], st, pages, 3);

    text[4]
        .Paragraph(st.title).Text("Guardar el trabajo")
        .Paragraph(st.body)
        .Text("Lo que escribe queda en el libro abierto hasta que lo guarda con el botón Guardar de la barra de "
              "herramientas.")
        .Paragraph(st.body)
        .Text("Este libro está en la carpeta de ejemplos del programa; por eso, antes de guardarlo, Tomescribe "
              "pregunta si de verdad quiere guardarlo ahí. Responda ")
        .Run("y1", "Sí")
        .Text(" para conservar sus cambios en este mismo libro, o ")
        .Run("y1", "No")
        .Text(" para elegir otro nombre y otra carpeta.")
        .Paragraph(st.note)
        .Text("La próxima vez que abra el libro encontrará sus cambios tal como los dejó.");
    AddNavigation(text[4], st, pages, 4);

    for (std::size_t n = 0; n < pages.size(); ++n)
        pages[n].object->SetMemoryData(std::make_unique<TMemoryStream>(text[n].Finished()));

    header.Set(BookHdr::CoverPage, id(0));
    header.Set(BookHdr::SummaryPage, id(0));
    book.SetModified(false);
}
