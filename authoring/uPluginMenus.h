#pragma once
// The plug-in menus of the main window and the runs of their outside
// programs. Plug-ins are registered in the settings under
// "\SOFTWARE\BM\vorta\" in four categories ("PluginText", "PluginImage",
// "PluginObj", "PluginLink"), one sub-key per plug-in with "effectName"
// (the caption; a sub-key without it is skipped), "effectPath" (the
// program) and "effectPars" (fixed parameters). A category's sub-keys are
// those of the user's settings, else those of the machine-wide ones; each
// value is the user's, else the machine-wide one.
//
// Each menu entry made for a plug-in carries its position among the
// accepted plug-ins of its category as "Tag": entries 2 x Tag (program) and
// 2 x Tag + 1 (fixed parameters) of the category's list; for links entry
// Tag, the plug-in id.
//
// Runs go through the external-editor dialog "TFeditImg" ("RunKind" 1
// picture, 2 text effect, 3 object; "PluginProgram"; "PluginParameters", a
// QStringList: the fixed parameters split into arguments, then one
// argument per switch; for pictures "Control" and "Object"). A program
// named "debug" is not run: its argument list is shown.
#include "authoring/uCommandGroup.h"

#include <QMenu>
#include <QPointer>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// The value under the plug-in key path (category "\" sub-key): the user's,
// else the machine-wide one; "" when neither has it.
std::string ReadPluginValue(const std::string& subkeyPath, const std::string& name);
// The sub-keys of a category: the user's, else the machine-wide ones.
std::vector<std::string> PluginSubkeys(const std::string& category);

// The accepted plug-ins of a category, in the order the settings list them.
struct TPluginCategory {
    std::vector<std::string> captions; // one per accepted plug-in, index = Tag
    std::vector<std::string> list;     // program, parameters ... (links: ids)
    bool hasSubkeys = false;
};
TPluginCategory ReadPluginCategory(const std::string& category, bool link);

class TPluginMenus : public TCommandGroup {
    Q_OBJECT
public:
    // Builds the plug-in menus from the settings (once: plug-ins installed
    // later appear at the next start).
    explicit TPluginMenus(TMainForm& form);

    void LoadPluginMenus();
    void RunTextEffectPlugin(QAction* item);
    void RunObjectPlugin(QAction* item);
    void RunImagePlugin(QAction* item);
    void RunTextLinkPlugin(QAction* item);
    void RunZoneLinkPlugin(QAction* item);
    // The "&Buscar..." entries: the maker's plug-in page.
    void OpenPluginPage();

    // The object plug-ins for the dialogs: the second menu (its entries
    // carry the Tag and have no action here; null without object
    // plug-ins) and the list.
    QMenu* ObjectPluginMenu() const { return m_objectDialogMenu; }
    const std::vector<std::string>& ObjectPluginList() const { return m_objects.list; }

private:
    using THandler = void (TPluginMenus::*)(QAction*);
    void FillCategory(const TPluginCategory& category, const char* button, std::initializer_list<const char*> menus,
                        std::initializer_list<const char*> searchItems, THandler handler);
    QAction* AddPluginItem(QMenu* menu, const std::string& caption, int tag, THandler handler);
    void RunTextPlugin(QAction* item, int kind);
    // Runs or, for "debug", shows; the dialog gets the properties given.
    void RunPluginDialog(int kind, const std::string& program, const std::vector<std::string>& arguments,
                         const std::function<void(QDialog&)>& more);

    TPluginCategory m_texts;
    TPluginCategory m_images;
    TPluginCategory m_objects;
    TPluginCategory m_links;
    QPointer<QMenu> m_objectDialogMenu;
};
