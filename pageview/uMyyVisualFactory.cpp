/*
 * Builds the live control that shows a stored object on a page surface and later answers the book
 * model's questions about it. RegisterObjectControls must run first: it fills the table of makers
 * and hands the shared instance to BookServices. CreateControl then finds the widget that shows
 * the page, and MakeOnSurface looks up the maker, builds the control and sets it up. The remaining
 * calls receive a bare QObject and learn by casts what it can do, so a control without the ability
 * gets a neutral answer or is left as it is.
 */
#include "pageview/uMyyVisualFactory.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHundo.h"
#include "book/uPageSurfaceServices.h"
#include "pageview/uMyyVisual.h"
#include "pageview/uNXHvisu_floating.h"
#include "pageview/uNXHvisu_form.h"
#include "pageview/uNXHvisu_icons.h"
#include "pageview/uNXHvisu_image.h"
#include "pageview/uNXHvisu_media.h"
#include "pageview/uNXHvisu_table.h"
#include "textengine/uInlineControl.h"

#include <QApplication>

namespace {

// The search starts with the control itself and climbs the QObject parents, so the nearest surface
// wins; nullptr when the chain holds none.
TPageSurfaceServices* SurfaceAbove(QObject* control)
{
    for (QObject* o = control; o; o = o->parent())
        if (auto* surface = dynamic_cast<TPageSurfaceServices*>(o))
            return surface;
    return nullptr;
}

} // namespace

TMyyVisualFactory& TMyyVisualFactory::Instance()
{
    static TMyyVisualFactory factory;
    return factory;
}

void TMyyVisualFactory::Register(TControlKind kind, TMaker maker)
{
    if (maker)
        m_makers[kind] = std::move(maker);
    else
        m_makers.erase(kind);
}

QWidget* TMyyVisualFactory::MakeOnSurface(TControlKind kind, TNXHoggetto& object, QWidget& surfaceWidget)
{
    // find() rather than operator[], so that asking for an unregistered kind leaves no empty maker
    // in the table, which IsRegistered would count.
    const auto it = m_makers.find(kind);
    if (it == m_makers.end())
        return nullptr;
    QWidget* control = it->second(object, surfaceWidget);
    if (!control)
        return nullptr;
    // Qt shows child widgets together with their parent unless they were hidden explicitly.
    control->hide();
    auto* surface = dynamic_cast<TPageSurfaceServices*>(&surfaceWidget);
    TNXHundoIndiciList* numbering = surface ? surface->ControlNumbering() : nullptr;
    const bool readOnly = surface && surface->ReadOnly();
    // The number and frame set are given before AttachObject binds the object, the modes after it.
    // On a widget that is no surface the number is left alone, the frame set is nullptr and the
    // page's modes are off.
    if (auto* visual = qobject_cast<TMyyVisual*>(control)) {
        if (numbering)
            visual->SetControlNumber(numbering->AddControl(visual));
        visual->SetFrameSet(surface ? surface->GetFrameSet() : nullptr);
        visual->AttachObject(&object);
        visual->SetReadOnly(readOnly);
        visual->SetAnimated(surface && surface->Animated());
        visual->SetInactive(object.Inactive());
        return control;
    }
    // A table: its number and read-only mode; its maker binds its object.
    if (auto* numbered = dynamic_cast<TUndoNumbered*>(control))
        numbered->GetUndoIndex();
    if (auto* drag = qobject_cast<TDragCustomControl*>(control))
        drag->SetReadOnly(readOnly);
    return control;
}

QWidget* TMyyVisualFactory::FindSurface(TNXHpage& page)
{
    auto answers = [&page](QWidget* w) {
        auto* surface = dynamic_cast<TPageSurfaceServices*>(w);
        return surface && surface->ControlPage() == &page;
    };
    // The guarded pointer turns null when the widget is deleted, and the page is compared again
    // because a live surface may by now answer another page.
    if (m_lastSurface && answers(m_lastSurface))
        return m_lastSurface;
    for (QWidget* w : QApplication::allWidgets())
        if (answers(w)) {
            m_lastSurface = w;
            return w;
        }
    return nullptr;
}

