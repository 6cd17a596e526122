/*
 * Builds two fixed tables of Spanish interface texts, one for each dialog, and hands each out as a
 * single string in code page 1252. Both public functions pass their key and value pairs to one
 * shared helper, which joins them into lines and converts the result. Each table is built on the
 * first call of its function and kept until the program ends, so callers share one read-only
 * string.
 */
#include "convert/uPrintLang.h"

#include "platform/CodePage.h"

#include <initializer_list>
#include <utility>

namespace {

using TEntry = std::pair<const char*, const char*>;

// Key and value lines; the values are written here in UTF-8.
std::string Block(std::initializer_list<TEntry> entries)
{
    std::string text;
    // The pairs are written in the order they are listed, and nothing looks for a repeated key: a
    // key entered twice would appear twice in the text.
    for (const auto& [key, value] : entries) {
        text += key;
        // The space after the line break starts the value's line, so a value can be told from a
        // key, which starts with "*". The pair "*_*bup_hint", "Subir" gives the line "*_*bup_hint"
        // and then the line " Subir". A value must hold no line break of its own, or it would
        // spill into a further line without that space.
        text += "\r\n ";
        text += value;
        text += "\r\n";
    }
    // Converted once, after joining: the keys and line breaks are ASCII and keep their bytes,
    // while an "á" shrinks from two bytes to one. New values must keep to characters that code
    // page 1252 has.
    return platform::Utf8ToCodePage(text, 1252);
}

} // namespace

const std::string& FprintLocalization()
{
    // The "count" entry goes with the numbered items below it: 3 stands beside item0 to item2, so
    // a tab added or removed changes both.
    static const std::string text = Block({
        {"*_*fprint_caption", "Imprimir"},
        {"*_.pagecontrol1_tabs*count", "3"},
        {"*_.pagecontrol1_tabs*item0", "Imprimir páginas"},
        {"*_.pagecontrol1_tabs*item1", "Poner hipertexto en orden"},
        {"*_.pagecontrol1_tabs*item2", "Opciones"},
        {"*_*label1_caption", "Páginas de Imprimir:"},
        {"*_.pagscelte_columns*item0_caption", "Nombre"},
        {"*_*baggiungipagina_caption", "Agregar página de la derecha"},
        {"*_*btutte_caption", "Todo, en el orden default"},
        {"*_*bcorrente_caption", "Corriente"},
        {"*_*speedbutton2_caption", "Todo"},
        {"*_*bup_hint", "Subir"},
        {"*_*bdown_hint", "Bajar"},
        {"*_*bdelpage_hint", "Borrar lo seleccionado"},
        {"*_*bindietro_caption", "Atrás"},
        {"*_*bcurpag_caption", "Corriente"},
        {"*_*bsummary_caption", "Contenidos"},
        {"*_*bcover_caption", "Tapa"},
        {"*_*cbsegna_caption", "Agregar páginas en la lista cuando se navega"},
        {"*_*cbprev_caption", "vista previa si hacer click"},
        {"*_*label2_caption", "Se puede definir el orden en el cual se imprimen las páginas. Se guarda este orden, y "
                              "se empleará por los lectores para imprimir la obra."},
        {"*_*baddcapitolo_caption", "Agregar capítulo"},
        {"*_*bupn_hint", "Subir"},
        {"*_*bdownn_hint", "Bajar"},
        {"*_*bfullexpand_hint", "Expandir"},
        {"*_*bcancella_hint", "Morrar y hacer lista de todas las páginas"},
        {"*_*bindietroord_caption", "Atrás"},
        {"*_*bcurpageo_caption", "Corriente"},
        {"*_*bsummaryo_caption", "Contenidos"},
        {"*_*bcovero_caption", "Tapa"},
        {"*_*baddpagina_caption", "Agregar página"},
        {"*_*bscegli_caption", "Elegir..."},
        {"*_*cbante_caption", "Vista Previa"},
        {"*_*cbsfondo_caption", "fondo"},
        {"*_*cbsfondotab_caption", "fondo de tablas"},
        {"*_*label3_caption", "Escala de imágenes:"},
        {"*_*cbprintcolorasblack_caption", "para los textos, color como negro"},
        {"*_*cballinone_caption", "todas las páginas a la vez (un trabajo de impresión)"},
        {"*_*bannulla_caption", "&Cancelar"},
        {"*_*bok_caption", "&Imprimir"},
        {"*_*bokey_caption", "&Ok"},
        {"*_*aggiungicapitolo1_caption", "Agregar &capítulo"},
        {"*_*aggiungicapitoloincoda1_caption", "Agregar capítulo después"},
        {"*_*aggiungipagina1_caption", "Agretar &página"},
        {"*_*aggiungipaginaincoda1_caption", "Agregar página después"},
        {"*_*aggiornatitolo1_caption", "Actualizar título"},
        {"*_*menuitem1_caption", "&Cancelar"},
        {"*_*prossimaslide1_caption", "Próxima diapositiva..."},
    });
    return text;
}

// Kept apart from the print dialog's table because the two reuse keys with different values:
// "*_*label1_caption" is "Páginas disponibles:" here and "Páginas de Imprimir:" there.
const std::string& FscegliPagLocalization()
{
    static const std::string text = Block({
        {"*_*fsceglipag_caption", "Navegar páginas"},
        {"*_.pagecontrol1_tabs*count", "1"},
        {"*_.pagecontrol1_tabs*item0", "Lista de páginas seleccionadas"},
        {"*_*label1_caption", "Páginas disponibles:"},
        {"*_*label2_caption", "Buscar página por título:"},
        {"*_*bcerca_caption", "Buscar"},
        {"*_*bcerca_hint", "Buscar"},
        {"*_*label3_caption", "Páginas seleccionadas:"},
        {"*_*baggiungipagina_caption", "Agregar página corriente"},
        {"*_*bcestinafile_hint", "Borrar lo seleccionado"},
        {"*_*bindietro_caption", "Atrás"},
        {"*_*bcover_caption", "Tapa"},
        {"*_*bsummary_caption", "Contenidos"},
        {"*_*bcurpage_caption", "Corriente"},
        {"*_*cbsegna_caption", "Agregar a la lista todas las páginas navegadas visualmente"},
        {"*_*bok_caption", "&Ok"},
        {"*_*bannulla_caption", "&Cancelar"},
    });
    return text;
}
