// The paragraph formatting commands: alignment, numbering, units, line
// height, spacing, indents and margins, the look of links, and named
// styles applied to paragraphs or made from one.
#include "textengine/uNXHTextAttributes.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "book/uNXHundo.h"
#include "book/uPageViewServices.h"
#include "foundation/Fontcomb.h"
#include "foundation/u3Utils_text.h"
#include "foundation/uConvert.h"
#include "platform/ProgramKind.h"
#include "platform/Streams.h"
#include "textengine/uNXHattr.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHboxModel.h"
#include "textengine/uNXHmarkup.h"
#include "textengine/uNXHparag.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// The alignment value itself is the index, so the order must follow the alignment codes;
// SetAlignment turns away values above kAlignJustify before it reads from here.
const char* const kAlignmentCaptions[] = {"Alinear a la izquierda", "Alinear a la derecha", "Centro", "Justificar"};

// A single-precision value as captions show it: up to 15 significant
// digits of its exact value, "." as the decimal separator, no trailing
// zeros ("1.5", "5", "1.10000002384186").
std::string FloatText(float value)
{
    char buffer[64];
    // to_chars ignores the locale, so a system with a decimal comma still gives a point. It writes
    // no terminator, so the text has to end at result.ptr.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::general, 15);
    std::string text(buffer, result.ptr);
    // An exponent is written "E" and its digits without sign or leading
    // zeros for positive powers ("1E15", "1E-7").
    if (const size_t e = text.find('e'); e != std::string::npos) {
        std::string mantissa = text.substr(0, e);
        // to_chars puts a sign after the "e", so the digits start two places further on.
        const bool negative = text[e + 1] == '-';
        std::string digits = text.substr(e + 2);
        // For "1e-07" the digits are "07": the first nonzero is at 1, one character goes and
        // "1E-7" results. The minimum with size - 1 keeps one digit even if the digits are all
        // zeros, where the search gives npos.
        digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
        text = mantissa + "E" + (negative ? "-" : "") + digits;
    }
    return text;
}

// Joins a head and a value with nothing between them, so the head has to bring its own trailing
// blank.
std::string Caption(const TNXHbox& box, const char* head, float value)
{
    std::string caption = OwnWords(box, head);
    caption += FloatText(value);
    return caption;
}

// The paragraph tag alone, as the paragraph markup writes it.
std::string ParagraphTag(const TNXHparag& p)
{
    TMemoryStream stream;
    WriteParagraphMarkup(p, stream, kMarkupWhole, 0, 0);
    return stream.Bytes();
}

// Whether the change would give the paragraph another tag: it is tried on
// a paragraph read from the tag alone.
bool StyleWouldChange(const TNXHparag& p, const std::function<void(TNXHParaStyle&)>& apply)
{
    // The test compares written tags, not fields, so a value that the markup writes the same way
    // counts as no change.
    const std::string tag = ParagraphTag(p);
    std::string bytes = tag;
    bytes += '\0';
    TMemoryStream stream(bytes);
    // The change is tried on this separate paragraph, and p keeps its style. That is why `apply`
    // may touch nothing but the style it is given: the commands run it again on the real
    // paragraphs.
    TNXHparag trial(p.Box());
    trial.ReadMarkup(stream, kMarkupWhole);
    apply(trial.Style());
    return ParagraphTag(trial) != tag;
}

// Whether any character of the paragraph starts a run of its own.
bool HoldsRuns(const TNXHparag& p)
{
    const auto& runs = p.FontRuns();
    // A record without a run has a negative index. An index past the end, or one whose slot is
    // empty, does not count as a run either.
    for (const TNXHcharRec& r : p.Records())
        if (r.fontRun >= 0 && r.fontRun < static_cast<int32_t>(runs.size()) && runs[static_cast<size_t>(r.fontRun)])
            return true;
    return false;
}

TUnitOfMeasure UnitOf(uint8_t code)
{
    // Codes beyond the last unit are read as pixels, so that a conversion gets a unit from the
    // enumeration.
    return static_cast<TUnitOfMeasure>(code <= umPixel ? code : static_cast<uint8_t>(umPixel));
}

