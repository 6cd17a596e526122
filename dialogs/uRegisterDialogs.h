#pragma once
// Enters the dialogs of this folder in the dialog factory table by their
// class names. Both programs call it once at start.
void RegisterLinkDialogs();
