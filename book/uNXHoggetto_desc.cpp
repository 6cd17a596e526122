// Names and descriptions of stored objects: the captions that lists, trees,
// hints and the link dialog show, in the book's own (Spanish) wording. The
// texts are book bytes in the book's code page: the program's own words,
// written here in the Windows Latin code page, are put into that page
// (In) before they meet the book's names.
#include "book/uNXHoggetto.h"
#include "book/uNXHfile.h"
#include "book/uNXHset.h"
#include "book/uNXHtext.h"
#include "foundation/u3Utils_entities.h"
#include "foundation/u3Utils_files.h"
#include "platform/ProgramKind.h"
#include "platform/Streams.h"

namespace {

const char* const kCrLf = "\r\n";

std::string Num(int64_t n) { return std::to_string(n); }

std::string BeforeBar(const std::string& text)
{
    const size_t bar = text.find('|');
    return bar == std::string::npos ? text : text.substr(0, bar);
}

// With a start position of 0, rfind can only match at the beginning, so long texts are not
// searched. The comparison is case-sensitive.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// An id as a page instance resolves it: ids of book objects only (the
// page-local link numbers belong to the instance itself).
TNXHoggetto* ResolveBookId(const TNXHset* book, int32_t id)
{
    // The upper byte of an id is the type, so the limit 0x8000000 (8 shl 24) lets types 0 to 7
    // through. 0x07000005 is looked up, while 0x0A000005 (a command link) and -1 give null.
    if (!book || id < 0 || id >= 0x8000000)
        return nullptr;
    return book->FindObjectById(id);
}

// Finds an object through the page that shows the control instead of through the book. Null when
// there is no control yet or no control factory, so callers must test the result.
TNXHoggetto* ResolveOnControl(QObject* control, int32_t id)
{
    if (!control)
        return nullptr;
    TObjectControlFactory* f = BookServices::Controls();
    return f ? f->ResolveOnControlPage(control, id) : nullptr;
}

// The phrase for a window mode, to be completed by AuthoringDescription. Mode 1 ends in an open
// quote that the caller closes after the window name; mode 6 has no phrase because the caller
// words the jump to an anchor itself.
std::string WindowModeText(uint8_t mode)
{
    switch (mode) {
    case 0: return "Remplazar la ventana corriente con";
    case 1: return "Remplace el marco \"";
    case 2: return "crear en ventana independiente";
    case 3: return "crear nuevo browser";
    case 4: return "crear en popup";
    case 5: return "saltar a";
    case 7: return "crear en mouseover popup";
    default: return {};
    }
}

std::string TargetKindText(TNXHset* book, uint8_t kind)
{
    switch (kind) {
    case 0: return ProgramTextIn(book, "la p\xE1gina");
    case 1: return "conjunto de marcos";
    default: return "destino";
    }
}

// A value a form field shows in its description; a password never shows.
std::string ShownFieldValue(uint8_t kind, const std::string& value)
{
    // The mask has a fixed length, so it does not give away how long the password is. An empty
    // value stays empty and shows as "()".
    if (kind == 2 && !value.empty())
        return "********";
    return value;
}

} // namespace

std::string TNXHoggetto::AttributeSuffix() const
{
    // A description must still appear when the attribute stream cannot be read, so a failure here
    // only drops the suffix.
    try {
        if (!m_attr || m_attr->Size() < 6)
            return {};
        return std::string(kCrLf) + "----------" + kCrLf + ReadTextAfterHeader(m_attr.get());
    } catch (const std::exception&) {
        return {};
    }
}

