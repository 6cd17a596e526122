#pragma once
// What a link handler reads from where a link was activated: the facts its
// plan goes by, the text box and page surface of the source, and a special
// link's target.
#include "pageview/uLinkPlan.h"

class QObject;
class TNXHbox;
class TNXHoggetto;
class TNXHset;
class TPageSurfaceServices;

struct TActivatedLink {
    TLinkFacts facts;
    TNXHbox* box = nullptr;
    TPageSurfaceServices* surface = nullptr;
    TNXHoggetto* target = nullptr; // a "show a target" special link's object
    bool frameSet = false;         // the target shows with its frames
};

// `obj` is a link source (IsLinkSource). A special link's target is
// resolved on the source's page; without a page, by its id in `idBook`
// when one is given.
TActivatedLink DescribeActivatedLink(QObject* obj, TNXHoggetto& object, bool readOnly, bool senderIsMainView,
                                     TNXHset* idBook = nullptr);
