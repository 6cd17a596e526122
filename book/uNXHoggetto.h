#pragma once
#include "book/uNXHrecord.h"
#include "book/uNXHservices.h"

#include <QPointer>
#include <QObject>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TStream;
class TMemoryStream;
class TNXHset;
class TNXHpage;
class TNXHtesto;
class TNXHpicture;

// Lowers the book's mark of the slots known to hold live objects (defined
// with the book).
void NoteObjectSlotChange(TNXHset& book, int type, int32_t index);

// The 27 object types. The type byte of an object holds one of them.
enum class TOggettiHel : uint8_t {
    testoHtml = 0,      // page
    internetLink = 1,   // external link
    zipLink = 2,        // file link of old books
    genLink = 3,        // embedded file
    keyword = 4,
    immagine = 5,       // image
    mappaClic = 6,      // clickable map of old books
    programma = 7,
    tabellaHtml = 8,
    mappaFrame = 9,
    speclink = 10,      // command link
    shortObj = 11,      // marker object
    custom = 12,        // prototype
    dbloc = 13,         // parameter object
    spazio4 = 14,
    spazio5 = 15,
    immagineNew = 16,   // picture object
    stileParagrafo = 17,
    fontFace = 18,
    formato = 19,
    inputStat = 20,     // form field
    inputDin = 21,      // dynamic form field
    bottoneCGI = 22,    // button
    inizioForm = 23,    // form start
    multiMedia = 24,
    none = 25,
    testoHtmlRtf = 26   // no type yet
};

constexpr int kObjectTypeCount = 27;
constexpr uint8_t kNoType = 26;
inline constexpr uint8_t T(TOggettiHel t) { return static_cast<uint8_t>(t); }

// Stored record bytes of a type (the type byte is taken modulo 128).
int ObjectRecordSize(uint8_t type);
// type shl 24 or (index and $FFFFFF), computed on unsigned values.
int32_t MakeObjectId(uint8_t type, int32_t index);
inline uint8_t IdType(int32_t id) { return static_cast<uint8_t>(static_cast<uint32_t>(id) >> 24); }
inline int32_t IdIndex(int32_t id) { return static_cast<int32_t>(static_cast<uint32_t>(id) & 0xFFFFFFu); }

// One stored object of a book.
class TNXHoggetto {
public:
    TNXHoggetto();
    virtual ~TNXHoggetto();
    TNXHoggetto(const TNXHoggetto&) = delete;
    TNXHoggetto& operator=(const TNXHoggetto&) = delete;
    // Objects come from the block pool: a load makes thousands at once.
    static void* operator new(std::size_t size);
    static void operator delete(void* object, std::size_t size) noexcept;

    // --- virtual operations
    virtual void Assign(TNXHoggetto& source);
    virtual void Delete();
    virtual QObject* CreateControl(TNXHpage* page);
    virtual QObject* CreatePrintObject(QObject* owner);
    virtual bool IsPage() const { return false; }

    // --- fields
    uint8_t Type() const { return m_type; }
    int32_t Index() const { return m_index; }
    void SetIndex(int32_t index) { m_index = index; }
    bool Registered() const { return m_registered; }
    void SetRegistered(bool on) { m_registered = on; }
    TNXHset* Owner() const { return m_owner; }
    void SetOwner(TNXHset* owner) { m_owner = owner; }
    // Writable access to the record tells the book that holds the object
    // that its slot may have become free (see TNXHset::NoteSlotChange).
    TObjectRecord& Rec()
    {
        NoteRecordChange();
        return m_rec;
    }
    const TObjectRecord& Rec() const { return m_rec; }
    uint8_t Subtype() const { return m_rec.Get(RecCommon::Subtype); }
    void SetSubtype(uint8_t s)
    {
        NoteRecordChange();
        m_rec.Set(RecCommon::Subtype, s);
    }
    // Whether the object sits in a list of its owner (set by the book only).
    bool Listed() const { return m_listed; }
    void SetListed(bool on) { m_listed = on; }
    int32_t PrintPosition() const { return m_printPos; }
    void SetPrintPosition(int32_t p) { m_printPos = p; }
    int32_t LocalId() const { return m_localId; }
    void SetLocalId(int32_t id) { m_localId = id; }
    const std::string& ExternalPath() const { return m_externalPath; }
    void SetExternalPath(const std::string& p) { m_externalPath = p; }
    bool Inactive() const { return m_inactive; }
    void SetInactive(bool on) { m_inactive = on; }
    void* DisplayContext() const { return m_displayContext; }
    void SetDisplayContext(void* c) { m_displayContext = c; }
    TNXHpicture* OwnPicture() const { return m_ownPicture; }
    void SetOwnPicture(TNXHpicture* p) { m_ownPicture = p; }
    // Makes the picture the object's own picture, freed with the object
    // (after its control).
    void TakeOwnPicture(std::unique_ptr<TNXHpicture> picture);
    TNXHtesto* OwnerInstance() const { return m_ownerInstance; }
    void SetOwnerInstance(TNXHtesto* p) { m_ownerInstance = p; }
    bool PlaceControl() const { return m_placeControl; }
    void SetPlaceControl(bool on) { m_placeControl = on; }
    bool FocusWhenPlaced() const { return m_focusWhenPlaced; }
    void SetFocusWhenPlaced(bool on) { m_focusWhenPlaced = on; }
    QObject* Control() const { return m_control.data(); }
    QObject* PrintObject() const { return m_printObject.data(); }