// Builds the caption from the record and the data. Any type other than a command link is read as a
// marker, so call it for types 10 and 11 only. AuthoringDescription also uses some of these texts
// as prefixes, so a change here shows there too.
std::string TNXHoggetto::GeneratedName() const
{
    const auto In = [this](const char* latin) { return ProgramTextIn(m_owner, latin); };
    const uint8_t kind = Subtype();
    if (m_type == T(TOggettiHel::speclink)) {
        const std::string window = m_rec.Get(RecCommand::WindowName);
        switch (kind) {
        case 1: {
            // Window mode 6 jumps to an anchor of the current page, so there is no target whose
            // name could be shown.
            if (m_rec.Get(RecCommand::WindowMode) == 6)
                return "--";
            const TNXHoggetto* target = m_owner ? m_owner->FindObjectById(m_rec.Get(RecCommand::Target)) : nullptr;
            return target ? target->GetName() : std::string();
        }
        case 2: return "Cierre ventana: " + window;
        case 3: return "Ventana Palabras Claves";
        case 4: return In("p\xE1gina previa");
        case 5: return In("pr\xF3xima p\xE1gina");
        case 6: return In("Importaci\xF3n autom\xE1tica");
        case 7: return "Agregar al canasto de compras: ";
        case 8: return "Imprimir marco / ventana actual.";
        case 9: return "Imprimir marco / ventana: " + window;
        case 10: return "Enlace \"plugin\": ";
        default: return {};
        }
    }
    // Markers.
    const int32_t ref = m_rec.Get(RecMarker::Reference);
    // An unknown reference gives an empty name, which leaves the label of the caption standing
    // alone.
    const auto referredName = [&]() -> std::string {
        const TNXHoggetto* o = m_owner ? m_owner->FindObjectById(ref) : nullptr;
        return o ? o->GetName() : std::string();
    };
    switch (kind) {
    case 10: {
        const std::string data = ReadDataBytes();
        return DecodeEntitiesRange(data.data(), data.data() + data.size());
    }
    case 11: case 12: return m_attr ? ReadTextAfterHeader(m_attr.get()) : std::string();
    case 13: return referredName();
    case 14: return "Ancla: a" + Num(ref);
    case 21: return In("Referencia a la im\xE1gen: ") + referredName();
    case 22: return In("Referencia a la p\xE1gina o al enlace: ") + referredName();
    case 23: return In("Todo el texto de la p\xE1gina #: ") + referredName();
    case 24: return "Referencia al objeto principal: " + referredName();
    case 25: return In("Tama\xF1o de X");
    // The literal is split because a hex escape takes every hex digit that follows; unsplit, the
    // "a" would become part of the character code.
    case 26: return In("Tam\xF1" "ano de Y");
    case 27: case 28: {
        const std::string data = ReadDataBytes();
        return data.empty() ? "File #" + Num(ref) : data;
    }
    default: return {};
    }
}

// Entry point for captions. Free objects are answered first, so their records are never
// interpreted; then the kind of program picks the wording. Descriptions of link targets come back
// through here, so a nested text follows the same program kind. ReaderDescription hands the types
// it does not word itself to AuthoringDescription.
std::string TNXHoggetto::GetDescription() const
{
    if (IsFree())
        return "Indefinido.";
    return platform::isReadingProgram() ? ReaderDescription() : AuthoringDescription();
}

