/*
 * Works out what the toolbars, menus and status bar should show for the object being edited,
 * without touching a widget. Constant tables give the state at the start of editing for each kind
 * of control, and the Describe functions turn plain facts about a text, picture, frame or other
 * object into a TStatusOutput. That result holds names paired with on or off states, and panel
 * texts, for the caller to apply. No state is kept between calls.
 */
#include "authoring/uSelectionStatus.h"

namespace {

using B = TBar;
using D = TDescriber;

// In the order of TEditedControl.
const TEditStartRow kRows[] = {
    // inserimenti formato parag table image floating handles textMenus objectMenu describe
    {B::Off, B::Off, B::Off, B::Off, B::On, B::Off, false, false, "Immagine2", D::Picture},
    {B::Unchanged, B::Unchanged, B::Unchanged, B::On, B::Off, B::Off, true, true, "Tabella2", D::Selection},
    {B::Off, B::Off, B::Off, B::Off, B::Off, B::On, false, false, "Cornicelibera1", D::IndependentFrame},
    {B::On, B::On, B::On, B::Off, B::Off, B::Off, true, true, "", D::Selection},
    {B::On, B::On, B::On, B::On, B::Off, B::Off, true, true, "Tabella2", D::Selection},
    {B::Off, B::Off, B::Off, B::Off, B::Off, B::Off, false, false, "Bottone2", D::OtherObject},
    {B::Off, B::Off, B::Off, B::Off, B::Off, B::Off, false, false, "Oggetto1", D::OtherObject},
    {B::Off, B::Off, B::Off, B::Off, B::Off, B::Off, false, false, "", D::OtherObject},
};

// In the order of the six TBar columns of kRows, so a new toolbar needs a column at the same
// place. Unlike the menu lists below it has no closing nullptr: its reader must know the count.
const char* const kEditStartToolbars[] = {"ToolbarInserimenti", "ToolbarFormato", "ToolbarParag",
                                 "ToolbarTable",       "ToolBarImage",   "ToolbarFloating"};
// Ends with nullptr, which is how a reader finds the end.
const char* const kTextMenusShown[] = {"Inserisci1", "Inserisci2", "Collegamentospecialevelocea1", nullptr};
const char* const kTextMenusEnabled[] = {"Incollapaginada1", "Pastefromtemplate1", "Carattere1", "Stileparagrafo1",
                                         "ApiciPedici1",     "Nuovostile1",        "Riformatta1", nullptr};
// The object menu names used in kRows all come from this list; an empty name there matches none of
// them.
const char* const kObjectMenus[] = {"Immagine2", "Bottone2", "Tabella2", "Cornicelibera1", "Oggetto1", nullptr};

// The position is the alignment value: 2 puts CenterAlign down and the other three up.
const char* const kAlignmentButtons[] = {"LeftAlign", "RightAlign", "CenterAlign", "Justify"};

// Form objects and their texts (never localised).
enum : uint8_t { kInputStat = 20, kInputDin = 21, kButton = 22, kFormStart = 23, kMultimedia = 24 };

} // namespace

// The control's value is the row number and is not checked, so a new TEditedControl value needs
// its row at the same position.
const TEditStartRow& EditStartRow(TEditedControl control) { return kRows[static_cast<int>(control)]; }
const char* const* EditStartToolbars() { return kEditStartToolbars; }
const char* const* TextMenusShown() { return kTextMenusShown; }
const char* const* TextMenusEnabled() { return kTextMenusEnabled; }
const char* const* ObjectMenus() { return kObjectMenus; }

