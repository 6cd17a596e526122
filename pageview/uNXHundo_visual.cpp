/*
 * Keeps undo steps for on-page object controls and puts them back. A TimBackup copies the object's
 * record and, for controls other than pictures, its data and attribute bytes; its Restore finds
 * the control by the recorded path, writes the copies into the object and has the control show
 * them. A TOrderBackup keeps only the place in the page's floating order. RegisterVisualUndo
 * installs the recorder through which controls create the first kind.
 */
#include "pageview/uNXHundo_visual.h"

#include "book/uNXHoggetto.h"
#include "foundation/uKoTransCustom_borders.h"
#include "pageview/uMyyVisual.h"
#include "pageview/uNXHpag.h"
#include "pageview/uNXHvisu_image.h"
#include "platform/ProgramKind.h"
#include "platform/Streams.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHboxModel.h"
#include "textengine/uParagraphBox.h"

#include <memory>
#include <optional>

namespace {

// Puts saved bytes into a memory stream that the object owns, leaving the
// stream's position at its start.
void Refill(TMemoryStream& stream, const std::string& bytes)
{
    stream.Clear();
    if (!bytes.empty())
        stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.Seek(0, TSeekOrigin::soBeginning);
}

} // namespace

TimBackup* TimBackup::Record(TMyyVisual& control, uint8_t kind, const std::string& caption)
{
    return Add(std::make_unique<TimBackup>(control, kind, caption));
}

TimBackup::TimBackup(TMyyVisual& control, uint8_t kind, std::string caption)
    : TNXHbackup(kind, std::move(caption)), m_type(kNoType)
{
    // The path is recorded before the early returns; a step that stops there keeps kNoType, and
    // its Restore gives nil.
    RecordPath(&control);
    // The reading program records steps it never restores.
    if (platform::isReadingProgram())
        return;
    TNXHoggetto* object = control.Object();
    if (!object)
        return;
    // Brings the object up to date with the control first, so that the copies below hold its
    // current state.
    control.StoreToObject();
    m_type = object->Type();
    m_record = object->Rec();
    if (m_type == T(TOggettiHel::immagineNew)) {
        if (auto* picture = qobject_cast<TMyyImage*>(&control))
            m_zone = picture->GetSelectedZoneNumber();
        return;
    }
    if (object->DataStream()) {
        // The flag tells an empty stream from none: an empty one is restored as empty, while
        // without one Restore leaves the object's data alone.
        m_hasData = true;
        const std::string bytes = object->ReadDataBytes();
        Refill(FirstStream(), bytes);
    }
    if (TMemoryStream* attributes = object->AttrStream()) {
        m_hasAttributes = true;
        Refill(SecondStream(), attributes->Bytes());
    }
}

QObject* TimBackup::Restore()
{
    auto* control = dynamic_cast<TMyyVisual*>(FindTarget());
    if (!control || m_type == kNoType)
        return nullptr;
    TNXHoggetto* object = control->Object();
    if (!object)
        return nullptr;
    // Lives until the function returns, so every change below falls within one update of the host
    // box's model. It stays empty for a control without a host box.
    std::optional<TBoxUpdate> update;
    if (TNXHbox* host = control->GetHostBox())
        update.emplace(host->Model());

    object->Rec() = m_record;
    if (m_type == T(TOggettiHel::immagineNew)) {
        control->ObjectChanged();
        auto* picture = qobject_cast<TMyyImage*>(control);
        // The step keeps the zone's number, not a pointer, and looks it up after ObjectChanged. A
        // step with a zone gives that zone as its result, not the picture.
        TMyyZona* zone = picture && m_zone >= 0 ? picture->FindZone(m_zone) : nullptr;
        control->RemoveFromPage(false);
        if (m_zone >= 0)
            return zone;
        return control;
    }
    if (m_hasData) {
        const std::string bytes = SavedFirst() ? SavedFirst()->Bytes() : std::string();
        // Data that lives in the open book file is never written over:
        // the object takes a memory copy instead.
        if (TMemoryStream* data = object->MemoryData())
            Refill(*data, bytes);
        else
            object->SetMemoryData(std::make_unique<TMemoryStream>(bytes));
    }
    if (m_hasAttributes) {
        const std::string bytes = SavedSecond() ? SavedSecond()->Bytes() : std::string();
        if (TMemoryStream* attributes = object->AttrStream())
            Refill(*attributes, bytes);
        else
            object->SetAttrStream(std::make_unique<TMemoryStream>(bytes));
    }
    control->ApplyObject();
    control->RemoveFromPage(false);
    return control;
}

TOrderBackup* TOrderBackup::Record(TMyyVisual& control, const std::string& caption)
{
    return Add(std::make_unique<TOrderBackup>(control, caption));
}

TOrderBackup::TOrderBackup(TMyyVisual& control, std::string caption) : TNXHbackup(kUndoStep, std::move(caption))
{
    RecordPath(&control);
    // Without such a page the index stays -1, and Restore then does nothing.
    if (auto* page = dynamic_cast<TNXHpage*>(control.PageSurface()))
        m_index = page->FloatingIndex(control.Object());
}

QObject* TOrderBackup::Restore()
{
    auto* control = dynamic_cast<TMyyVisual*>(FindTarget());
    if (!control || m_index < 0)
        return nullptr;
    auto* page = dynamic_cast<TNXHpage*>(control->PageSurface());
    if (!page || !control->Object())
        return nullptr;
    page->MoveFloatingObject(control->Object(), m_index);
    control->Borders().BringToFront();
    return control;
}

void RegisterVisualUndo()
{
    TMyyVisual::SetUndoRecorder(
        [](TMyyVisual& control, const std::string& caption) { TimBackup::Record(control, kUndoStep, caption); });
}
