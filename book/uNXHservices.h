#pragma once
#include "foundation/uMsgDir.h" // the button codes idYes, idNo, idAll

#include <cstdint>
#include <string>
#include <vector>

// What the book model needs from its surroundings: message boxes and the
// system (through the foundation), the controls and printables that higher
// subsystems make for stored objects, the frame-tree writer of the page
// view, the page-password codec and the font metrics of the text measurer.
// Higher folders register their implementations when the program starts;
// tests register fakes. Every service has a default that works without
// the higher folders (no control, no printable; the book's own page
// password store).

class QObject;
class TStream;
class TMemoryStream;
class TNXHoggetto;
class TNXHset;
class TNXHpage;
class TNXHtesto;
class TPageSurfaceServices;

class TBookMessages {
public:
    virtual ~TBookMessages() = default;
    virtual void ShowInfo(const std::string& text) = 0;
    virtual void ShowWarning(const std::string& text) = 0;
    virtual void ShowError(const std::string& text) = 0;
    virtual int AskYesNo(const std::string& text) = 0;
    virtual int AskYesNoAll(const std::string& text) = 0;
};

class TBookEnvironment {
public:
    virtual ~TBookEnvironment() = default;
    virtual std::string UserName() = 0;
    virtual int ScreenPixelsPerInch() = 0;
    // The default ANSI code page of the user's default locale.
    virtual int LocaleAnsiCodePage() = 0;
    virtual std::string ReadRegString(const std::string& key, const std::string& name) = 0;
    virtual void WriteRegString(const std::string& key, const std::string& name, const std::string& value) = 0;
    // The folder dialog; false when cancelled.
    virtual bool SelectFolder(const std::string& statusText, std::string& folder) = 0;
    // The system's temporary folder, ending with '/'.
    virtual std::string SystemTempPath() = 0;
};

// The on-page control kinds and printable kinds that stored objects make.
enum class TControlKind {
    None, Table, BelPanel, Multimedia, Image, Edit, Memo, RadioButton, CheckBox, ListBox, ComboBox,
    Floating, Button, InizioForm
};
enum class TPrintKind { None, TableP, RectangleP, ImageP };

// Registered by the page view subsystem.
class TObjectControlFactory {
public:
    virtual ~TObjectControlFactory() = default;
    // Makes, numbers and binds the control of the given kind for the object
    // on the page surface; the control starts invisible. nullptr when the
    // kind cannot be made.
    virtual QObject* CreateControl(TControlKind kind, TNXHoggetto& object, TNXHpage& page) = 0;
    // The control number of a control made here; -1 when it has none.
    virtual int ControlNumber(QObject* control) = 0;
    // The size of a control in a text line; needsReapply tells that the
    // control answered NeedsReapply(mode) with true.
    virtual void ControlExtent(QObject* control, int mode, int& width, int& height, bool& needsReapply) = 0;
    // An id as the page instance shown by the control's page surface
    // resolves it; nullptr when it names nothing there.
    virtual TNXHoggetto* ResolveOnControlPage(QObject* /*control*/, int32_t /*id*/) { return nullptr; }
    // The stored object a control made here stands for; nullptr for any
    // other object.
    virtual TNXHoggetto* ObjectOfControl(QObject* /*control*/) { return nullptr; }
    // Builds or updates a control from its object (ApplyObject).
    virtual void ApplyObject(QObject* /*control*/) {}
    // The page's text box took a new size (for floating controls).
    virtual void HostBoundsChanged(QObject* /*control*/, int /*width*/, int /*height*/) {}
    // The control writes its state back into its object (a table its cell
    // backgrounds; an on-page control its zones, place or value).
    virtual void StoreToObject(QObject* /*control*/) {}
};

// Registered by the page view subsystem: the text box that shows a page
// instance on a page surface.
class TPageBoxFactory {
public:
    virtual ~TPageBoxFactory() = default;
    // Makes the page's text box on the surface: numbered in the surface's
    // numbering, client aligned, read-only as the surface, of the surface's
    // client width and height, with the page's background picture, colour
    // and (record modes 0 to 3) background mode, parented to the surface.
    // Not loaded yet. nullptr when no box can be made there.
    virtual QObject* CreatePageBox(TNXHtesto& instance, TNXHpage& page) = 0;
    // Loads the instance (and its header and footer instances) into the box.
    virtual void LoadPageBox(QObject* box, TNXHtesto& instance) = 0;
    // Writes the box's text into the instance's data, as the markup the box
    // was loaded from (embedded objects by control number).
    virtual void SaveBoxText(QObject* box, TNXHtesto& instance) = 0;
    // The surface the box stands on; nullptr when none.
    virtual TPageSurfaceServices* BoxSurface(QObject* box) = 0;
    // A floating picture of the header or footer page joins the surface's
    // list of header and footer floating objects.
    virtual void AddHeaderFooterFloatingObject(TNXHpage& page, TNXHoggetto& object) = 0;
};

