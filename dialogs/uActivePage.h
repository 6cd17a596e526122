#pragma once
// The page a dialog of this folder works on: the page object shown by the
// page view's active text box, and whether a page object is still one the
// view shows or the book holds.
class TInsiemeCornici;
class TNXHbox;
class TNXHoggetto;
class TNXHpage;

// The page surface of a text box, or null.
TNXHpage* SurfaceOfBox(TNXHbox* box);
// The page object of the active text box (the instance the view edits), or null.
TNXHoggetto* ActivePageObject(TInsiemeCornici* view);
// True when the object is a page shown by the view or a live page of its book.
bool PageStillThere(TInsiemeCornici* view, const TNXHoggetto* page);
// The page as the view edits it when the view shows that stored page (the
// instance holds what was changed since the page was stored), else the
// stored page itself.
const TNXHoggetto& EditedPage(TInsiemeCornici* view, const TNXHoggetto& stored);
