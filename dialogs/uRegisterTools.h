#pragma once
// Registers the tool windows in the dialog factory table by class name:
// "TFcerca" (find and replace; the reading program's build without the
// Replace tab), "TFricerca" (link explorer), "TFopzProg" (program options) and
// "TFwordcount". Each program calls it once at start-up.
void RegisterToolDialogs();