    // --- streams
    // The data stream: null, an owned memory stream, or the open book file
    // (then the data is a region of it and is never freed here). Data left
    // in the book file by SetDeferredData is read into memory first.
    TStream* DataStream() const;
    TMemoryStream* MemoryData() const;
    bool DataInBookFile() const { return m_fileData != nullptr; }
    // Whether the object has data, without reading data left in the file.
    bool HasData() const { return m_deferredFile || m_ownedData || m_fileData; }
    void SetMemoryData(std::unique_ptr<TMemoryStream> data);
    // The data is the region (`pos`, `size`) of the open book file, read
    // into memory on first use (a load leaves page texts and the other
    // data in the file until they are asked for); a save copies it from
    // the file unread. A region the file no longer holds reads as no data
    // and stops a save.
    void SetDeferredData(TStream* bookFile, int64_t pos, int64_t size);
    // The data is the region (`pos`, `size`) of the open book file, in file
    // positions. The region is kept apart from the record, whose data place
    // a save rewrites for the new file while the data is still read from
    // the old one.
    void SetBookFileData(TStream* bookFile, int64_t pos, int64_t size);
    int64_t BookFileDataPos() const { return m_fileDataPos; }
    int64_t BookFileDataSize() const { return m_fileDataSize; }
    void DropData();
    TMemoryStream* AttrStream() const { return m_attr.get(); }
    void SetAttrStream(std::unique_ptr<TMemoryStream> attr);
    void EnsureDataStream();
    // The data bytes wherever they live (region of the book file, memory,
    // external file); empty when there are none.
    std::string ReadDataBytes() const;

    // The enciphered bytes a protected page held before it was deciphered
    // (kept for a save that cannot encipher it again).
    const std::string& ProtectedBytes() const { return m_protectedBytes; }
    void KeepProtectedBytes(std::string bytes) { m_protectedBytes = std::move(bytes); }

    // --- plain operations
    int32_t GetId() const;
    void SetType(uint8_t type);
    void SetType(TOggettiHel type) { SetType(T(type)); }
    void Register(int32_t index = -1);
    bool IsFree() const;
    void ResetToFree();
    void InitAsNew();
    int32_t GetChangeStamp() const;
    void SetChangeStamp(int32_t n);
    // The caption of the object; command links and markers make theirs.
    std::string GetName() const;
    void SetName(const std::string& text);
    // Caption "|" explanation, shown by lists, trees and hints.
    std::string GetDescription() const;
    std::string GetFileName() const;
    void SetFileName(const std::string& path);
    int32_t GetDataSize() const;
    int32_t GetControlNumber() const;
    TNXHoggetto* GetAuxObject() const;
    uint8_t GetVerticalAlign() const;
    void GetInlineExtent(int mode, int& width, int& height) const;
    void GetPrintExtent(int hPercent, int vPercent, int& width, int& height) const;
    bool IsFloating() const;
    void SetFloating(bool on);
    bool IsBookLink() const;
    bool IsSameAs(const TNXHoggetto& other) const;
    bool IsSameFormat(const TNXHoggetto& other) const;