QObject* TMyyVisualFactory::CreateControl(TControlKind kind, TNXHoggetto& object, TNXHpage& page)
{
    // A function set by SetSurfaceOf replaces the search entirely: if it returns nullptr, no
    // control is made and FindSurface is not tried.
    QWidget* surface = m_surfaceOf ? m_surfaceOf(page) : FindSurface(page);
    return surface ? MakeOnSurface(kind, object, *surface) : nullptr;
}

int TMyyVisualFactory::ControlNumber(QObject* control)
{
    if (auto* visual = qobject_cast<TMyyVisual*>(control))
        return visual->ControlNumber();
    if (auto* numbered = dynamic_cast<TUndoNumbered*>(control))
        return numbered->GetUndoIndex();
    return -1;
}

void TMyyVisualFactory::ControlExtent(QObject* control, int mode, int& width, int& height, bool& needsReapply)
{
    // Set first, so that a null control or one that is no widget reports 0 by 0 and no reapply.
    width = 0;
    height = 0;
    needsReapply = false;
    auto* widget = qobject_cast<QWidget*>(control);
    if (!widget)
        return;
    width = widget->width();
    height = widget->height();
    if (auto* visual = qobject_cast<TMyyVisual*>(control))
        needsReapply = visual->NeedsReapply(mode != 0);
}

TNXHoggetto* TMyyVisualFactory::ResolveOnControlPage(QObject* control, int32_t id)
{
    TPageSurfaceServices* surface = SurfaceAbove(control);
    return surface ? surface->ResolveId(id) : nullptr;
}

TNXHoggetto* TMyyVisualFactory::ObjectOfControl(QObject* control) { return GetControlObject(control); }

void TMyyVisualFactory::ApplyObject(QObject* control)
{
    if (auto* inline_ = dynamic_cast<TInlineControl*>(control))
        inline_->ApplyObject();
}

void TMyyVisualFactory::StoreToObject(QObject* control)
{
    if (auto* visual = qobject_cast<TMyyVisual*>(control))
        visual->StoreToObject();
}

void TMyyVisualFactory::HostBoundsChanged(QObject* control, int width, int height)
{
    if (auto* visual = qobject_cast<TMyyVisual*>(control))
        visual->HostBoundsChanged(width, height);
}

void RegisterControlClasses(TMyyVisualFactory& factory)
{
    factory.RegisterClass<TMyyImage>(TControlKind::Image);
    factory.RegisterClass<TMyyEdit>(TControlKind::Edit);
    factory.RegisterClass<TMyyMemo>(TControlKind::Memo);
    factory.RegisterClass<TMyyListBox>(TControlKind::ListBox);
    factory.RegisterClass<TMyyComboBox>(TControlKind::ComboBox);
    factory.RegisterClass<TMyyRadioButton>(TControlKind::RadioButton);
    factory.RegisterClass<TMyyCheckBox>(TControlKind::CheckBox);
    factory.RegisterClass<TMyyButton>(TControlKind::Button);
    factory.RegisterClass<TMyyBelPanel>(TControlKind::BelPanel);
    factory.RegisterClass<TMyyInizioForm>(TControlKind::InizioForm);
    factory.RegisterClass<TMyyFloating>(TControlKind::Floating);
    factory.RegisterClass<TMyyMultimedia>(TControlKind::Multimedia);
    // The table's constructor needs the object itself, which the makers of RegisterClass ignore,
    // so it gets its own maker.
    factory.Register(TControlKind::Table,
                     [](TNXHoggetto& object, QWidget& surface) -> QWidget* { return new TMyyTable(&surface, object); });
}

void RegisterObjectControls()
{
    // Filled first, so the book model is not handed an empty table.
    RegisterControlClasses(TMyyVisualFactory::Instance());
    BookServices::SetControls(&TMyyVisualFactory::Instance());
}
