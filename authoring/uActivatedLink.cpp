/*
 * Gathers in one pass what a link's handler needs to know about the place where the link was
 * activated, and returns early for objects other than special links. For special links it adds the
 * record's fields and looks up the target.
 */
#include "authoring/uActivatedLink.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "pageview/uLinkSources.h"
#include "pageview/uNXHpag.h"

TActivatedLink DescribeActivatedLink(QObject* obj, TNXHoggetto& object, bool readOnly, bool senderIsMainView,
                                     TNXHset* idBook)
{
    TActivatedLink link;
    TLinkFacts& facts = link.facts;
    facts.type = object.Type();
    facts.readOnly = readOnly;
    link.box = LinkHostBox(obj);
    facts.boxKnown = link.box != nullptr;
    facts.senderIsMainView = senderIsMainView;
    facts.sourceIsPageSurface = dynamic_cast<TNXHpage*>(obj) != nullptr;
    link.surface = LinkSurfaceOf(obj);
    if (facts.type != T(TOggettiHel::speclink))
        return link;
    const TObjectRecord& r = object.Rec();
    facts.kind = r.Get(RecCommand::Kind);
    facts.anchor = r.Get(RecCommand::Anchor);
    facts.placement = r.Get(RecCommand::WindowMode);
    facts.targetName = r.Get(RecCommand::WindowName);
    // Other kinds keep a null target. A page surface takes precedence: when its lookup fails,
    // idBook is not tried, so targetResolved becomes false.
    if (facts.kind == 1) {
        if (link.surface)
            link.target = link.surface->ResolveId(r.Get(RecCommand::Target));
        else if (idBook)
            link.target = idBook->FindObjectById(r.Get(RecCommand::Target));
    }
    facts.targetResolved = link.target != nullptr;
    link.frameSet = r.Get(RecCommand::ShowAs) == 1;
    return link;
}
