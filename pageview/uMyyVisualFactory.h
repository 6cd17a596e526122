#pragma once
// The maker of the on-page controls of stored objects: a table from
// control kind to the class that shows that kind, filled by the control
// classes when the program starts. It makes a control on a page surface,
// numbers it in the page's control numbering, binds it to its object and
// gives it the page's modes; a kind whose class is not registered makes
// nothing.
#include "book/uNXHservices.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>

class TNXHoggetto;
class TNXHpage;

class TMyyVisualFactory : public TObjectControlFactory {
public:
    // Makes the bare control of one class, with the page surface as its
    // owner.
    using TMaker = std::function<QWidget*(TNXHoggetto& object, QWidget& surface)>;
    // The widget of a page surface. Without one set, the surface is the
    // widget that answers the page as its ControlPage.
    using TSurfaceOf = std::function<QWidget*(TNXHpage& page)>;

    // The one factory of the program.
    static TMyyVisualFactory& Instance();

    // A later registration of a kind replaces the earlier one; an empty
    // maker removes it.
    void Register(TControlKind kind, TMaker maker);
    template <class TControl>
    void RegisterClass(TControlKind kind)
    {
        Register(kind, [](TNXHoggetto&, QWidget& surface) -> QWidget* { return new TControl(&surface); });
    }
    bool IsRegistered(TControlKind kind) const { return m_makers.count(kind) != 0; }
    void SetSurfaceOf(TSurfaceOf surfaceOf) { m_surfaceOf = std::move(surfaceOf); }

    // Makes the control of the kind on a page surface widget: hidden,
    // numbered, bound to its page view and object, in the page's modes
    // and the object's inactive mode. nullptr for a kind without class.
    QWidget* MakeOnSurface(TControlKind kind, TNXHoggetto& object, QWidget& surface);

    // --- TObjectControlFactory
    QObject* CreateControl(TControlKind kind, TNXHoggetto& object, TNXHpage& page) override;
    int ControlNumber(QObject* control) override;
    void ControlExtent(QObject* control, int mode, int& width, int& height, bool& needsReapply) override;
    TNXHoggetto* ResolveOnControlPage(QObject* control, int32_t id) override;
    TNXHoggetto* ObjectOfControl(QObject* control) override;
    void ApplyObject(QObject* control) override;
    void StoreToObject(QObject* control) override;
    void HostBoundsChanged(QObject* control, int width, int height) override;

private:
    QWidget* FindSurface(TNXHpage& page);

    std::map<TControlKind, TMaker> m_makers;
    TSurfaceOf m_surfaceOf;
    QPointer<QWidget> m_lastSurface;
};

// Registers the classes of the on-page controls with a factory.
void RegisterControlClasses(TMyyVisualFactory& factory);

// Puts the factory in force for the book model; the programs call it when
// they start.
void RegisterObjectControls();