int16_t Int16Of(int32_t value)
{
    // Values outside 16 bits stop at the limit instead of wrapping: 40000 becomes 32767, not a
    // negative length.
    return static_cast<int16_t>(std::clamp<int32_t>(value, std::numeric_limits<int16_t>::min(),
                                                   std::numeric_limits<int16_t>::max()));
}

// Gives null when the box has no view or the view has no linked book. The callers then go on
// without a history to compare with.
TNXHundoList* UndoListOf(TNXHbox& box)
{
    TPageViewServices* view = box.GetFrameSet();
    TNXHset* book = view ? view->LinkedNXHset() : nullptr;
    return book ? &book->UndoList() : nullptr;
}

} // namespace

// A unit change that recorded no step: the units of its paragraphs before
// and after it, so that the next step of these paragraphs can save them as
// they were before it, as long as nothing else was recorded in between.
struct TNXHParaAttributes::TUnitChange {
    struct TUnit {
        // The unit and its override flag are kept together, since restoring one without the other
        // would give back a paragraph that differs from the one saved.
        uint8_t value = 0;
        bool own = false; // overridden in the paragraph
        bool operator==(const TUnit&) const = default;
    };
    int first = 0;
    int last = 0;
    // The paragraph count of the whole box, not of the range: if it differs later, paragraphs were
    // added or removed and the indexes may mean others.
    int paragraphs = 0;
    // Compared by address together with the number of steps and not followed, so it may outlive
    // the step it points to.
    const TNXHbackup* newestStep = nullptr;
    int steps = 0;
    // Both vectors run parallel to the range: the entry at k - first belongs to paragraph k.
    std::vector<TUnit> before;
    std::vector<TUnit> after;

    static TUnit Of(const TNXHParaStyle& st) { return {st.GetUnits(), st.Overridden(TParaProp::Units)}; }
    // The flag is written after the unit, so that the saved flag stands whatever SetUnits does to
    // it.
    static void Put(TNXHParaStyle& st, const TUnit& u)
    {
        st.SetUnits(u.value);
        st.SetOverridden(TParaProp::Units, u.own);
    }
};

TNXHParaAttributes::TNXHParaAttributes(TNXHbox& box) : m_box(box) {}

// Defined here because the unique_ptr to TUnitChange needs the complete type to delete it, and
// that type is known in this source alone.
TNXHParaAttributes::~TNXHParaAttributes() = default;

// Makes the object at the first request and keeps it in the box. Callers must be ready for null,
// which they get in the reading program and while the model is being updated.
TNXHParaAttributes* TNXHbox::GetParaAttributes()
{
    if (platform::isReadingProgram() || m_model->Updating())
        return nullptr;
    if (!m_paraAttributes)
        m_paraAttributes = std::make_unique<TNXHParaAttributes>(*this);
    return m_paraAttributes.get();
}

// --- the caret's paragraph ---------------------------------------------------------------

bool TNXHParaAttributes::NoCurrentParagraph() const
{
    // The caret can be unset (negative) or point past the last paragraph, and both count as having
    // no paragraph.
    const TNXHcharPos caret = m_box.Caret().GetPosition();
    return caret.paragraph < 0 || caret.character < 0 || caret.paragraph >= m_box.Model().ParagraphCount();
}

// The index is checked first, so ParagraphAt is asked for a paragraph within the model's count.
const TNXHparag* TNXHParaAttributes::CurrentParagraph() const
{
    return NoCurrentParagraph() ? nullptr : m_box.Model().ParagraphAt(m_box.Caret().GetPosition().paragraph);
}

// Like the getters that follow, it describes the caret's paragraph, while the setters work on the
// paragraphs of the selection. Without a current paragraph the answer is 0, which a caller cannot
// tell from a real 0; NoCurrentParagraph tells them apart.
uint8_t TNXHParaAttributes::GetAlignment() const
{
    const TNXHparag* p = CurrentParagraph();
    return p ? p->Style().GetAlignment() : 0;
}

uint8_t TNXHParaAttributes::GetNumbering() const
{
    const TNXHparag* p = CurrentParagraph();
    return p ? p->Style().GetNumbering() : 0;
}

uint8_t TNXHParaAttributes::GetUnits() const
{
    const TNXHparag* p = CurrentParagraph();
    return p ? p->Style().GetUnits() : 0;
}

