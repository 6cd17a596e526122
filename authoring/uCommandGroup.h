#pragma once
// The common ground of the main window's command groups: connecting menu
// items and toolbar buttons to one handler, the entries that open a dialog
// of the dialog factory registry (disabled until it is registered), and
// the text box that the commands act on.
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class QAction;
class QDialog;
class QWidget;
class TMainForm;
class TNXHbox;
class TNXHoggetto;
class TNXHParaAttributes;
class TNXHTextAttributes;

class TCommandGroup : public QObject {
public:
    explicit TCommandGroup(TMainForm& form);

    // Entries whose dialog is not registered are disabled; with `enable`
    // the others, whose state the selection does not decide, are enabled.
    void RefreshDialogItems(bool enable);

    // The selected text box of the page view, or nil.
    TNXHbox* SelectedBox() const;
    TNXHTextAttributes* TextAttributes() const;
    TNXHParaAttributes* ParaAttributes() const;

    // A stored object handed to a dialog property, and back.
    static QVariant ObjectValue(TNXHoggetto* object);
    static TNXHoggetto* ObjectOf(const QVariant& value);

protected:
    void Connect(std::initializer_list<const char*> names, std::function<void(QAction*)> handler);
    // `described`: the selection description enables and disables these
    // entries; the registry only keeps them disabled.
    void ConnectDialog(std::initializer_list<const char*> names, const char* dialog,
                       std::function<void(QAction*)> handler, bool described = false);
    void Refocus();

    TMainForm& m_form;

private:
    struct TDialogItem {
        QPointer<QAction> item;
        std::string dialog;
        bool described;
    };
    std::vector<TDialogItem> m_dialogItems;
};

// A command on an object in the text works on its anchor character, which
// selects the host text box. When the command ends the object takes the
// focus back, so that it stays the selected object, its menu and status
// stay shown and its next command finds it; not when the page shown
// changed meanwhile or the object went.
class TObjectFocusBack {
public:
    TObjectFocusBack(TMainForm& form, QWidget* object);
    ~TObjectFocusBack();
    TObjectFocusBack(const TObjectFocusBack&) = delete;
    TObjectFocusBack& operator=(const TObjectFocusBack&) = delete;

private:
    TMainForm& m_form;
    QPointer<QWidget> m_object;
    int32_t m_page;
};
