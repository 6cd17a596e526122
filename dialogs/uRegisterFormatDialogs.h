#pragma once
// Enters the table, style and media dialogs in the dialog factory table.
// The authoring program calls it once at start.
void RegisterFormatDialogs();