// Lengths come in the paragraph's own unit, so the number has a meaning only together with
// GetUnits.
float TNXHParaAttributes::GetLineHeight() const
{
    const TNXHparag* p = CurrentParagraph();
    return p ? p->Style().GetLineHeightInUnits() : 0;
}

float TNXHParaAttributes::GetTopMargin() const
{
    const TNXHparag* p = CurrentParagraph();
    return p ? p->Style().GetTopMarginInUnits() : 0;
}

float TNXHParaAttributes::GetBottomMargin() const
{
    const TNXHparag* p = CurrentParagraph();
    return p ? p->Style().GetBottomMarginInUnits() : 0;
}

float TNXHParaAttributes::GetFirstIndent() const
{
    const TNXHparag* p = CurrentParagraph();
    return p ? p->Style().GetFirstIndentInUnits() : 0;
}

float TNXHParaAttributes::GetLeftMargin() const
{
    const TNXHparag* p = CurrentParagraph();
    return p ? p->Style().GetLeftMarginInUnits() : 0;
}

float TNXHParaAttributes::GetRightMargin() const
{
    const TNXHparag* p = CurrentParagraph();
    return p ? p->Style().GetRightMarginInUnits() : 0;
}

uint32_t TNXHParaAttributes::GetLinkColor() const
{
    const TNXHparag* p = CurrentParagraph();
    return p ? p->Style().GetLinkColor() : 0;
}

int32_t TNXHParaAttributes::GetLinkSize() const
{
    const TNXHparag* p = CurrentParagraph();
    return p ? p->Style().GetLinkSize() : 0;
}

uint8_t TNXHParaAttributes::GetLinkStyle() const
{
    const TNXHparag* p = CurrentParagraph();
    return p ? p->Style().GetLinkStyle().Bits() : 0;
}

// The name is empty both without a current paragraph and for a paragraph with no base style.
std::string TNXHParaAttributes::GetStyleName() const
{
    const TNXHparag* p = CurrentParagraph();
    const TNXHoggetto* entry = p ? p->Style().Base() : nullptr;
    return entry ? entry->GetName() : std::string();
}

// --- the shared steps -----------------------------------------------------------------------

bool TNXHParaAttributes::Range(int& first, int& last) const
{
    const int count = m_box.Model().ParagraphCount();
    // The selection is cut to the paragraphs that exist: a selection of 0 to 5 in a box of three
    // paragraphs gives 0 to 2. In an empty box `last` becomes -1 and the result is false, so
    // callers must not use the indexes then.
    first = std::max(m_box.GetSelStart().paragraph, 0);
    last = std::min(m_box.GetSelEnd().paragraph, count - 1);
    return first < count && first <= last;
}

// Records the undo step of a command and must run before the command changes a paragraph. If a
// unit change directly precedes it on the same paragraphs, the step takes that change in, so one
// undo reverts both.
void TNXHParaAttributes::SaveStep(const std::string& caption, int first, int last)
{
    // The remembered unit change is taken out in either case: once a step is recorded, it no
    // longer directly precedes the next one.
    std::unique_ptr<TUnitChange> units = std::move(m_unitChange);
    TNXHboxModel& model = m_box.Model();
    TNXHundoList* list = UndoListOf(m_box);
    bool fold = units && list && units->first == first && units->last == last &&
                units->paragraphs == model.ParagraphCount() && units->newestStep == list->LastUndoStep() &&
                units->steps == list->UndoCount();
    // The units must still be those the change left. If something else set them meanwhile, putting
    // back the old ones would save a state that never existed.
    for (int k = first; fold && k <= last; ++k)
        fold = TUnitChange::Of(model.Paragraph(k).Style()) == units->after[static_cast<size_t>(k - first)];
    if (!fold) {
        TextUndo::RecordBoxStep(m_box, caption);
        return;
    }
    // The step saves the paragraphs in the unit they had before the unit
    // change, so that undoing it gives them back as they were.
    for (int k = first; k <= last; ++k)
        TUnitChange::Put(model.Paragraph(k).Style(), units->before[static_cast<size_t>(k - first)]);
    TextUndo::RecordBoxStep(m_box, caption);
    // The new units return after the step is taken. With millimeters changed to centimeters and
    // then a new margin, the step holds millimeters, while the margin is applied to paragraphs in
    // centimeters.
    for (int k = first; k <= last; ++k)
        TUnitChange::Put(model.Paragraph(k).Style(), units->after[static_cast<size_t>(k - first)]);
}