    // --- page instances (uNXHtesto_inst.cpp)
    // The page instance of this page: an unregistered copy whose markup
    // names private copies of the embedded objects and links. `owner` is
    // the body instance for a header or footer (null for a body instance).
    std::unique_ptr<TNXHtesto> CreatePageInstance(bool headerOrFooter, TNXHtesto* owner, void* displayContext);
    // The id under which the instance's markup names this object: a
    // registered object its id, an unregistered link copy (types 1, 10
    // and 11) its page-local number, given on first call, when the
    // instance takes the copy into its local link list and owns it.
    int32_t IsContainedIn(TNXHtesto* instance);
    // A command link of automatic import stands for the live page whose
    // import name is the link's text; anything else for itself.
    TNXHoggetto* ResolveAutoImport();
    // Set when this copy was made from a page that could not be made
    // readable (it holds the wrong-password text, not the page).
    bool UnreadableCopy() const { return m_unreadableCopy; }

    // --- property list of a parameter object (type 13)
    std::string GetProperty(const std::string& name);
    bool SetProperty(const std::string& name, const std::string& value);
    void LoadPropertyList();
    void StorePropertyList();

    // --- attribute text (name="value" entries after the attribute header)
    // The value of the first entry of that name (case ignored); "allfields"
    // gives the whole text after the header and sets `whole`. Empty when
    // there is no such entry or the stream cannot be read.
    std::string ReadAttribute(const std::string& name, bool& whole) const;
    std::string GetAttribute(const std::string& name) const;
    // Whether there is an entry of that name (case ignored), empty or not.
    bool HasAttribute(const std::string& name) const;
    // Replaces the line of that entry, or adds the entry as a new last line.
    bool SetAttribute(const std::string& name, const std::string& value);
    // The object's parameters as text: the properties of a parameter object
    // with its element name, then the attribute text.
    void WriteAttributes(TStream& stream);
    // The HTML element name of a form object; empty for other types.
    std::string GetElementName();

    // --- references to other objects
    // How this object refers to the object `id` (0: not at all; 1 to 17 by
    // the kind of field, see RefersTo in uNXHoggetto_refs.cpp).
    int RefersTo(int32_t id);
    // Adds, once each, the pages, external links and files this object
    // leads to.
    void CollectLinkedPages(std::vector<int32_t>& list);
    // Clears every reference to `id`, which is being deleted.
    void RemoveReferencesTo(int32_t id);

    // --- pictures
    // An image's decoded picture (from the book's cache, decoded and cached
    // when missing); a picture object's own picture or its main image's.
    TNXHpicture* GetPicture();
    TNXHpicture* GetHoverPicture();
    void ReleasePicture();
    bool IsPictureOpaque();
    // Writes the picture as a bitmap file under the path with the extension
    // ".bmp"; false when there is no picture or the file cannot be written.
    bool SaveAsBitmap(const std::string& path);
    // Loads the source's object stream into this image.
    bool ReplaceContent(TNXHoggetto& source);
    // An image or picture object goes to the clipboard as one-object
    // selection data together with its picture; other types are refused
    // with an error box.
    void CopyImageToClipboard();

    // --- record and blob input and output
    int32_t WriteData(TStream& stream, bool withHeader, std::vector<std::string>* errors) const;
    // `unreadable`, when given, gets why the data could not be read (empty
    // when the failure was the target's).
    bool SaveDataToFile(const std::string& path, std::string* unreadable = nullptr) const;
    std::string UnpackToDisk();
    void SaveToStream(TMemoryStream& stream) const;
    void LoadFromStream(TMemoryStream& stream);

protected:
    // Tells the book that holds the object that its slot may have changed.
    void NoteRecordChange()
    {
        if (m_listed && m_owner)
            NoteObjectSlotChange(*m_owner, m_type, m_index);
    }
    // The captions of command links and markers.
    std::string GeneratedName() const;
    std::string AuthoringDescription() const;
    std::string ReaderDescription() const;
    // The beginning of the attribute text after a separator line, when the
    // object has an attribute stream of at least 6 bytes.
    std::string AttributeSuffix() const;

    // The free state of the type after the $FF fill.
    void WriteFreeState();
    void MakePictureFromImage(const TNXHoggetto& image);
    void FreeControl();
    void FreePrintObject();