// Registered by the printing subsystem.
class TPrintObjectFactory {
public:
    virtual ~TPrintObjectFactory() = default;
    // Makes the printable and binds it to the object.
    virtual QObject* CreatePrintObject(TPrintKind kind, TNXHoggetto& object, QObject* owner) = 0;
    virtual void PrintableExtent(QObject* printable, int& width, int& height) = 0;
    // The box printable of a page instance, sized from the owner, with the
    // page's background picture and colour; nullptr when none is made.
    virtual QObject* CreatePageBoxPrintable(TNXHtesto& /*instance*/, QObject* /*owner*/) { return nullptr; }
    // The box printable loads the instance's text.
    virtual void LoadPageText(QObject* /*printable*/, TNXHtesto& /*instance*/) {}
};

// Registered by the page view subsystem: the frameset text of a frame map.
class TFrameTreeWriter {
public:
    virtual ~TFrameTreeWriter() = default;
    // Reads the frame tree from `tree` (records of frameRecordSize bytes)
    // and writes its HTML frameset text to `out`; returns the byte count.
    virtual int64_t WriteFramesetHtml(TNXHset& book, TStream& tree, int frameRecordSize, TStream& out,
                                      std::vector<std::string>* errors) = 0;
};

// Registered by the page passwords unit.
class TPagePasswords {
public:
    virtual ~TPagePasswords() = default;
    // The password of a slot (1..127); false when none is known.
    virtual bool GetPagePassword(TNXHset& book, int slot, std::string& password) = 0;
    virtual void ClearPagePassword(TNXHset& book, int slot) = 0;
    // Enciphers/deciphers the whole stream in place; false on failure, and
    // then the stream is left exactly as it was.
    virtual bool EncodeProtectedPage(TMemoryStream& data, const std::string& password) = 0;
    virtual bool DecodeProtectedPage(TMemoryStream& data, const std::string& password) = 0;
};

// Text metrics of a font as the system reports them.
struct TTextMetrics {
    int32_t tmHeight = 0;
    int32_t tmAscent = 0;
    int32_t tmDescent = 0;
    int32_t tmInternalLeading = 0;
    int32_t tmExternalLeading = 0;
    int32_t tmAveCharWidth = 0;
    int32_t tmMaxCharWidth = 0;
    int32_t tmWeight = 400;
    uint8_t tmItalic = 0;
    uint8_t tmPitchAndFamily = 0;
    uint8_t tmCharSet = 0;
};

class TFontMetricsSource {
public:
    virtual ~TFontMetricsSource() = default;
    virtual TTextMetrics GetTextMetrics(const std::string& fontName) = 0;
};

namespace BookServices {
// The services in force; never null (defaults stand in when none is set).
TBookMessages& Messages();
TBookEnvironment& Environment();
TObjectControlFactory* Controls();   // null: no controls are made
TPrintObjectFactory* Printables();   // null: no printables are made
TPageBoxFactory* PageBoxes();        // null: pages make no text box
TFrameTreeWriter* FrameTrees();      // null: frame maps write no frameset text
TPagePasswords* Passwords();         // never null: the book's password store unless another is set
TFontMetricsSource& FontMetrics();

// The program-wide closing flag: the main window sets it when the user asks
// to close the program; a save then gives the page views no page back.
bool ProgramClosing();
void SetProgramClosing(bool closing);

// Setters; nullptr restores the default. The caller keeps ownership.
void SetMessages(TBookMessages* s);
void SetEnvironment(TBookEnvironment* s);
void SetControls(TObjectControlFactory* s);
void SetPrintables(TPrintObjectFactory* s);
void SetPageBoxes(TPageBoxFactory* s);
void SetFrameTrees(TFrameTreeWriter* s);
void SetPasswords(TPagePasswords* s);
void SetFontMetrics(TFontMetricsSource* s);
}
