#pragma once
// Enters the slide show editor ("TFslides") and the contents dialog
// ("TFindice") in the dialog factory table. The authoring program calls it
// once at start.
void RegisterSlideDialogs();
