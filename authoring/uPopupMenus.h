#pragma once
// The main window's popup menus as they open: the Insert menu's entries
// exist once and move into the main Insert menu or into a popup's Insert
// submenu each time one of them opens; the quick special link and the
// plug-in link entries move into the popup or picture menu opened; the
// entries that depend on the object under the mouse are enabled, checked
// and shown for it. Also the page-number popup's next-slide entry and the
// entries without action of the spelling popup.
//
// The control a popup was opened on is kept by a guarded pointer from the
// moment the popup opens: a control that a page change freed reads as
// none, never as a stale pointer.
#include "authoring/uCommandGroup.h"

#include <QPointer>

#include <string>

class QMenu;
class TMyyImage;
class TMyyZona;

// Starts keeping the control each opening of the popup is for.
void KeepPopupControl(QMenu* popup);
// The control the popup was last opened on while it lives (nil once it was
// freed or forgotten); `forget` lets go of it.
QObject* KeptPopupControl(QMenu* popup, bool forget = false);

class TPopupMenus : public TCommandGroup {
public:
    explicit TPopupMenus(TMainForm& form);

    // Moves the entry into the menu at the index unless it is in that menu
    // already (then it stays where it is); an entry in no menu stays out.
    static void MoveMenuItem(QAction* item, QMenu* parent, int index);
    // The holder of an entry: the first menu that shows it.
    static QMenu* HolderOf(QAction* item);
    // The shared Insert entries, in the order they are moved (each to the
    // front), so that the menu lists them in the reverse of this order.
    static const char* const* InsertEntryNames();
    // Moves the shared Insert entries into the menu, after its own leading
    // entry when it has one.
    void BuildInsertMenu(QMenu* parent);

    // A popup opens (by its object name).
    void PopupDefocusFormPopup(QMenu* popup);
    // The link entries of the picture menus and of the zone popup.
    void PictureLinkEntries(TMyyImage* picture, bool inPopup);
    void ZoneLinkEntries(TMyyZona* zone);
    void PopupMenuImmaginePopup();
    void PopupMenuZonaPopup();
    void Immagine2Click();
    void PopupMenuChPagPopup();
    void NextSlide(QAction* item);
    // Follows the object that the object popup found for its entry.
    void GoToReferredPage();

private:
    void MoveSingles(QMenu* popup, int insertAt, int quickAt, int pluginAt);
    void ReferredPageEntries(QObject* control);
    void HideCaretUnder(QObject* control);

    // What the object popup found for "Pasar a la página relacionada...":
    // the object and the control whose page holds it.
    TNXHoggetto* m_referred = nullptr;
    QPointer<QObject> m_referredControl;
};
