#pragma once
// Enters the dialogs of outside files in the dialog factory table: find
// file, the picture from the clipboard or a bitmap file, the outside
// editing and plug-in runs and the embedded-file dialog. The reading
// program enters only the embedded-file dialog.
void RegisterFileDialogs();
void RegisterReaderFileDialogs();
