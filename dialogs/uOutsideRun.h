#pragma once
// Starting an outside program on a file of the book and waiting for its
// end without blocking: the picture editor for a file's type, or a
// plug-in program with its switches. The editor is the program set for
// the extension in the program options, the desktop's default for the
// file's type (its launcher's command, so that the real process is
// awaited) or one the user picks; never one that a book names. Arguments
// always go as a list, each switch one argument, never through a shell.
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

class TProcDoneThread;

// The command that edits the file (the program and its own arguments, the
// file not among them): by the action set for its extension, 0 the user
// picks one, 1 or 2 the desktop's default for the file's type (the user
// picks one when there is none), 3 the program set for the extension.
// Empty when there is none.
std::vector<std::string> FindEditorFor(const std::string& file);

// A program the user picks ("Escoja una aplicación:"); empty when none.
std::string ChooseApplication();
// Who picks the program (tests); nil: the open dialog.
void SetApplicationChooser(std::function<std::string()> chooser);

// Starts the file's editor on it in the file's folder; nil when there is
// no editor or it cannot be started. The waiter calls handler on the GUI
// thread when the editor ends.
TProcDoneThread* OpenWithEditor(const std::string& file, std::function<void()> handler);

// Starts a plug-in program: with both a file and parameters, the
// parameters and then the file, in the file's folder; otherwise only the
// parameters (the file is not passed), in the program's folder. Nil for an
// empty program or one that cannot be started.
TProcDoneThread* RunProgramWith(const std::string& program, const std::vector<std::string>& parameters,
                                const std::string& file, std::function<void()> handler);

// Stops waiting: the handler is forgotten, the program goes on (it is
// never closed or killed). True when the wait could be given up (also when
// nothing was waited for).
bool StopWaiting(QPointer<TProcDoneThread>& waiter);
