#pragma once
// Where a link activated in a page view came from: whether an object can be
// a link's source, the text box that holds it and the page surface it
// stands on. Both programs' link handlers ask these.

class QObject;
class TNXHbox;
class TPageSurfaceServices;

// A text box, an on-page control, a zone, a page view or a page surface.
bool IsLinkSource(QObject* obj);
// The source itself when it is a text box, the host of an on-page control,
// or the host of a zone's picture; nil otherwise.
TNXHbox* LinkHostBox(QObject* obj);
// The page surface that holds the source.
TPageSurfaceServices* LinkSurfaceOf(QObject* obj);
