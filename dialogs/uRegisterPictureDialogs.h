#pragma once
// Enters the picture and album dialogs of this folder in the dialog factory
// table by their class names: "TFimmagini", "TFPropImm", "TFalbum" and
// "TFCancella". The authoring program calls it once at start.
void RegisterPictureDialogs();