void TNXHParaAttributes::EndTyping()
{
    // Typing after the command starts a step of its own.
    if (TNXHTextAttributes* text = m_box.GetTextAttributes())
        text->ClearFlags();
}

void TNXHParaAttributes::Reflow(int first, int last)
{
    // The caret is placed again after the reflow, because its line may have moved.
    TBoxUpdate update(m_box.Model());
    m_box.Model().ReflowParagraphs(first, last);
    m_box.RefreshCaretPosition();
}

// The common path of the style commands: find the range, try the change, record the step, apply,
// lay out again. `apply` runs on trial paragraphs as well as on the real ones, so it must give the
// same result each time.
void TNXHParaAttributes::ChangeStyles(const std::string& caption, const std::function<void(TNXHParaStyle&)>& apply,
                                      TRelayout relayout)
{
    int first = 0;
    int last = 0;
    if (!Range(first, last))
        return;
    TNXHboxModel& model = m_box.Model();
    bool changes = false;
    for (int k = first; k <= last && !changes; ++k)
        changes = StyleWouldChange(model.Paragraph(k), apply);
    // A command that changes nothing leaves no step in the undo list and does not end the typing
    // step.
    if (!changes)
        return;

    EndTyping();
    TBoxUpdate update(model);
    // Has to come before the loop that applies the change, or the step would save the new styles.
    SaveStep(caption, first, last);
    bool justified = false;
    for (int k = first; k <= last; ++k) {
        TNXHParaStyle& st = model.Paragraph(k).Style();
        // Read before `apply`, which may itself end the justification; afterwards the old
        // alignment would be lost and the spread blanks would stay wide.
        justified = justified || st.GetAlignment() == kAlignJustify;
        apply(st);
    }
    // A rebuild measures the characters again: the blanks that
    // justification had spread, the characters of links in a new size.
    if (relayout == TRelayout::Rebuild || (relayout == TRelayout::RebuildIfJustified && justified))
        model.RebuildParagraphs(first, last);
    Reflow(first, last);
}

// --- the commands ---------------------------------------------------------------------------

void TNXHParaAttributes::SetAlignment(uint8_t alignment)
{
    // This check also guards the caption array, which the next statement indexes with the value.
    if (alignment > kAlignJustify)
        return;
    ChangeStyles(kAlignmentCaptions[alignment], [alignment](TNXHParaStyle& st) { st.SetAlignment(alignment); },
                 TRelayout::RebuildIfJustified);
}

void TNXHParaAttributes::SetNumbering(uint8_t numbering)
{
    std::string caption = OwnWords(m_box, "Enumeraci\xF3n ");
    caption += std::to_string(numbering);
    ChangeStyles(
        caption,
        [numbering](TNXHParaStyle& st) {
            // The old value decides whether the indents move, so it is read before it is
            // overwritten. Going from one numbering to another leaves the indents alone.
            const uint8_t before = st.GetNumbering();
            st.SetNumbering(numbering);
            if (numbering != kNumberingNone && before == kNumberingNone) {
                // A hanging indent of 10 mm.
                const float d = ConvertUnits(umMillimeters, UnitOf(st.GetUnits()), 10.0f);
                // The first indent is replaced and the left margin is moved, so the number hangs
                // at the old margin. In millimeters, a left margin of 5 becomes 15 with a first
                // indent of -10.
                st.SetFirstIndentInUnits(-d);
                st.SetLeftMarginInUnits(st.GetLeftMarginInUnits() + d);
            } else if (numbering == kNumberingNone) {
                // The margin takes the indent in before the indent is cleared; the other order
                // would add 0. After the hanging indent above, 15 and -10 give 5 and 0 again.
                st.SetLeftMarginInUnits(st.GetLeftMarginInUnits() + st.GetFirstIndentInUnits());
                st.SetFirstIndentInUnits(0);
            }
        },
        TRelayout::Reflow);
}

