#pragma once
// Puts the window list "TFFinestre", the toolbar dialog "TFtoolbar" and the
// e-mail settings "TFemail" in the dialog factory table. The first two work
// on the main window they are opened from (their parent); none has
// properties.
void RegisterWindowDialogs();
// Only the e-mail settings: the reading program asks for them before a
// page form goes by e-mail.
void RegisterEmailDialog();
