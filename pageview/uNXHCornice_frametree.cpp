// The frame tree of a page view in streams: the records of live frames,
// frame layout streams, and the frame map that a split page keeps in the book.
#include "pageview/uNXHCornice.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "platform/Errors.h"
#include "platform/Streams.h"

#include <QPointer>

namespace FrameTreeText {
inline constexpr const char* NoFramesToSave = "Errore in salvataggio frames.";
inline constexpr const char* BadLayout = "¡Error en el formato del archivo!";
inline constexpr const char* UnexpectedMapFree =
    "Free imprevisto di mappa cornici. Potrebbe essere possibile continuare normalmente.";
} // namespace FrameTreeText

namespace {

// BuildFrameTree asks this for each child to decide on a split bar. Kind 3 and values from 5 up
// get none.
bool KindHasBar(uint8_t kind) { return kind == 0 || kind == 1 || kind == 2 || kind == 4; }

// Page 12 gives "Pag12", and the -1 passed when there is no view gives "Pag-1". The cut keeps the
// text within the name length of a record.
std::string PageFrameName(int32_t page) { return ("Pag" + std::to_string(page)).substr(0, TFrameRecord::kNameMax); }

// Every frame of a tree, depth first.
template <class F>
void ForEachFrame(TNXHFrame* frame, const F& f)
{
    if (!frame)
        return;
    // The frame is visited before its children and its child list is read afterwards, so the
    // callback must not delete the frame it is given.
    f(*frame);
    for (const auto& c : frame->ChildFrames())
        ForEachFrame(c.data(), f);
}

// A map from the book file is outside input: it is read whole and checked
// before any frame changes. Nil for a missing, free, empty or damaged map.
std::unique_ptr<TNonVisCornice> ReadCheckedFrameMap(TNXHoggetto* frameMap)
{
    if (!frameMap || frameMap->IsFree() || !frameMap->DataStream())
        return nullptr;
    try {
        return ReadFrameMap(*frameMap);
    } catch (const std::exception&) {
        // A failure while reading becomes the same nil as a missing map, so callers have one case
        // to handle and no exception to catch.
        return nullptr;
    }
}

} // namespace

// --- records of live frames --------------------------------------------------