// Changes the unit without recording an undo step and without a reflow. What it remembers in
// m_unitChange lets the next command on the same paragraphs save them as they were before;
// SaveStep decides whether it still applies.
void TNXHParaAttributes::SetUnits(uint8_t unit)
{
    int first = 0;
    int last = 0;
    if (!Range(first, last))
        return;
    TNXHboxModel& model = m_box.Model();
    auto apply = [unit](TNXHParaStyle& st) { st.SetUnits(unit); };
    bool changes = false;
    for (int k = first; k <= last && !changes; ++k)
        changes = StyleWouldChange(model.Paragraph(k), apply);
    if (!changes)
        return;

    TBoxUpdate update(model);
    // Without a book there is no list, and null with 0 steps stands for the history. SaveStep does
    // not fold in that case, as it asks for a list.
    TNXHundoList* list = UndoListOf(m_box);
    const TNXHbackup* newest = list ? list->LastUndoStep() : nullptr;
    const int steps = list ? list->UndoCount() : 0;
    // A second change of the same paragraphs keeps the units of the first.
    bool again = m_unitChange && m_unitChange->first == first && m_unitChange->last == last &&
                 m_unitChange->paragraphs == model.ParagraphCount() && m_unitChange->newestStep == newest &&
                 m_unitChange->steps == steps;
    for (int k = first; again && k <= last; ++k)
        again = TUnitChange::Of(model.Paragraph(k).Style()) == m_unitChange->after[static_cast<size_t>(k - first)];
    if (!again) {
        // A new record replaces an older one that no longer matches, and the old units are
        // gathered before the loop below changes them.
        m_unitChange = std::make_unique<TUnitChange>();
        m_unitChange->first = first;
        m_unitChange->last = last;
        m_unitChange->paragraphs = model.ParagraphCount();
        m_unitChange->newestStep = newest;
        m_unitChange->steps = steps;
        for (int k = first; k <= last; ++k)
            m_unitChange->before.push_back(TUnitChange::Of(model.Paragraph(k).Style()));
    }
    // The new units are gathered afresh on every change, while the old ones may stem from an
    // earlier call. From millimeters to centimeters to pixels, `before` still says millimeters and
    // `after` says pixels.
    m_unitChange->after.clear();
    for (int k = first; k <= last; ++k) {
        TNXHParaStyle& st = model.Paragraph(k).Style();
        apply(st);
        m_unitChange->after.push_back(TUnitChange::Of(st));
    }
}

// The value counts in the unit of the paragraph it lands in: across paragraphs with different
// units the same number gives different heights. The margin and indent setters below work the same
// way.
void TNXHParaAttributes::SetLineHeight(float value)
{
    ChangeStyles(Caption(m_box, "Altura del rengl\xF3n ", value),
                 [value](TNXHParaStyle& st) { st.SetLineHeightInUnits(value); }, TRelayout::Reflow);
}

void TNXHParaAttributes::SetTopMargin(float value)
{
    ChangeStyles(Caption(m_box, "M\xE1rgen superior ", value), [value](TNXHParaStyle& st) { st.SetTopMarginInUnits(value); },
                 TRelayout::Reflow);
}

void TNXHParaAttributes::SetBottomMargin(float value)
{
    ChangeStyles(Caption(m_box, "M\xE1rgen inferior  ", value),
                 [value](TNXHParaStyle& st) { st.SetBottomMarginInUnits(value); }, TRelayout::Reflow);
}

void TNXHParaAttributes::SetFirstIndent(float value)
{
    // The literal is split because a hexadecimal escape takes in every hex digit that follows, and
    // the "a" would otherwise become part of the character code.
    ChangeStyles(Caption(m_box, "Sangr\xED" "a (Entrada) del primer rengl\xF3n ", value),
                 [value](TNXHParaStyle& st) { st.SetFirstIndentInUnits(value); }, TRelayout::Reflow);
}

void TNXHParaAttributes::SetLeftMargin(float value)
{
    ChangeStyles(Caption(m_box, "M\xE1rgen izquierdo ", value), [value](TNXHParaStyle& st) { st.SetLeftMarginInUnits(value); },
                 TRelayout::Reflow);
}

