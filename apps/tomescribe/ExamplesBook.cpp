/*
 * Builds a complete sample book in Spanish inside the TNXHset it is given; the book itself is not
 * saved here. Styles are made first, then empty page objects, and only then the texts, because the
 * texts refer to styles and pages by index. TPageText gathers a page's markup as one string, which
 * becomes the data of the page object. The last page is joined from several such strings, with
 * tags between them that refer to a picture, a table and the parts of a form.
 */
#include "apps/tomescribe/ExamplesBook.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "foundation/u3Utils_entities.h"
#include "platform/CodePage.h"
#include "platform/GifImage.h"
#include "platform/Streams.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Has to name the same encoding as the "windows-1252" given to SetCharSet in BuildExamplesBook.
constexpr int kCodePage = 1252;

// Colours as the book stores them: red in the low byte.
constexpr int32_t Rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// Source literals are UTF-8 and the book's text is single-byte: the "í" of "Título" goes in as C3
// AD and comes out as ED. Plain ASCII is the same in both, so names such as "Arial" can be stored
// without this call.
std::string Local(std::string_view utf8) { return platform::Utf8ToCodePage(std::string(utf8), kCodePage); }

// The look of one named style; fields left at their defaults keep the
// values of a new style (Arial 10, black, margins of 10 pixels).
struct TStyleLook {
    const char* name;
    // AddStyle writes these defaults into the record like any other value: "Texto", which sets
    // only its name, gets size 11, a left margin of 24 and 8 below. AddStyles must name fields in
    // the order they have here, as designated initializers require.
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

// Writes the whole look into a new style object and returns the index that paragraph tags use.
// Font, link colour and right margin are fixed here because all the styles share them.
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

// The returned indexes are kept, so the texts need not know the order of these calls. The style
// names are also listed on the styles page (text[2]), so a renamed or added style needs the same
// change there.
TStyles AddStyles(TNXHset& book)
{
    const int32_t ink = Rgb(0x1F, 0x3A, 0x5F);
    TStyles s{};
    s.title = AddStyle(book, {.name = "Título", .size = 20, .bits = 1, .colour = ink, .above = 12, .below = 14});
    s.heading = AddStyle(book, {.name = "Subtítulo", .size = 14, .bits = 1, .colour = ink, .above = 10, .below = 6});
    s.body = AddStyle(book, {.name = "Texto"});
    // The negative first indent makes the number hang: the first line starts at 56 - 24 = 32 and
    // the following lines at 56.
    s.numbered = AddStyle(book, {.name = "Lista numerada", .numbering = 6, .left = 56, .firstIndent = -24, .below = 4});
    s.note = AddStyle(book, {.name = "Nota", .size = 10, .bits = 2, .colour = Rgb(0x4A, 0x5A, 0x6A), .left = 40,
                             .above = 6, .below = 8});
    s.navigation = AddStyle(book, {.name = "Navegación", .size = 10, .alignment = 2, .above = 18, .below = 6});
    return s;
}

// The paragraph markup of one page, built from UTF-8 texts.
class TPageText {
public:
    // A paragraph has no closing tag; the next call simply starts another. Style index 3 gives "<Z
    // S3 >".
    TPageText& Paragraph(int style)
    {
        m_markup += "<Z S" + std::to_string(style) + " >";
        return *this;
    }
    TPageText& Text(std::string_view utf8)
    {
        // Local comes first, so TextToHtml works on the code page bytes that the book holds. Tags
        // are added to m_markup directly, so TextToHtml gets only the words meant for the reader.
        m_markup += TextToHtml(Local(utf8));
        return *this;
    }
    // A run with its own look (run keys such as "y1" or "cC0392B"), then
    // the paragraph's look again.
    TPageText& Run(std::string_view keys, std::string_view utf8)
    {
        // Run("y1", "enlaces") gives "<Y y1 >enlaces<Y >". The keys enter the tag without
        // conversion, so they must be plain ASCII.
        m_markup += "<Y " + std::string(keys) + " >";
        Text(utf8);
        m_markup += "<Y >";
        return *this;
    }
    TPageText& Link(int32_t page, std::string_view utf8)
    {
        // The tag takes 11 characters and an ending zero, so 16 bytes are enough: page 12 gives
        // "<$0000000c>".
        char tag[16];
        std::snprintf(tag, sizeof tag, "<$%08x>", static_cast<unsigned>(page));
        m_markup += tag;
        Text(utf8);
        m_markup += "<%>";
        return *this;
    }
    // The counted constructor is needed because appending the literal "\0" would add nothing.
    // m_markup stays without the zero, so the text can still grow afterwards; code that joins
    // several pieces removes the zero from all but the last.
    std::string Finished() const { return m_markup + std::string(1, '\0'); }

private:
    std::string m_markup;
};

// Gives the tag by which page markup refers to an object. It looks like Link's opening tag, but no
// "<%>" follows it.
std::string Mark(const TNXHoggetto& object)
{
    char tag[16];
    std::snprintf(tag, sizeof tag, "<$%08x>", static_cast<unsigned>(object.GetId()));
    return tag;
}

// The picture of the objects page: three coloured panels, drawn here and
// stored in the book as a GIF.
TNXHoggetto* AddDemoImage(TNXHset& book)
{
    // The size is repeated in the picture record in BuildExamplesBook, and the places of the
    // panels in its zones, so they have to change together.
    QImage image(240, 90, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    const QColor colours[] = {QColor(41, 128, 185), QColor(39, 174, 96), QColor(192, 57, 43)};
    // The panels start at x = 10, 88 and 166, each 66 wide with a gap of 12; the last ends at 232,
    // inside the 240 of the image.
    for (int i = 0; i < 3; ++i)
        p.fillRect(10 + i * 78, 10, 66, 70, colours[i]);
    // Painting has to be finished before the image is read for the GIF.
    p.end();
    // The folder and the GIF in it are deleted when dir goes out of scope, so the file must be
    // handed to the book before this function returns.
    QTemporaryDir dir;
    if (!dir.isValid())
        return nullptr;
    const std::string path = QDir(dir.path()).filePath("paneles.gif").toStdString();
    // A failure to encode or write the GIF gives null, like a missing temporary folder, and the
    // caller goes on without the picture.
    try {
        TGIFImage gif;
        gif.Assign(image, TGIFColorReduction::Optimized);
        gif.SaveToFile(path);
    } catch (const std::exception&) {
        return nullptr;
    }
    return book.AddImageFile(path);
}

struct TPageRef {
    TNXHoggetto* object;
    const char* title;
};

// The line of links at the foot of every page after the cover.
void AddNavigation(TPageText& text, const TStyles& styles, const std::vector<TPageRef>& pages, std::size_t at)
{
    // Needs at to be 1 or more, as pages[at - 1] is read without a check. On the last of six pages
    // at is 5, 6 < 6 is false, and the line ends without a link forward.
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

    // This is the reading order: AddNavigation takes the neighbours from it, and the numbers in
    // text[n] and id(n) are places in it. A page inserted in the middle shifts all the later ones.
    std::vector<TPageRef> pages = {
        {nullptr, "Bienvenido a Tomescribe"}, {nullptr, "Escribir y dar formato"}, {nullptr, "Los estilos del libro"},
        {nullptr, "Enlaces entre páginas"},   {nullptr, "Guardar el trabajo"},
        {nullptr, "Imágenes, tablas y formularios"},
    };
    // Every page object is made before any text is written, because the cover already links to
    // page 5 and the foot lines link forward.
    for (TPageRef& page : pages) {
        page.object = book.NewObject(TOggettiHel::testoHtml);
        page.object->Rec().Set(RecPage::Title, Local(page.title));
    }
    auto id = [&](std::size_t n) { return pages[n].object->Index(); };
    const std::string red = "cC0392B";

    std::vector<TPageText> text(pages.size());

    // The links repeat the titles of the list above by hand, so a changed title has to be changed
    // here and on the links page as well.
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
        .Paragraph(st.numbered).Link(id(5), "Imágenes, tablas y formularios").Text(": objetos dentro de la página.")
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

    // The objects page: a picture with two clickable zones, a table and a form.
    text[5].Paragraph(st.title).Text("Imágenes, tablas y formularios")
        .Paragraph(st.body)
        .Text("Una página también lleva objetos. En la imagen, cada panel de los extremos es una zona que lleva a "
              "otra página:");
    // Stays empty when AddDemoImage returns null, and the page then carries no picture tag.
    std::string objects;
    if (TNXHoggetto* image = AddDemoImage(book)) {
        TNXHoggetto* picture = book.NewObject(TOggettiHel::immagineNew);
        TObjectRecord& r = picture->Rec();
        r.Set(RecPicture::MainImage, image->Index());
        r.Set(RecPicture::HoverImage, -1);
        r.Set(RecPicture::Align, RecPicture::AlignMiddle);
        r.Set(RecPicture::UnscaledWidth, 240);
        r.Set(RecPicture::UnscaledHeight, 90);
        r.Set(RecPicture::Width, 240);
        r.Set(RecPicture::Height, 90);
        r.Set(RecPicture::AltText, Local("Tres paneles"));
        r.Set(RecPicture::WholeLink, -1);
        // The order matters: all zones are zeroed, then each LinkId becomes -1, and only then does
        // zone() fill slots 0 and 1. Clearing later would wipe those links.
        r.FillRange(RecPicture::Zones, RecZone::Size * RecZone::Count, 0);
        for (int z = 0; z < RecZone::Count; ++z)
            r.SetInt32At(RecPicture::Zones + RecZone::Size * z + RecZone::LinkId, -1);
        // slot has to be below RecZone::Count, since the offset is Zones + Size * slot with no
        // check. Top, width and height are those of the panels drawn in AddDemoImage.
        auto zone = [&](int slot, int32_t link, int left) {
            const int at = RecPicture::Zones + RecZone::Size * slot;
            r.SetInt32At(at + RecZone::LinkId, link);
            r.SetInt16At(at + RecZone::Left, static_cast<int16_t>(left));
            r.SetInt16At(at + RecZone::Top, 10);
            r.SetInt16At(at + RecZone::Width, 66);
            r.SetInt16At(at + RecZone::Height, 70);
        };
        // The left edges 10 and 166 are those of the first and third panels (10 + 2 * 78 = 166);
        // the middle one gets no zone, in keeping with the page's text.
        zone(0, pages[0].object->GetId(), 10);
        zone(1, pages[1].object->GetId(), 166);
        objects = Mark(*picture);
    }
    std::string markup = text[5].Finished();
    markup.pop_back(); // the closing zero comes at the end
    markup += objects;

    TNXHoggetto* table = book.NewObject(TOggettiHel::tabellaHtml);
    TObjectRecord& t = table->Rec();
    // Rows times columns has to match the cells that follow the table's tag: 2 * 3 = 6 calls of
    // cell.
    t.Set(RecTable::Rows, 2);
    t.Set(RecTable::Columns, 3);
    t.Set(RecTable::WidthInPercent, 1);
    t.Set(RecTable::WidthPercent, 80);
    t.Set(RecTable::CellPadding, 3);
    t.Set(RecTable::CellSpacing, 2);
    t.Set(RecTable::Border, 1);
    t.Set(RecTable::Background, -1);
    // A kind takes one byte and a size two, so the sizes go at offsets 0, 2 and 4 from
    // ColumnSizes. The bound repeats the number of columns set above.
    for (int c = 0; c < 3; ++c) {
        t.SetByteAt(RecTable::ColumnKinds.offset + c, 0);
        t.SetInt16At(RecTable::ColumnSizes + 2 * c, 10);
    }
    // A cell is a whole paragraph followed by "<T>". Its closing zero is cut off because more
    // markup comes after it.
    auto cell = [&](std::string_view utf8) {
        TPageText c;
        c.Paragraph(st.body).Text(utf8);
        std::string m = c.Finished();
        m.pop_back();
        return m + "<T>";
    };
    TPageText tableIntro;
    tableIntro.Paragraph(st.body).Text("Una tabla con tres columnas; escriba en cualquiera de sus celdas:");
    std::string intro = tableIntro.Finished();
    intro.pop_back();
    markup += intro + "<Z S" + std::to_string(st.body) + " >" + Mark(*table) + cell("Objeto") + cell("Dónde")
              + cell("Para qué") + cell("Tabla") + cell("En el texto") + cell("Ordenar datos");

    TNXHoggetto* start = book.NewObject(TOggettiHel::inizioForm);
    start->Rec().Set(RecFormStart::Subtype, 2);
    start->Rec().Set(RecFormStart::Action, std::string("http://127.0.0.1:8000/formulario"));
    // name and value are stored as they come, so a caller with accented text must pass it through
    // Local first.
    auto field = [&](uint8_t subtype, const std::string& name, const std::string& value) {
        TNXHoggetto* f = book.NewObject(TOggettiHel::inputStat);
        TObjectRecord& r = f->Rec();
        r.Set(RecFormField::Subtype, subtype);
        r.Set(RecFormField::Name, name);
        r.Set(RecFormField::Value, value);
        r.Set(RecFormField::Width, 20);
        r.Set(RecFormField::ShowValue, 1);
        r.Set(RecFormField::Checked, 0);
        r.Set(RecFormField::MultiSelect, 0);
        return f;
    };
    TNXHoggetto* name = field(1, "nombre", Local("Su nombre"));
    TNXHoggetto* news = field(7, "noticias", "si");
    TNXHoggetto* button = book.NewObject(TOggettiHel::bottoneCGI);
    button->Rec().Set(RecButton::Subtype, 1);
    button->Rec().Set(RecButton::Name, std::string("enviar"));
    button->Rec().Set(RecButton::Caption, std::string("Enviar"));
    button->Rec().Set(RecButton::Image, -1);
    button->Rec().Set(RecButton::Target, -1);
    TPageText form;
    form.Paragraph(st.body).Text("Y un formulario, que el lector envía desde Tomeviewer:");
    std::string formText = form.Finished();
    formText.pop_back();
    // The tags set the order on the page: form start, "nombre", "noticias" with its words after
    // it, then the button. Those words skip TextToHtml, which works because they hold no markup
    // characters.
    markup += formText + "<Z S" + std::to_string(st.body) + " >" + Mark(*start) + Mark(*name) + " " + Mark(*news)
              + Local(" Recibir noticias ") + Mark(*button);
    TPageText foot;
    AddNavigation(foot, st, pages, 5);
    // This piece keeps its closing zero, the only one in the joined page.
    markup += foot.Finished();
    pages[5].object->SetMemoryData(std::make_unique<TMemoryStream>(markup));

    // Stops one short: of six pages it handles 0 to 4. Page 5 already has its data from markup,
    // and text[5] holds only the opening of that page.
    for (std::size_t n = 0; n + 1 < pages.size(); ++n)
        pages[n].object->SetMemoryData(std::make_unique<TMemoryStream>(text[n].Finished()));

    header.Set(BookHdr::CoverPage, id(0));
    header.Set(BookHdr::SummaryPage, id(0));
    // Comes last, once all objects and header values are in, so that a freshly made book does not
    // count as changed.
    book.SetModified(false);
}