bool WriteFrameRecord(TNXHFrame& frame, TStream& stream, int pageMode)
{
    // Records go out parent first, each followed by the whole subtree of its first child, then the
    // next. On false the stream may already hold some records, so the output has to be dropped as
    // a whole.
    try {
        // This is a reference: the page reference set through it stays in the live frame after
        // writing.
        TFrameRecord& own = frame.Record();
        // In frame editing the page references are the author's to set.
        if (!frame.ShowFramesOnly())
            own.SetPageRef(frame.ShownPageIndex(pageMode));
        // Ids and the child flag are set in a copy, so the live record keeps its own values for
        // them.
        TFrameRecord r = own;
        r.SetId(frame.Identity());
        TNXHFrame* parent = frame.ParentFrame();
        // -1 marks the top of a written tree. BuildFrameTree tests for this value when the tree is
        // read back.
        r.SetParentId(parent ? parent->Identity() : -1);
        r.SetHasChildren(frame.HasChildFrames());
        stream.WriteBuffer(r.Bytes().data(), TFrameRecord::kSize);
        for (const auto& c : frame.ChildFrames())
            if (c && !WriteFrameRecord(*c, stream, pageMode))
                return false;
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Walks the read tree and the live frames in step, making one live child for each child node and
// recursing into it. The node is only read, so the caller may drop the tree afterwards.
void BuildFrameTree(TNXHFrame& frame, const TNonVisCornice& node)
{
    const TFrameRecord& read = node.Record();
    TNXHCustomFrameSet* view = frame.View();
    // True when the top record of a map lands on a frame that itself has a parent, as when
    // ShowFrameMap is called on an inner frame. Such a frame also keeps its name and skips both
    // ApplyKind calls.
    const bool nestedTop = read.ParentId() == -1 && !frame.IsTopFrame() && frame.ParentFrame();
    if (nestedTop) {
        // A frame map shown inside a frame: the frame keeps its place and
        // looks, and takes the tree's shape.
        TFrameRecord& own = frame.Record();
        own.SetId(read.Id());
        own.SetKind(read.Kind());
        own.SetHasChildren(read.HasChildren());
        own.SetPageRef(read.PageRef());
        own.SetSpacing(read.Spacing());
        own.SetSizeUnit(read.SizeUnit());
    } else {
        frame.Record() = read;
        frame.ApplyKind();
    }
    frame.ApplySettings(false);
    // The top frame is named after the page the view shows now, whatever name the record holds.
    if (read.ParentId() == -1 && !nestedTop)
        frame.SetFrameName(PageFrameName(view ? view->MainPageNumber() : -1));
    else if (!nestedTop)
        frame.SetFrameName(read.Name());

    for (size_t i = 0; i < node.ChildCount(); ++i) {
        // Only a provisional place: child 0 starts at 0,0 and child 3 at 30,30, each 5 by 5. The
        // functions here that show a whole tree call ArrangeTree after the build to lay the frames
        // out.
        const int at = 10 * static_cast<int>(i);
        TNXHFrame* child = frame.PlaceChildFrame(QRect(at, at, 5, 5));
        // The recursion fills the child's record, so it must come before the test of its kind
        // below. Tested earlier, the kind would still be that of a newly placed frame.
        BuildFrameTree(*child, node.Child(i));
        if (KindHasBar(child->Record().Kind()))
            frame.CreateSplitBar(child);
        child->ApplySettings(false);
    }
    if (!nestedTop)
        frame.ApplyKind();
}

void ReadFrameRecord(TNXHFrame& frame, TStream& stream, int size)
{
    // The whole tree is read and checked before any frame is made.
    TNonVisCornice tree;
    tree.SetBook(frame.View() ? frame.View()->LinkedNXHset() : nullptr);
    // An exception here passes to the caller with the live frame still untouched.
    tree.ReadFrameTree(stream, size);
    BuildFrameTree(frame, tree);
}

bool TNXHFrame::ShowFrameMap(TNXHoggetto* frameMap)
{
    std::unique_ptr<TNonVisCornice> tree = ReadCheckedFrameMap(frameMap);
    // Nothing has changed yet at this point, so on false the frame still shows what it showed
    // before.
    if (!tree)
        return false;
    if (TNXHpage* surface = m_pageSurface.data()) {
        ClosePage();
        delete surface;
    }
    SetReadOnly(true);
    BuildFrameTree(*this, *tree);
    ArrangeTree();
    PrepareAllLeaves(1);
    PrepareAllLeaves(2);
    return true;
}

// --- the view's tree ---------------------------------------------------------

TNXHFrame* TNXHCustomFrameSet::NewRootFrame(const std::string& name)
{
    // The caller stores the new root in m_rootFrame and deletes the old one. Until then both trees
    // exist in the view.
    auto* root = new TNXHFrame(this, this);
    root->setGeometry(rect());
    // Puts the new root beneath its siblings, so an old tree still in the view lies above it while
    // the new one is built.
    root->lower();
    root->CopySettings(*this);
    root->SetAnimated(false);
    root->setContextMenuPolicy(Qt::DefaultContextMenu);
    root->SetTablePopup(Popup(PopupTable));
    root->SetFrameName(name);
    platform::SetAlign(root, alClient);
    // The handler gets a root without children or page, before the callers here have stored it in
    // m_rootFrame.
    if (OnRootFrameMade)
        OnRootFrameMade(*root);
    return root;
}

void TNXHCustomFrameSet::ShowPageFrames(TNXHoggetto& page, TNXHoggetto* frameMap)
{
    // A guarded pointer: if the old root is destroyed while the new page is being shown, it turns
    // null and the delete at the end is skipped.
    QPointer<TNXHFrame> old = m_rootFrame;
    // The tie to a map is set again only after that map has been read. A page whose map is damaged
    // therefore stays untied, and StoreFrameTree will neither overwrite nor delete the damaged
    // object.
    m_frameMap = nullptr;
    m_frameMapIndex = -1;
    const std::string name = PageFrameName(page.Index());
    TNXHFrame* root = nullptr;
    if (frameMap) {
        // A map that cannot be read shows the page alone.
        if (std::unique_ptr<TNonVisCornice> tree = ReadCheckedFrameMap(frameMap)) {
            m_frameMap = frameMap;
            m_frameMapIndex = frameMap->Index();
            root = NewRootFrame(name);
            m_rootFrame = root;
            BuildFrameTree(*root, *tree);
            root->ArrangeTree();
            root->PrepareAllLeaves(1);
            root->PrepareAllLeaves(2);
        } else {
            BookServices::Messages().ShowWarning(PageViewText::MapProblem);
        }
    }
    if (!root) {
        root = NewRootFrame(name);
        // Shown alone, the root frame keeps both bars only while frame maps show.
        root->SetSplitMode(ShowNested() ? 2 : 3);
        m_rootFrame = root;
        root->ShowPage(&page);
    }
    root->show();
    if (old)
        delete old.data();
}

TNXHoggetto* TNXHCustomFrameSet::FrameMapObject() const
{
    // The stored pointer is only compared until the book confirms that it still holds this same
    // object at the index. IsFree comes last because it is the first use of the object itself.
    TNXHset* book = LinkedNXHset();
    if (!book || !m_frameMap || book->FindObject(T(TOggettiHel::mappaFrame), m_frameMapIndex) != m_frameMap
        || m_frameMap->IsFree())
        return nullptr;
    return m_frameMap;
}

// Brings the book's map into line with the frames and returns its index, or -1 for none. A split
// page reuses its map or gets a new one; a page no longer split has its map deleted.
int32_t TNXHCustomFrameSet::StoreFrameTree()
{
    TNXHset* book = LinkedNXHset();
    TNXHFrame* root = m_rootFrame.data();
    if (!book)
        return -1;
    const bool split = root && root->HasChildFrames();
    TNXHoggetto* map = FrameMapObject();
    // A map was tied to the page but the lookup failed. If the page is still split, the code goes
    // on and makes a new object below.
    if (m_frameMap && !map) {
        // The map went from the book while its page was shown.
        m_frameMap = nullptr;
        m_frameMapIndex = -1;
        if (!split) {
            BookServices::Messages().ShowInfo(FrameTreeText::UnexpectedMapFree);
            return -1;
        }
    }
    if (!map) {
        if (!split)
            return -1;
        map = book->NewObject(TOggettiHel::mappaFrame);
        if (!map)
            return -1;
        // Tied to the view at once, so the next call finds this object and does not make a second
        // one.
        m_frameMap = map;
        m_frameMapIndex = map->Index();
    } else if (!split) {
        map->Delete();
        m_frameMap = nullptr;
        m_frameMapIndex = -1;
        return -1;
    }
    map->Rec().Set(RecFrameMap::FrameRecordSize, TFrameRecord::kSize);
    auto data = std::make_unique<TMemoryStream>();
    // Only a split page gets this far, so root is not null. Writing to a separate stream first
    // means that a failure leaves the data a reused map already had.
    if (!WriteFrameRecord(*root, *data, 1))
        return -1;
    map->SetMemoryData(std::move(data));
    return map->Index();
}

// Unlike StoreFrameTree, this hands the object to the caller and leaves the view's own map and
// index as they are. Nil means an unsplit page or a failed write.
std::unique_ptr<TNXHoggetto> TNXHCustomFrameSet::CreateFrameMapObject()
{
    TNXHFrame* root = m_rootFrame.data();
    if (!root || !root->HasChildFrames())
        return nullptr;
    auto map = std::make_unique<TNXHoggetto>();
    map->SetOwner(LinkedNXHset());
    map->SetType(TOggettiHel::mappaFrame);
    map->InitAsNew();
    map->Rec().Set(RecFrameMap::FrameRecordSize, TFrameRecord::kSize);
    auto data = std::make_unique<TMemoryStream>();
    if (!WriteFrameRecord(*root, *data, 0))
        return nullptr;
    map->SetMemoryData(std::move(data));
    return map;
}

void TNXHCustomFrameSet::ReplaceFramePage(int32_t oldPage, int32_t newPage)
{
    ForEachFrame(m_rootFrame.data(), [&](TNXHFrame& f) {
        // Only leaves are changed, and only in their records; no page is shown anew here.
        if (!f.HasChildFrames() && f.Record().PageRef() == oldPage)
            f.Record().SetPageRef(newPage);
    });
}

void TNXHCustomFrameSet::SaveFrameTree(TStream& stream, int pageMode)
{
    TNXHFrame* root = m_rootFrame.data();
    if (!root) {
        BookServices::Messages().ShowError(FrameTreeText::NoFramesToSave);
        return;
    }
    // An unsplit page writes nothing at all, not even the header. LoadFrameTree in turn takes an
    // empty stream as nothing to do.
    if (!root->HasChildFrames())
        return;
    // The layout starts with two integers, the mark and the record size, followed by the records
    // from the root down.
    stream.WriteInteger(kFrameLayoutMagic);
    stream.WriteInteger(TFrameRecord::kSize);
    WriteFrameRecord(*root, stream, pageMode);
}

void TNXHCustomFrameSet::LoadFrameTree(TStream& stream, bool clearPages)
{
    if (stream.Size() == 0)
        return;
    std::unique_ptr<TNonVisCornice> tree;
    try {
        tree = LoadFrameLayout(stream, LinkedNXHset());
    } catch (const std::exception&) {
        // Not a layout, or a damaged one: the tree shown stays.
        BookServices::Messages().ShowError(FrameTreeText::BadLayout);
        return;
    }
    if (!tree)
        return;
    // The selected frame may belong to the old tree, which is deleted below.
    m_selectedFrame = nullptr;
    QPointer<TNXHFrame> old = m_rootFrame;
    TNXHFrame* root = NewRootFrame(PageFrameName(MainPageNumber()));
    m_rootFrame = root;
    BuildFrameTree(*root, *tree);
    root->ArrangeTree();
    if (old) {
        // The pages of the old tree are left as a new page would leave them.
        ForEachFrame(old.data(), [this](TNXHFrame& f) {
            // Caught frame by frame, so one page that fails on leaving stops neither the remaining
            // frames nor the deletion of the old tree.
            try {
                f.LeavePage(SaveOnExit());
                f.ClosePage();
            } catch (...) {
            }
        });
        delete old.data();
    }
    root->show();
    root->ClearAllLeaves(clearPages);
    // The selected control and the last text box may have been on pages of the old tree, so the
    // controller must let go of both.
    m_controller->SelectControl(nullptr);
    m_controller->SetLastTextBox(nullptr);
}

void TNXHCustomFrameSet::NoteFrameSetChanged(TNXHFrame* frame)
{
    if (OnFrameSetChanged)
        OnFrameSetChanged(frame);
}
