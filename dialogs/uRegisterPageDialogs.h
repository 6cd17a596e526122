#pragma once
// Enters the page dialogs of this folder in the dialog factory table: page
// properties ("TFpropTesto"), keywords ("TFKeywords"), text objects
// ("TFcommenti"), new book ("TFNewHyp") and insert symbol ("TFInsSym").
// The authoring program calls it once at start.
void RegisterPageDialogs();
