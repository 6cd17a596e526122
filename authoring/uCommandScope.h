#pragma once
// One guarded command of the main window: nothing in help-viewer mode
// (unless the command allows it), when the system resources are low (when
// the command asks), or while another guarded command runs. While it runs
// the window's command-ready and save-reminder flags are cleared; on every
// exit, an error included, they come back, the page view takes the focus
// back and the selection is described again (or, for a command that
// describes itself, the changed marks of the status bar follow a change).
#include "authoring/u3MainForm_guards.h"

#include <utility>

class TMainForm;

class TCommandScope {
public:
    enum TOption : unsigned {
        kHelpViewerToo = 1, // runs in help-viewer mode as well
        kCheckResources = 2, // asks the low-resources guard first
        kNoDescribe = 4,     // refocuses only; a change of the page or the book shows in the status
    };
    explicit TCommandScope(TMainForm& form, unsigned options = 0);
    // The older form: whether the command runs in help-viewer mode.
    TCommandScope(TMainForm& form, bool inHelpViewer) : TCommandScope(form, inHelpViewer ? kHelpViewerToo : 0u) {}
    ~TCommandScope();
    explicit operator bool() const { return m_allowed && static_cast<bool>(m_guard); }
    TCommandScope(const TCommandScope&) = delete;
    TCommandScope& operator=(const TCommandScope&) = delete;

private:
    static bool Allowed(TMainForm& form, unsigned options);
    // The changed flags of the page view and of the book.
    std::pair<bool, bool> ChangedState() const;
    TMainForm& m_form;
    unsigned m_options;
    bool m_allowed;
    bool m_dummyReady = false;
    std::pair<bool, bool> m_changedBefore{false, false};
    TCommandGuard m_guard;
};
