#pragma once
// Puts the about box "TFabout" in the dialog factory table. Its properties:
// "ShowOk" (the OK button, hidden in the splash) and "OkCaption".
void RegisterAboutBox();