TStatusOutput DescribeText(const TTextFacts& f)
{
    TStatusOutput out;
    out.linkHint = "Enlace";
    // Without a paragraph only the plain link hint is given, and the table entries at the end are
    // skipped too.
    if (!f.hasParagraph)
        return out;
    for (int i = 0; i < 4; ++i)
        out.down.emplace_back(kAlignmentButtons[i], f.alignment == i);
    // The two buttons exclude each other; a numbering other than 10 or 6 leaves both up.
    out.down.emplace_back("BulletsButton", f.numbering == 10);
    out.down.emplace_back("NumberButton", f.numbering == 6);
    if (f.hasTextAttributes) {
        // The style is a set of bits: 3 puts both Bold and Italic down, 2 only Italic.
        out.down.emplace_back("BoldButton", (f.style & 1) != 0);
        out.down.emplace_back("ItalicButton", (f.style & 2) != 0);
        out.down.emplace_back("LinkButton", f.hasLink);
        out.linkHint = f.hasLink ? "Enlace a: " + f.linkDescription : std::string("Enlace");
        const bool sel = f.selection;
        out.copyCommands = sel;
        for (const char* name : {"Collegamentospecialevelocea1", "Collegamentoautoreferente1", "Collegamentoautokey1"})
            out.enabled.emplace_back(name, sel);
        // A selection can receive a new link and an existing link can be changed, so either is
        // enough here. The plug-in and special entries below ask more of an existing link: with
        // the caret in an ordinary link and nothing selected they stay disabled.
        out.enabled.emplace_back("Collegamento1", sel || f.hasLink);
        out.enabled.emplace_back("Emaillink1", sel || f.hasLink);
        out.enabled.emplace_back("Pluginlink1", sel || (f.hasLink && f.linkIsPlugin));
        out.enabled.emplace_back("Collegamentospeciale1", sel || (f.hasLink && f.linkIsSpecial));
        // These act on an existing link, so a selection alone does not enable them.
        for (const char* name : {"Proprietcollegamento2", "Seguicollegamentodoppioclic1", "Removelink4"})
            out.enabled.emplace_back(name, f.hasLink);
    } else {
        out.copyCommands = false;
    }
    if (f.editMode) {
        std::string text = "Texto: \"" + f.pageName;
        // Both branches also close the quote opened before the page name. The stored form counts
        // from 0: page "Uno" at index 3 of 10 slots reads Texto: "Uno" @3/9.
        if (!f.pageStored)
            text += "\" (página nueva)";
        else
            text += "\" @" + std::to_string(f.pageIndex) + "/" + std::to_string(f.pageSlots - 1);
        if (f.frameName) {
            if (f.frameInView)
                text += "; \"" + *f.frameName + "\"";
            else
                text += "; Marco: \"" + *f.frameName + "\"";
        }
        out.panel3 = text;
        out.panel0 = std::to_string(f.selParagraph) + ": " + std::to_string(f.selCharacter);
    } else {
        out.simple = "Texto: \"" + f.pageName + "\" ";
    }
    // A table keeps at least one column and one row: with 1 column and 3 rows, only the row
    // entries are enabled.
    if (f.inTable) {
        out.enabled.emplace_back("CancColonna", f.columns > 1);
        out.enabled.emplace_back("Eliminacolonna1", f.columns > 1);
        out.enabled.emplace_back("CancRiga", f.rows > 1);
        out.enabled.emplace_back("Eliminariga1", f.rows > 1);
    }
    return out;
}

TStatusOutput DescribePictureStatus(const TPictureFacts& f)
{
    TStatusOutput out;
    out.enabled.emplace_back("LinkZone", f.zone);
    out.enabled.emplace_back("CancelClickZone", f.zone);
    out.enabled.emplace_back("PrimoPiano", f.zone || f.floating);
    out.enabled.emplace_back("SecondoPiano", f.zone || f.floating);
    // A zone gives no state for this button, rather than an "up" state.
    if (!f.zone)
        out.down.emplace_back("LinkImmagine", f.hasLinkObject);
    out.copyCommands = true;
    out.panel3 = "Imágen ";
    std::string size;
    // Multiplying by 100 before the whole-number division keeps sizes below the stored one from
    // becoming 0: 200x100 shown from 400x200 stored gives "50x50 %". Both stored sides must be
    // above 0, or the division could be by zero.
    if (f.percent) {
        // A stored size of 0 has no percentage: the shown size stands.
        if (f.storedWidth > 0 && f.storedHeight > 0)
            size = std::to_string(f.width * 100 / f.storedWidth) + "x" + std::to_string(f.height * 100 / f.storedHeight)
                + " %";
        else
            size = std::to_string(f.width) + "x" + std::to_string(f.height);
    } else {
        size = std::to_string(f.width) + "x" + std::to_string(f.height);
    }
    // One differing side is enough, and the percentage form gets it too: the example above ends as
    // "50x50 % (400x200)".
    if (f.storedWidth != f.width || f.storedHeight != f.height)
        size += " (" + std::to_string(f.storedWidth) + "x" + std::to_string(f.storedHeight) + ")";
    out.panel0 = size;
    return out;
}

TStatusOutput DescribeFrameStatus(const TFrameFacts& f)
{
    TStatusOutput out;
    out.copyCommands = true;
    // An unselected frame leaves both panel texts unset.
    if (!f.selected)
        return out;
    out.panel0 = std::to_string(f.width) + "x" + std::to_string(f.height) + (f.percent ? " %" : "");
    std::string text = "Marco indepentiente. ";
    // The page name may be absent, so it is tested before it is read; the frame name follows in
    // both cases.
    if (!f.pageName)
        text += "(undefined)";
    else
        text += "Texto: \"" + *f.pageName + "\" ";
    text += "; \"" + f.frameName + "\" ";
    out.panel3 = text;
    return out;
}

TStatusOutput DescribeOtherStatus(uint8_t type, bool iconPanel)
{
    TStatusOutput out;
    out.copyCommands = true;
    // The icon panel matters only for kInputStat, where it blanks the text. Types outside the five
    // listed get a single space, as panel0 does for every type.
    switch (type) {
    case kInputStat:
        out.panel3 = iconPanel ? " " : "Elemento di modulo. ";
        break;
    case kInputDin:
        out.panel3 = "Elemento dinamico di modulo. ";
        break;
    case kButton:
        out.panel3 = "Bottone di modulo. ";
        break;
    case kFormStart:
        out.panel3 = "Inizio modulo. ";
        break;
    case kMultimedia:
        out.panel3 = "Oggetto multimediale. ";
        break;
    default:
        out.panel3 = " ";
        break;
    }
    out.panel0 = " ";
    return out;
}
