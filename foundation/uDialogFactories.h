#pragma once
// The one registry of dialog factories: a program's commands find the
// dialogs that other parts build by name, filled when the program starts.
// A command whose dialog is not registered stays disabled.
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QDialog;
class QObject;
class QWidget;

namespace DialogFactories {
// Makes the dialog, owned by the caller; `view` is the main window's page
// view (the book and the page in the editor come from it), may be null.
using TFactory = std::function<std::unique_ptr<QDialog>(QWidget* parent, QObject* view)>;

void Register(const std::string& name, TFactory factory);
bool Registered(const std::string& name);
// Takes a factory out of the registry (tests that check the disabled state).
void Unregister(const std::string& name);
// The names registered, in order.
std::vector<std::string> Names();
// nullptr when no factory of that name is registered. Each time it is
// shown, the dialog is at least as large as its controls need.
std::unique_ptr<QDialog> Create(const std::string& name, QWidget* parent, QObject* view);
// What Create gives every dialog it makes, for a dialog made directly:
// each time it is shown it opens at least as large as its controls need,
// and its window in the window system at that same size.
void KeepOpeningSize(QDialog& dialog);
} // namespace DialogFactories