    uint8_t m_type = kNoType;
    int32_t m_printPos = -1;
    int32_t m_localId = -1;
    int32_t m_index = 0;
    bool m_registered = false;
    bool m_listed = false;
    TNXHset* m_owner = nullptr;
    TObjectRecord m_rec;
    // Reads data left in the book file into m_ownedData.
    void ReadDeferredData() const;

    mutable std::unique_ptr<TMemoryStream> m_ownedData;
    mutable TStream* m_deferredFile = nullptr; // data still in the book file
    int64_t m_deferredPos = 0;
    int64_t m_deferredSize = 0;
    TStream* m_fileData = nullptr;
    int64_t m_fileDataPos = 0;
    int64_t m_fileDataSize = 0;
    std::unique_ptr<TMemoryStream> m_attr;
    std::string m_externalPath;
    QPointer<QObject> m_control;
    QPointer<QObject> m_printObject;
    TPrintKind m_printKind = TPrintKind::None;
    bool m_inactive = false;
    std::unique_ptr<std::vector<std::string>> m_props;
    void* m_displayContext = nullptr;
    TNXHpicture* m_ownPicture = nullptr;
    std::unique_ptr<TNXHpicture> m_heldPicture;
    TNXHtesto* m_ownerInstance = nullptr;
    bool m_placeControl = false;
    bool m_focusWhenPlaced = false;
    std::string m_protectedBytes;
    bool m_unreadableCopy = false;

    // --- page text: plain text, search words, word counts (uNXHtesto_text.cpp)
public:
    // Flags of GetPlainText and MatchSearchWords.
    static constexpr int kKeepCase = 2;
    // The text of a page without its tags, every capital of the book's code
    // page made small unless kKeepCase is set; a paragraph starts a new line
    // (CR LF); entities decoded. Empty when the page cannot be read.
    std::string GetPlainText(int flags);
    // The first word of the first pair whose words all occur in the page's
    // plain text (`b` and `d` are the "and" words of `a` and `c`); empty
    // when neither pair does.
    std::string MatchSearchWords(const std::string& a, const std::string& b, int flags, const std::string& c,
                                 const std::string& d);
    // The words of the page's plain text (CountTextWords), adding to the
    // two counters; 0 for a free page.
    int CountWords(int flags, int& paragraphs, int& characters);
};

// Selection data of kind 3 for one image or picture object: its links, its
// images, the picture object itself (an image gets a new one showing it)
// and one paragraph that holds it.
void WriteClipboardObject(TMemoryStream& stream, TNXHoggetto& object);

// Flags of CountTextWords.
constexpr int kCountNumbers = 1;    // a word of digits alone counts
constexpr int kCountOtherChars = 2; // characters outside words count
// The words of a plain text, adding its paragraphs (line feeds) and
// characters to the two counters.
int CountTextWords(const std::string& text, int flags, int& paragraphs, int& characters);

// The page object. The page-instance machinery belongs to the page unit;
// here it is the type-0 object with its creation defaults.
class TNXHtesto : public TNXHoggetto {
public:
    TNXHtesto();

