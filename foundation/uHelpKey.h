#pragma once
// The help key of a window: F1 without modifier keys, seen by the window
// before the control that has the focus, asks for the program's help
// (HelpRequest::OpenHelp with the window as the asker).
class QWidget;

// The key belongs to the window (Qt parent) and goes with it.
void InstallHelpKey(QWidget* window);
