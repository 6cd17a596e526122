#pragma once
// The Insert menu's commands that put small objects into the text at the
// caret: code, annotations and window commands (through the comment
// dialog), anchors, a paragraph that links on to the next page, and quick
// special links from the selection to a page or the cover.
// Dialog of the dialog factory registry and its properties:
// - "TFcommenti": "EditedObject" and "Object" (nil: a new one), "StartTab"
//   (0 code in the text, 1 annotation, 2 window command); after OK
//   "EditedObject" (or "Object") is the object made, handed over to the
//   command.
#include "authoring/uCommandGroup.h"

#include <cstdint>
#include <memory>

class TNXHoggetto;

class TPageObjectCommands : public TCommandGroup {
public:
    explicit TPageObjectCommands(TMainForm& form);

    // The item's Tag chooses the comment dialog's tab.
    void InsertCommentObject(QAction* item);
    // A new paragraph "(continúa...)" that links to the next live page
    // after the one shown (page 0 past the last one).
    void LinkToNextPage();
    // The page the continuation paragraph links to, from the page shown
    // (-1: none): the next slot that is not free, else 0.
    static int32_t NextLivePage(const TNXHset& book, int32_t shown, bool& wrapped);
    // A quick special link from the selection to the object the item's
    // Tag names (its data); nothing for an id the book does not know.
    void QuickLinkToObject(QAction* item);
    // The quick link object: show that target (as the selection's page
    // refers to it), no anchor, no frame set, replacing the window.
    static std::unique_ptr<TNXHoggetto> MakeQuickLink(TNXHset& book, int32_t referenceId);
    void InsertAnchor();

private:
    void CoverQuickLink(QAction* item);
};