// Builds "caption|explanation" by type, though some types give a text without a bar. Types without
// a case give an empty text. Form objects and command links end with the attribute text, even when
// their own part is empty.
std::string TNXHoggetto::AuthoringDescription() const
{
    const auto In = [this](const char* latin) { return ProgramTextIn(m_owner, latin); };
    const std::string name = GetName();
    const uint8_t kind = Subtype();
    switch (m_type) {
    // A page "Intro" at index 12 gives "Intro|Enlace a: Intro (12)". The reader's version leaves
    // the index out.
    case 0: return name + "|Enlace a: " + name + " (" + Num(m_index) + ")";
    case 1: {
        std::string file;
        bool thisBook = false;
        int32_t page = -1; // a description never asks for the CD folder
        if (m_owner && m_owner->ParseBookLink(name, file, thisBook, page)) {
            std::string title = OtherBookPageTitle(file, page);
            // When no title can be had, the page number stands in for it, so page 7 ends in
            // "Pag.:7".
            if (title.empty())
                title = Num(page);
            const std::string f = BookText::BaseName(file) + " Pag.:" + title;
            return f + "|Enlace al hipertexto: " + f;
        }
        if (StartsWith(name, "mailto:")) {
            // "mailto:" has seven characters; what follows is the address alone.
            const std::string a = name.substr(7);
            return a + In("|Enlace al correo electr\xF3nico: ") + a;
        }
        if (StartsWith(name, "prog:") || StartsWith(name, "run:"))
            return name;
        return name + "|Enlace a: " + name;
    }
    case 3: {
        const std::string f = BookText::BaseName(GetFileName());
        return f + "|Enlace al archivo: " + f;
    }
    case 5: return name;
    case 10: {
        std::string text;
        const std::string window = m_rec.Get(RecCommand::WindowName);
        // Subtypes 6, 7 and 10 use the data; the others take their text from the record.
        const std::string data = ReadDataBytes();
        switch (kind) {
        case 1: {
            const uint8_t mode = m_rec.Get(RecCommand::WindowMode);
            const TNXHoggetto* target = nullptr;
            // This caption stays when the target cannot be resolved, including when its id is of a
            // type above 7, which ResolveBookId refuses.
            std::string t = "Errore";
            if (mode != 6) {
                const int32_t id = m_rec.Get(RecCommand::Target);
                // An object that belongs to a page instance is resolved in the book of that
                // instance, any other object in its own book.
                target = m_ownerInstance ? ResolveBookId(m_ownerInstance->Owner(), id) : ResolveBookId(m_owner, id);
                // Only the caption of the target is taken. Its description has a bar of its own,
                // and a second bar would upset the split between caption and explanation.
                if (target)
                    t = BeforeBar(target->GetDescription());
            }
            if (mode == 6) {
                text = In("Se salta en la p\xE1gina corriente a la ancla: ");
            } else {
                // For mode 2, window "w", page "Intro" at index 12, ShowAs 1 and anchor 3, the
                // explanation ends in: crear en ventana independiente "w"  conjunto de marcos:
                // Intro #a3 @12. Modes 0 and 5 name no window.
                text = t + In("|Aqu\xED nosotros ") + WindowModeText(mode);
                if (mode == 1)
                    text += window + "\" con";
                else if (mode == 2 || mode == 3 || mode == 4 || mode == 7)
                    text += " \"" + window + "\" ";
                text += " " + TargetKindText(m_owner, m_rec.Get(RecCommand::ShowAs)) + ": " + t;
            }
            const int32_t anchor = m_rec.Get(RecCommand::Anchor);
            // -1 means no anchor; 0 is a valid number and shows as "#a0".
            if (anchor != -1)
                text += " #a" + Num(anchor);
            if (target)
                text += " @" + Num(target->Index());
            break;
        }
        case 2: text = "Cierre ventana: " + window + "|Cierre ventana: " + window; break;
        case 3: text = "Palabras Claves|Enlace a: Ventana Palabras Claves"; break;
        case 4: text = In("p\xE1gina previa|Enlace a: p\xE1gina previa"); break;
        case 5: text = In("pr\xF3xima p\xE1gina|Enlace a: pr\xF3xima p\xE1gina"); break;
        case 6:
            text = data.empty() ? In("Importaci\xF3n autom\xE1tica")
                                : data + In("|Importaci\xF3n autom\xE1tica:") + data;
            break;
        case 7:
            if (!data.empty()) {
                const std::string c = "Agregar al canasto de compras: " + data;
                text = c + "|" + c;
            }
            break;
        case 8: text = "Imprimir marco / ventana actual.|Imprimir marco / ventana actual."; break;
        case 9:
            // The window name is compared without regard to case; this one name is left out of the
            // text, which then has no bar either.
            if (BookText::Lower(window) != "_showprint")
                text = "Imprimir marco / ventana: " + window + "|Imprimir marco / ventana: " + window;
            else
                text = "Imprimir marco / ventana: ";
            break;
        case 10:
            if (!data.empty()) {
                std::string p = data;
                const std::string sep = "$$kovo-heads$$";
                // After an erase the rest of the text moves down to the same position, so the
                // search resumes there without a step forward. Adjacent separators are all
                // removed, and the loop ends because each pass shortens the text.
                for (size_t at = p.find(sep); at != std::string::npos; at = p.find(sep, at))
                    p.erase(at, sep.size());
                const std::string c = GeneratedName() + p;
                text = c + "|" + c;
            }
            break;
        default: break;
        }
        return text + AttributeSuffix();
    }
    case 11: {
        const int32_t ref = m_rec.Get(RecMarker::Reference);
        switch (kind) {
        case 10: case 11: case 12: return GeneratedName();
        case 13: {
            // Subtype 13 is resolved on the page of the control, so without a control the
            // description is empty. GeneratedName looks the same reference up in the book instead.
            const TNXHoggetto* o = ResolveOnControl(Control(), ref);
            return o ? o->GetDescription() : std::string();
        }
        case 14: return "Ancla: a" + Num(ref);
        case 15: return "Enlace" + Num(ref);
        case 21: case 22: case 23: case 24: case 25: case 26: {
            static const char* const texts[] = {
                "Referencia a la im\xE1gen:", "Referencia a la p\xE1gina o al enlace:",
                "Todo el texto de la p\xE1gina #:", "Referencia al objeto principal:", "Tama\xF1o de X",
                "Tam\xF1" "ano de Y"};
            // Indexed by subtype minus 21: 21 takes the first text and 26 the sixth. The case
            // labels keep the index in range, so a new subtype needs both a label and a text in
            // the same order.
            std::string text = In(texts[kind - 21]);
            // Subtypes 25 and 26 refer to no object by name. The others add one only when the
            // marker is shown in a control and the book has a wrapper set, where the reference is
            // looked up.
            if (kind <= 24 && Control() && m_owner && m_owner->WrapperSet) {
                const TNXHoggetto* o = m_owner->WrapperSet->FindObjectById(ref);
                text += " " + (o ? o->GetName() : std::string());
            }
            return text;
        }
        case 27: case 28: {
            const std::string data = ReadDataBytes();
            return In(kind == 27 ? "Par\xE1metro: " : "Archivo: ")
                + (data.empty() ? "#" + Num(ref) : data);
        }
        default: return {};
        }
    }
    case 12: return name + "|Custom/Personalizado  " + name;
    case 20: {
        // The value is masked before it goes into the shown text, so every subtype below can use
        // that text as it is.
        const std::string value = ShownFieldValue(kind, m_rec.Get(RecFormField::Value));
        const std::string shown = std::string(kCrLf) + "(" + value + ")";
        std::string text;
        switch (kind) {
        case 1: case 2: case 3:
            text = In(kind == 1 ? "Casilla de Edit: " : kind == 2 ? "Casilla de contrase\xF1" "a: "
                                                                  : "Casilla de Archivo: ")
                + name;
            // Edit, password and file fields show their value only when the record asks for it;
            // hidden fields and radio buttons show it regardless.
            if (m_rec.Get(RecFormField::ShowValue) != 0)
                text += shown;
            break;
        case 4: text = "Texto: " + name; break;
        case 5: text = "Invisible: " + name + shown; break;
        case 6: text = In("Bot\xF3n de Radio: ") + name + shown; break;
        case 7: text = "Casilla de Check (Visto): " + name; break;
        case 8: text = "Lista: " + name; break;
        case 9: text = "Lista Combo: " + name; break;
        default: break;
        }
        return text + AttributeSuffix();
    }
    case 21: {
        std::string text;
        if (kind == 1)
            text = In("Casilla de edici\xF3n de Dyn: ") + name;
        else if (kind == 11)
            text = "Lista viva, server side";
        else if (kind == 12)
            text = "HTML, server side";
        return text + AttributeSuffix();
    }
    case 22: {
        const int32_t id = m_rec.Get(RecButton::Target);
        const TNXHoggetto* target =
            m_ownerInstance ? ResolveBookId(m_ownerInstance->Owner(), id) : ResolveBookId(m_owner, id);
        // The whole description of the target is kept, so what follows is added to its
        // explanation. An authoring submit button "ok" leading to page "Intro" at index 12 reads
        // "Intro|Enlace a: Intro (12) de entrega: ok".
        std::string text = target ? target->GetDescription() : In("Bot\xF3n");
        if (kind == 1)
            text += " de entrega";
        else if (kind == 3)
            text += In(" de borr\xF3n y cuenta nueva");
        else if (kind == 4)
            text += In(" de borr\xF3n y cuenta nueva [C]");
        if (!name.empty())
            text += ": " + name;
        return text + AttributeSuffix();
    }
    case 23: return "Comienzo de formulario: " + name + AttributeSuffix();
    case 24: {
        // May be null; the texts below then keep their label and leave out the file or object
        // name.
        const TNXHoggetto* media = m_owner ? m_owner->FindObjectById(m_rec.Get(RecMedia::Media)) : nullptr;
        switch (kind) {
        case 1: case 2: case 3: case 4: {
            std::string text = kind <= 2 ? "Sonido: " : "Video: ";
            if (media)
                text += std::string(kCrLf) + "(" + BookText::BaseName(media->GetFileName()) + ")";
            return text;
        }
        case 5:
            return std::string("Java / ActiveX / Embed: ") + kCrLf
                + (m_attr ? ReadTextAfterHeader(m_attr.get()) : std::string());
        case 6: {
            std::string text = "Custom/Personalizado ";
            if (media)
                text += std::string(kCrLf) + "(" + media->GetName() + ")";
            return text;
        }
        default: return {};
        }
    }
    default: return {};
    }
}

