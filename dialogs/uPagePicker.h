#pragma once
// The link target dialog ("TFCollega" of the dialog factory registry) used
// as a page picker by the dialogs of this folder.
class QWidget;
class TInsiemeCornici;
class TNXHoggetto;

// Shows the link dialog in `mode` with `initial` as its first target;
// the object chosen, or null when the author cancelled or the dialog is
// not there.
TNXHoggetto* PickTargetObject(QWidget* parent, TInsiemeCornici* view, int mode, TNXHoggetto* initial);

// A read-only page view that previews pages of a book: it never stores
// the pages it shows and never takes the keyboard focus.
TInsiemeCornici* MakePreviewView(QWidget* parent, const char* name);