void TNXHParaAttributes::SetRightMargin(float value)
{
    ChangeStyles(Caption(m_box, "M\xE1rgen derecho ", value), [value](TNXHParaStyle& st) { st.SetRightMarginInUnits(value); },
                 TRelayout::Reflow);
}

void TNXHParaAttributes::SetLinkColor(uint32_t color)
{
    std::string name;
    GetColorName(color, name);
    std::string caption = "Color del enlace ";
    caption += name;
    // A color does not alter the measures of characters, so a reflow is enough here, unlike for
    // the size and style of links.
    ChangeStyles(caption, [color](TNXHParaStyle& st) { st.SetLinkColor(color); }, TRelayout::Reflow);
}

void TNXHParaAttributes::SetLinkSize(int32_t size)
{
    std::string caption = OwnWords(m_box, "Tama\xF1o del enlace ");
    caption += std::to_string(size);
    ChangeStyles(caption, [size](TNXHParaStyle& st) { st.SetLinkSize(size); }, TRelayout::Rebuild);
}

void TNXHParaAttributes::SetLinkStyle(uint8_t bits)
{
    std::string caption = "Estilo del enlace ";
    caption += FontStyleCaption(bits);
    // The bits are in the form GetLinkStyle returns, so a value read from one box can be passed to
    // another unchanged.
    ChangeStyles(caption, [bits](TNXHParaStyle& st) { st.SetLinkStyle(TFontStyles::FromBits(bits)); },
                 TRelayout::Rebuild);
}

void TNXHParaAttributes::ClearParaStyleOverrides(TNXHParaStyle& style)
{
    // Relies on the TParaProp values running from 0 without gaps up to kParaPropCount.
    for (int i = 0; i < kParaPropCount; ++i)
        style.SetOverridden(static_cast<TParaProp>(i), false);
}

// Gives the selected paragraphs the named style of the book. An unknown name, or a box without a
// book, changes nothing and records no step.
void TNXHParaAttributes::ApplyStyle(const std::string& name)
{
    int first = 0;
    int last = 0;
    if (!Range(first, last))
        return;
    TNXHboxModel& model = m_box.Model();
    TNXHset* book = model.Book();
    TNXHoggetto* entry = book ? book->FindStyle(name) : nullptr;
    if (!entry)
        return;
    // Nothing to do when every paragraph has the entry, no override and no
    // character font of its own.
    bool changes = false;
    for (int k = first; k <= last && !changes; ++k) {
        const TNXHparag& p = model.Paragraph(k);
        changes = p.Style().Base() != entry || p.Style().AnyOverride() || HoldsRuns(p);
    }
    if (!changes)
        return;

    EndTyping();
    TBoxUpdate update(model);
    std::string caption = "Estilo ";
    caption += name;
    SaveStep(caption, first, last);
    for (int k = first; k <= last; ++k) {
        TNXHparag& p = model.Paragraph(k);
        TNXHParaStyle& st = p.Style();
        if (st.Base() == entry) {
            // The records let go of their runs before the list is cleared, so that no index points
            // into an emptied list. This happens where the paragraph already had the style; a
            // paragraph that gets a new base keeps its runs here.
            for (TNXHcharRec& r : p.Records())
                r.fontRun = -1;
            p.FontRuns().clear();
        } else {
            st.SetBaseStyle(entry);
        }
        // Applies to both cases, so that the values of the style show through and no earlier
        // change made in the paragraph hides them.
        ClearParaStyleOverrides(st);
    }
    // The style can bring another font, so the characters are measured again before the lines are
    // laid out.
    model.RebuildParagraphs(first, last);
    Reflow(first, last);
    if (TPageViewServices* view = m_box.GetFrameSet()) {
        view->SelectControl(&m_box);
        view->DoRulerPosChanged(&m_box);
    }
}