// The wording for the reading program. An empty result means that nothing is to be shown, as for
// form fields, media and program links.
std::string TNXHoggetto::ReaderDescription() const
{
    const std::string name = GetName();
    const uint8_t kind = Subtype();
    std::string text;
    switch (m_type) {
    case 0: text = name + "|Enlace a: " + name; break;
    case 1: {
        std::string file;
        bool thisBook = false;
        int32_t page = -1; // a description never asks for the CD folder
        if (m_owner && m_owner->ParseBookLink(name, file, thisBook, page)) {
            std::string title = OtherBookPageTitle(file, page);
            if (title.empty())
                title = BookText::BaseName(file) + " (" + Num(page) + ")";
            text = title + "|Enlace a: " + title;
        } else if (StartsWith(name, "prog:") || StartsWith(name, "run:")) {
            text.clear();
        } else {
            text = AuthoringDescription();
        }
        break;
    }
    case 10:
        if (kind == 1) {
            const uint8_t mode = m_rec.Get(RecCommand::WindowMode);
            const int32_t id = m_rec.Get(RecCommand::Target);
            const TNXHoggetto* target =
                m_ownerInstance ? ResolveBookId(m_ownerInstance->Owner(), id) : ResolveBookId(m_owner, id);
            // Modes 6 and 7 and a missing target leave the text empty. The target's description is
            // already in the reader's wording, since GetDescription chooses it again.
            if (mode <= 5 && target)
                text = target->GetDescription();
        } else if (kind != 2) {
            text = AuthoringDescription();
        }
        break;
    case 11:
        if (kind == 10) {
            // A marker of subtype 10 stays silent unless its record flags the note for export.
            if (m_rec.Get(RecMarker::ExportNote) != 0)
                text = GeneratedName();
        } else {
            text = AuthoringDescription();
        }
        break;
    case 20: case 21: case 22: case 23: case 24: break;
    default: text = AuthoringDescription(); break;
    }
    // A leading "{...}" block is the reader's own markup, not text to show.
    if ((!text.empty() && text[0] == '{') || (text.size() > 1 && text[1] == '{')) {
        // The brace may be the first or second character; the cut runs from the start through the
        // first closing brace, so a character before the block goes too. "{x}Intro|Enlace a:
        // {x}Intro" becomes "Intro|Enlace a: {x}Intro". Without a closing brace the text stays
        // whole.
        const size_t close = text.find('}');
        if (close != std::string::npos)
            text.erase(0, close + 1);
    }
    return text;
}