    // --- page instance (uNXHtesto_inst.cpp)
    ~TNXHtesto() override;
    // Deletes the objects its markup embeds, then the page.
    void Delete() override;
    // The page's text box on the surface, with the controls of the
    // embedded objects of the instance and of its header and footer.
    QObject* CreateControl(TNXHpage* page) override;
    // The page's box printable, with the printables of its objects.
    QObject* CreatePrintObject(QObject* owner) override;
    TNXHoggetto* GetPrintObject(int32_t n) const;
    // Rewrites the id of the n-th placeholder of the markup.
    void SetPlaceholder(int n, int32_t number, uint8_t kind);
    // An id of the instance's markup: a book object (types 0 to 7) or a
    // page-local link number; null for anything else.
    TNXHoggetto* ResolveId(int32_t id) const;
    // An embedded object of the text got no control when the page's box
    // was made: the box cannot write the page back, so it is not stored.
    bool ObjectWithoutControl() const { return m_objectWithoutControl; }
    // Writes the edited instance back and puts it in the book at `index`
    // in place of the stored page. True when the book took the instance
    // (the caller then lets go of it); false when nothing was stored and
    // the stored page is as it was.
    bool StoreInstance(int32_t index, bool raiseStamp);
    void FreeHeaderFooter();
    TNXHtesto* HeaderInstance() const { return m_headerInstance.get(); }
    TNXHtesto* FooterInstance() const { return m_footerInstance.get(); }
    int32_t LocalLinkCount() const { return static_cast<int32_t>(m_localLinks.size()); }
    int32_t EmbeddedCount() const { return static_cast<int32_t>(m_embedded.size()); }
    TNXHoggetto* EmbeddedObject(int32_t n) const;
    // After an HTML import: links to automatic-import command links lead
    // to the pages they import.
    void FixReferences();
    std::string GetImportName();
    std::string GetHtmlRedirect() const;

private:
    // --- page instance state (uNXHtesto_inst.cpp)
    friend class TNXHoggetto;
    friend class TInstanceStore;
    int32_t AdoptLocalLink(TNXHoggetto* copy);
    std::unique_ptr<TNXHoggetto> ReleaseCopy(TNXHoggetto* object);
    void MakeEmbeddedControls(TNXHpage& page, bool headerOrFooter);
    void MakeEmbeddedPrintables(QObject* owner);
    void FreeLocalLinks();

    std::unique_ptr<TNXHtesto> m_headerInstance;
    std::unique_ptr<TNXHtesto> m_footerInstance;
    std::vector<TNXHoggetto*> m_printObjects;               // not owned
    std::vector<std::unique_ptr<TNXHoggetto>> m_localLinks; // null: taken out
    std::vector<TNXHoggetto*> m_embedded;                   // until controls are made
    std::vector<std::unique_ptr<TNXHoggetto>> m_copies;     // embedded copies, until registered
    // An embedded object of the text got no control, so the box cannot
    // write it back: storing would drop it from the page.
    bool m_objectWithoutControl = false;
    std::vector<size_t> m_placeholders;                     // mark places in the markup
    std::string m_importName;

public:
    bool IsPage() const override { return true; }
    // Rewrites old (format 1) markup; the page unit provides it.
    virtual void UpgradeMarkup();

    // --- page-level text operations (uNXHtesto_text.cpp)
    // The previous and next page of the page's browse sequence; its own
    // index when it is in none or has no neighbour there.
    int32_t PreviousPageIndex() const;
    int32_t NextPageIndex() const;
    // A page still untitled takes a title from its first words.
    void TitleFromText();
    // Appends a paragraph with links to the previous, the next and the
    // contents page.
    void AppendNavigationLinks(int32_t contentsPageId);
    // Keyword names reported as made by AddKeywords, each with the kind 1.
    using TReportList = std::vector<std::pair<std::string, int>>;
    // Puts the keywords of those names into the page's 20 keyword slots,
    // after its present ones when `keep` is set; keywords the book does not
    // hold yet are made and reported.
    void AddKeywords(const std::vector<std::string>& names, TReportList* report, bool keep);
    // Makes every paragraph of style `oldIndex` name style `newIndex`; true
    // when the text changed.
    bool ReplaceStyle(int oldIndex, int newIndex);
};

// Makes a protected page readable (its data must be held in memory).
bool DecodifIfNeeded(TNXHoggetto& page);

// Makes a page's text readable where it is: old markup upgraded (when
// asked, for a page of the book), a protected page deciphered with the
// book's passwords, as showing it in the editor does. True for objects
// that are not pages; false when the page's password is not known or
// wrong, and the page then keeps its enciphered bytes.
bool MakePageReadable(TNXHoggetto& page, bool upgrade);

// The one reading of a page's stored text: its paragraph markup as the
// editor shows it, read through MakePageReadable, up to and with its zero
// byte when it has one. A page that cannot be deciphered gives the text
// of an empty page, never its enciphered bytes; `readable` (when given)
// tells which of the two it was.
std::string ReadPageMarkup(TNXHoggetto& page, bool upgrade, bool* readable = nullptr);

// The text of a page whose password is wrong, in the book's code page.
std::string WrongPasswordPageText(TNXHset* book = nullptr);

// The control and printable a type and subtype make.
TControlKind ControlKindFor(uint8_t type, uint8_t subtype);
TPrintKind PrintKindFor(uint8_t type, uint8_t subtype);
