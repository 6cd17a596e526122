#pragma once
// The commands that make, change, follow and remove links: on selected
// text (through the text attributes of the selected text box), on pictures
// and on the clickable zones of pictures. Dialogs come from the dialog
// factory registry:
// - "TFCollega" (link target): "Mode" (0 new, 2 edit this link),
//   "PreferredTab" (0 page or address, 1 outside file, 2 embedded file,
//   3 e-mail), "InitialTarget" (object as void*), "InitialAnchor",
//   "HideAnchorPanel"; after OK "ResultObject" (object as void*).
// An unregistered link object that a dialog answers and that no page holds
// yet is handed over: the page that gets the link keeps it, the dialog
// must not free it.
// - "TFLinkSpec" (special links): "Kind" (0 new, 2 edit, 5 cart item) and
//   "EditedObject"; after OK "ClosedObject".
// - "TFeditImg" (plug-in run): "RunKind" 6, "PluginProgram",
//   "PluginParameters" (a QStringList, one argument each),
//   "LinkPluginName", "LinkObject" (in and out).
// - "TFeditLink" (edit scope): after OK "RGtipoM" (0 this link, 1 the link
//   wherever it is used).
// - "TFalbum": "TabControl1" (the tab) and "InitialObject".
#include "authoring/uCommandGroup.h"

#include <functional>
#include <string>
#include <vector>

class TMyyImage;
class TMyyZona;

class TLinkCommands : public TCommandGroup {
    friend class TPluginMenus; // the link plug-ins run on the same targets
public:
    explicit TLinkCommands(TMainForm& form);

    // The address of a self-referring link on the text: the text itself,
    // or for a keyword link the keyword folder, "/", the text made safe for
    // a file name and the page extension of the exporter's choice.
    static std::string SelfLinkAddress(const std::string& text, bool keyword, const std::string& keyFolder,
                                       int extensionKind);

    bool DefineTextLink(int kind, QAction* sender);
    bool DefineSpecialLink(QAction* sender);
    void LinkChosen(TNXHoggetto* object);
    void SelfReferringLink(bool keyword);
    void LinkZoneClick(QAction* sender);
    void LinkImmagineClick(QAction* sender);
    void Removelink1Click();
    void RemovelinkZoneClick();
    void RemoveTextLink(TNXHbox* box);
    void DefCollSpecZoneClick(QAction* sender);
    void DefCollSpecImageClick(QAction* sender);
    void Definiscicollancora1Click();
    void EditSpecialLink(TNXHoggetto* link);
    TNXHoggetto* EditPluginLink(TNXHoggetto* link, const std::string& id, bool& done);
    void EditLinkProperties(TNXHoggetto* link, TNXHbox* box);
    void FollowPopupLink(bool special);
    void FollowLinkAtCaret();
    // Whether the zone link to the last anchor is offered: that anchor is
    // on a page shown.
    bool LastAnchorShown() const;

private:
    // The link object that a text box, zone or picture of this page can
    // hold: a registered one itself, else the page's own copy.
    TNXHoggetto* OwnedByPage(QWidget* control, TNXHoggetto* object);
    // The link dialog; `apply` (when given) sets each target on the
    // selection as soon as the dialog has it, before the dialog may show
    // the target page in the editor (its "Ok"). `applied` tells whether it
    // ran: a dialog that cannot call it leaves the caller to set the link.
    bool RunLinkDialog(int mode, int tab, TNXHoggetto* target, bool hideAnchor, TNXHoggetto** chosen,
                       const std::function<void(TNXHoggetto*)>& apply = {}, bool* applied = nullptr);
    // A link the dialog made that no page took yet is taken by the page
    // of `holder` (the control it is made for; nil: the selected control,
    // else the text box being edited) before the dialog goes with it; a
    // link no page can take comes back nil.
    bool RunSpecialDialog(int kind, TNXHoggetto* link, TNXHoggetto** result, QWidget* holder = nullptr);
    // A link changed where it is (its properties): the page that keeps it
    // (else the page of `holder`), the page view and the book are marked
    // changed, so that Guardar stores it.
    void LinkChangedInPlace(TNXHoggetto* link, QWidget* holder);
    // The link of the selected zone or picture; false without either.
    bool SelectedZoneOrPicture(TMyyZona*& zone, TMyyImage*& picture);
    void SetZoneOrPictureLink(TMyyZona* zone, TMyyImage* picture, TNXHoggetto* link);
    // The special link of a zone, a picture or a picture in the text: a
    // plug-in link goes to its plug-in first, another special link to the
    // special-links dialog; without one a new one is made, unless only its
    // properties were asked for. `apply` sets a changed or new link.
    enum { kSpecialKept, kSpecialMade, kSpecialCancelled };
    // `holder` is the control the link is for (see RunSpecialDialog).
    int EditOrMakeSpecialLink(TNXHoggetto* link, bool propertiesOnly,
                              const std::function<void(TNXHoggetto*, bool made)>& apply, QWidget* holder = nullptr);
    bool HasSelection(TNXHbox* box) const;
    // The two edits inside a command that holds the guard already.
    void EditSpecialLinkNow(TNXHoggetto* link);
    void EditLinkPropertiesNow(TNXHoggetto* link, TNXHbox* box);
    void ToggleLinkButton();
    QWidget* PopupBox(const char* popup) const;
    void RefreshAnchorItem();
};
