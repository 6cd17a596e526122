#pragma once
// The program ends with its main window: the other windows it opened
// (modeless dialogs, secondary book windows) close with it.
class QWidget;

// Closes every other visible window of the program; one that refuses to
// close is hidden. Other windows of the main window's own class are left
// alone.
void CloseOtherProgramWindows(QWidget* mainWindow);
