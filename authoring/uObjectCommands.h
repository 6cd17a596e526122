#pragma once
// The main window's commands on the on-page objects: the picture and zone
// commands of the picture menu, toolbar and popups, the table commands of
// the table menu, toolbar and popup, the properties of form fields and
// other objects (their popup and a double click on them), and following
// the link of a picture, zone or button. A command whose dialog another
// part of the program makes finds it in the dialog factory registry and
// stays disabled until it is registered there. Dialogs get what they work
// on as dynamic properties: "Control" (the on-page control), "Object" (the
// stored object, a TNXHoggetto* as void*; the object dialogs get it as
// "EditedObject" too), "Rollover", "Table", "Cell" and "Tab"; the
// add-rows-or-columns dialog answers through "RGtipo", "RGposiz" and
// "Enum". The picture file is saved through the program's file dialog.
#include "authoring/uCommandGroup.h"

#include <QObject>
#include <QPointer>

#include <string>

class QAction;
class QMenu;
class QWidget;
class TMainForm;
class TMyyImage;
class TMyyTable;
class TNXHbox;
class TNXHoggetto;
class TNXHpage;
class TNXHtesto;

class TObjectCommands : public TCommandGroup {
    Q_OBJECT
public:
    explicit TObjectCommands(TMainForm& form);

    // Set by the add-zone command whenever a control was selected; the
    // switch between editing and preview reloads the page once for it.
    bool ZoneAddedMark = false;

    // The picture a picture command acts on: the selected picture (a
    // selected zone stands for its picture); with nothing selected the one
    // the picture popup was opened on. Nil for anything else.
    TMyyImage* PictureTarget();
    // The table a table command acts on, and the cell box when a cell is
    // selected: the selected table or cell, else the control the table
    // popup was opened on (then forgotten). False without a table.
    bool GetSelectedTable(TMyyTable*& table, TNXHbox*& cell);
    // The object of the control a popup was opened on (a control hosted in
    // an object control gives that control's object); without one, the
    // object of the selected object control. The popup forgets its control.
    TNXHoggetto* PopupObject(const char* popup);
    // Opens the dialog of an object by its type: notes, code and launch
    // actions, anchors, custom objects; says that local database objects
    // have none; nothing for any other object.
    void EditObjectProperties(TNXHoggetto* object, QObject* control);
    // The dialog that shows the properties of an object of that type and
    // subtype; empty for none.
    static std::string PropertiesDialog(const TNXHoggetto& object);

    // The page surface of the control the last popup opened on, else of
    // the selected control (a zone: its picture's); the one found last for
    // a control of another kind. The page object it shows, unless a dialog
    // set the page it edits as PageObjectOverride.
    TNXHpage* GetSelectionPageSurface();
    TNXHtesto* GetSelectionPageObject();
    TNXHtesto* PageObjectOverride = nullptr;

    // Enables the entries as their targets and dialogs allow.
    void RefreshItems();

private:
    bool Idle() const;
    QObject* PopupControl(const char* popup, bool forget);
    QPointer<TNXHpage> LastPageSurface;

    // --- pictures and zones
    void ScalePicture(int percent);
    void AddClickZone();
    void DeleteClickZone();
    void Restack(bool toFront);
    void PictureProperties(QAction* item);
    void EditPicture();
    void FollowPictureLink();
    void FollowZoneLink();
    void SavePictureFile();
    // --- tables
    void TableProperties();
    void SelectTable();
    void TableCommand(void (TMyyTable::*command)(TNXHbox*));
    void AddRowsOrColumns();
    // --- form fields, buttons and other objects
    void ObjectProperties(const char* popup);
    void FollowButtonLink();
    void EditorProperties(QObject* sender, QObject* control);
};