// Builds a style entry from the caret's paragraph and hands it to the caller, who owns it; this
// method does not register it in the book. Null means that there is no current paragraph.
std::unique_ptr<TNXHoggetto> TNXHParaAttributes::NewStyleFromParagraph()
{
    const TNXHparag* p = CurrentParagraph();
    if (!p)
        return nullptr;
    const TNXHParaStyle& st = p->Style();
    auto entry = std::make_unique<TNXHoggetto>();
    entry->SetOwner(m_box.Model().Book());
    entry->SetType(TOggettiHel::stileParagrafo);
    entry->ResetToFree();
    entry->InitAsNew();
    if (const TNXHoggetto* base = st.Base()) {
        TMemoryStream stream;
        base->SaveToStream(stream);
        // Writing left the position at the end, so loading must start from the beginning again.
        stream.Seek(0, TSeekOrigin::soBeginning);
        // The base is loaded after the defaults and before the values below. What the paragraph
        // does not describe thus comes from the base, while the paragraph's own values win.
        entry->LoadFromStream(stream);
    }
    TObjectRecord& r = entry->Rec();
    r.Set(RecStyle::Alignment, st.GetAlignment());
    r.Set(RecStyle::LinkSize, Int16Of(st.GetLinkSize()));
    r.Set(RecStyle::LinkColor, static_cast<int32_t>(st.GetLinkColor()));
    r.Set(RecStyle::LinkStyle, st.GetLinkStyle().Bits());
    // Lengths in whole pixels, as the paragraph's unit gives them.
    auto pixels = [&st](float inUnits) {
        // lround rounds halves away from zero, so with pixels as the unit 12.5 gives 13 and -12.5
        // gives -13. Int16Of then keeps the result within the field.
        return Int16Of(static_cast<int32_t>(std::lround(ConvertUnits(UnitOf(st.GetUnits()), umPixel, inUnits))));
    };
    r.Set(RecStyle::LeftMargin, pixels(st.GetLeftMarginInUnits()));
    r.Set(RecStyle::RightMargin, pixels(st.GetRightMarginInUnits()));
    r.Set(RecStyle::SpaceAbove, pixels(st.GetTopMarginInUnits()));
    r.Set(RecStyle::SpaceBelow, pixels(st.GetBottomMarginInUnits()));
    r.Set(RecStyle::LineHeight, pixels(st.GetLineHeightInUnits()));
    r.Set(RecStyle::FirstIndent, pixels(st.GetFirstIndentInUnits()));
    // The unit is stored beside lengths that are already in pixels; it records the paragraph's
    // choice of unit and not how the fields above are to be read.
    r.Set(RecStyle::Unit, st.GetUnits());
    r.Set(RecStyle::Numbering, st.GetNumbering());
    r.Set(RecStyle::VerticalPos, uint8_t{0});
    return entry;
}

void TNXHParaAttributes::Assign(TNXHParaAttributes& source)
{
    // Without this check the getters would answer 0 throughout, and those zeros would overwrite
    // the formatting here.
    if (source.NoCurrentParagraph())
        return;
    // Every value is read first: the source may show one of the
    // paragraphs that the commands change.
    const uint8_t alignment = source.GetAlignment();
    const uint8_t numbering = source.GetNumbering();
    const uint8_t units = source.GetUnits();
    const float lineHeight = source.GetLineHeight();
    const float firstIndent = source.GetFirstIndent();
    const float leftMargin = source.GetLeftMargin();
    const float rightMargin = source.GetRightMargin();
    const float topMargin = source.GetTopMargin();
    const float bottomMargin = source.GetBottomMargin();
    const uint32_t linkColor = source.GetLinkColor();
    const int32_t linkSize = source.GetLinkSize();
    const uint8_t linkStyle = source.GetLinkStyle();
    SetAlignment(alignment);
    // Comes before the margins and the first indent because switching numbering moves both; the
    // lengths set afterwards replace what it did.
    SetNumbering(numbering);
    // Comes before the lengths, since they were read in the source's unit and would be taken in
    // the target's old unit otherwise. The first later command that finds a change folds this one
    // into its undo step.
    SetUnits(units);
    SetLineHeight(lineHeight);
    SetFirstIndent(firstIndent);
    SetLeftMargin(leftMargin);
    SetRightMargin(rightMargin);
    SetTopMargin(topMargin);
    SetBottomMargin(bottomMargin);
    SetLinkColor(linkColor);
    SetLinkSize(linkSize);
    SetLinkStyle(linkStyle);
}
