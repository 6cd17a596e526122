// The text box and the clipboard: copy in the program's own format, as RTF
// and as text; cut; and paste, which takes the first of the program's own
// data, a picture, RTF or text that the clipboard offers.
#include "textengine/uNXHbox_clip.h"

#include "book/uLettersNotHeld.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHpicture.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "book/uPageViewServices.h"
#include "foundation/KoClipbrd.h"
#include "foundation/KoTimer.h"
#include "foundation/u3timeElapse.h"
#include "platform/CodePage.h"
#include "platform/ProgramKind.h"
#include "platform/Streams.h"
#include "platform/WaitCursor.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"
#include "textengine/uTextPasteOrigin.h"

#include <QLabel>

#include <memory>
#include <optional>

namespace {

const char* const kPasteCaption = "Inserci\xF3n del clipboard ";
const char* const kLinksLeftOut =
    "El texto pegado ten\xC3\xAD" "a enlaces a p\xC3\xA1ginas de un libro que a\xC3\xBAn no se ha guardado: "
    "se ha pegado sin esos enlaces.";

// The paste's progress form and the timer that shows it.
class TClipboardProgress {
public:
    static TClipboardProgress& Instance()
    {
        static TClipboardProgress progress;
        return progress;
    }
    ~TClipboardProgress()
    {
        m_form.reset();
        Ko100Timer().RemoveTimer(m_timer);
    }
    TClipboardProgress(const TClipboardProgress&) = delete;
    TClipboardProgress& operator=(const TClipboardProgress&) = delete;

    TKoSingleTimer* Timer() const { return m_timer; }
    TFTimeElapse* Form() const { return m_form.get(); }

    // The form, made when missing, shows the text.
    void Show(const QString& text)
    {
        if (!m_form) {
            m_form = std::make_unique<TFTimeElapse>();
            m_form->setWindowTitle(QStringLiteral("Clipboard"));
        }
        m_form->Label1()->setText(text);
        m_form->show();
    }
    void Free() { m_form.reset(); }

private:
    TClipboardProgress() : m_timer(Ko100Timer().AddTimer())
    {
        m_timer->SetInterval(200);
        m_timer->SetOnTimer([this](TKoSingleTimer* sender) {
            sender->SetEnabled(false);
            Show(QString());
        });
    }

    TKoSingleTimer* m_timer; // owned by the shared timer
    std::unique_ptr<TFTimeElapse> m_form;
};

// One paste: the timer runs while it lasts; at its end the timer stops
// and the form, if it was shown, goes.
class TPasteProgress {
public:
    TPasteProgress()
    {
        TKoSingleTimer* timer = TClipboardProgress::Instance().Timer();
        timer->Reset();
        timer->SetEnabled(true);
    }
    ~TPasteProgress()
    {
        StopTimer();
        TClipboardProgress::Instance().Free();
    }
    TPasteProgress(const TPasteProgress&) = delete;
    TPasteProgress& operator=(const TPasteProgress&) = delete;

    void StopTimer() { TClipboardProgress::Instance().Timer()->SetEnabled(false); }
    // Shows the form now (with the text) or, without a text, only when the
    // timer made it already.
    void Show(const QString& text) { TClipboardProgress::Instance().Show(text); }
    void ShowIfMade()
    {
        if (TFTimeElapse* form = TClipboardProgress::Instance().Form())
            form->show();
    }
    void SetText(const QString& text)
    {
        if (TFTimeElapse* form = TClipboardProgress::Instance().Form())
            form->Label1()->setText(text);
    }
};

// Formats put between the opening and its end stand together on the
// clipboard, also when a put raises.
class TClipboardOpening {
public:
    explicit TClipboardOpening(TKoClipboard& clipboard) : m_clipboard(clipboard) { m_clipboard.Open(); }
    ~TClipboardOpening() { m_clipboard.Close(); }
    TClipboardOpening(const TClipboardOpening&) = delete;
    TClipboardOpening& operator=(const TClipboardOpening&) = delete;

private:
    TKoClipboard& m_clipboard;
};

// The kind that opens the program's own clipboard data: its first 32-bit
// value, or 0 when the data is shorter than that.
int32_t NativeKind(TMemoryStream& stream)
{
    if (stream.Size() < 4)
        return 0;
    stream.SetPosition(0);
    const int32_t kind = stream.ReadInteger();
    stream.SetPosition(0);
    return kind;
}

// The converters end their text and RTF with a zero byte; on the
// clipboard text ends before it.
void EndAtZero(TMemoryStream& stream)
{
    const size_t zero = stream.Bytes().find('\0');
    if (zero != std::string::npos)
        stream.SetSize(static_cast<int64_t>(zero));
}

// A text copied from another book: its links to pages of that book are
// made links into it before the text is pasted.
TOriginLinks LinkPagesOfOtherBook(const TKoClipboard& clipboard, TMemoryStream& data, TNXHset* book)
{
    if (!book || !clipboard.HasFormat(CF_KOORIGIN))
        return {};
    TMemoryStream bytes;
    clipboard.GetAsStream(CF_KOORIGIN, bytes);
    const std::optional<TTextOrigin> origin = TTextOrigin::Decode(bytes.Bytes());
    if (!origin || origin->IsBook(*book))
        return {};
    return LinkPagesToOrigin(data, *origin, *book);
}

} // namespace

namespace BoxClipboard {
TKoSingleTimer* ProgressTimer() { return TClipboardProgress::Instance().Timer(); }
TFTimeElapse* ProgressForm() { return TClipboardProgress::Instance().Form(); }
} // namespace BoxClipboard

void TNXHbox::CopyToClipboard()
{
    TNXHset* book = m_model->Book();
    TNXHTextAttributes* attributes = GetTextAttributes();
    // With nothing selected the clipboard keeps what it holds, another
    // program's text too.
    if (!book || !attributes || !m_selection.hasSelection)
        return;
    TPageViewServices* view = GetFrameSet();
    const bool wrapper = view && view->WrapperMode();
    {
        platform::TWaitCursor busy;
        TBoxUpdate update(*m_model);
        TMemoryStream native, rtf, text;
        TNXHpicture* picture = nullptr;
        if (!wrapper) {
            picture = attributes->WriteSelection(native, kSelectionCopy);
            attributes->SaveSelectionAsRtf(rtf);
        }
        attributes->SaveSelectionAsText(text);
        EndAtZero(rtf);
        EndAtZero(text);

        TKoClipboard& clipboard = GetKoClipboard();
        TClipboardOpening opening(clipboard);
        if (!wrapper) {
            clipboard.SetAsStream(CF_KOOBJECTS, native);
            // Where the text comes from: pasted into another book, its links
            // to pages of this one are written as links into this one.
            TMemoryStream origin(TTextOrigin::Of(*book).Encode());
            clipboard.SetAsStream(CF_KOORIGIN, origin);
            if (picture) {
                try {
                    picture->CopyToClipboard();
                } catch (const std::exception&) {
                    // the other formats still go on the clipboard
                }
            }
            clipboard.SetAsStream(CF_KORTF, rtf);
        }
        clipboard.SetAsStream(CF_TEXT, text, BookCodePage(book));
    }
    if (view)
        view->SelectControl(this);
}

void TNXHbox::CutToClipboard()
{
    // The reading program's boxes, and a read-only box (the preview, a page
    // shown only for reading), only copy.
    if (platform::isReadingProgram() || ReadOnly())
        return;
    CopyToClipboard();
    if (TNXHTextAttributes* attributes = GetTextAttributes())
        attributes->DeleteSelection();
}

void TNXHbox::PasteFromClipboard()
{
    if (platform::isReadingProgram() || ReadOnly())
        return;
    TNXHTextAttributes* attributes = GetTextAttributes();
    if (!attributes)
        return;
    TPageViewServices* view = GetFrameSet();
    TKoClipboard& clipboard = GetKoClipboard();
    const int codePage = BookCodePage(m_model->Book());
    // Told once the paste, and its progress form, have ended: the user's
    // reading time is not paste work, and the form would come over the box.
    bool linksLeftOut = false;
    int lettersReplaced = 0; // letters of the pasted text the book's code page cannot hold
    {
        TMemoryStream stream;
        TPasteProgress progress;
        auto pasteText = [&]() {
            stream.Clear();
            int replaced = 0;
            clipboard.GetAsStream(CF_TEXT, stream, codePage, &replaced);
            if (stream.Size() == 0)
                return;
            stream.SetPosition(0);
            if (attributes->InsertPlainText(stream))
                lettersReplaced += replaced;
        };

        if (view && view->WrapperMode()) {
            pasteText();
        } else {
            // The program's own data first. It may come from anywhere: the
            // kind is read only from data long enough to hold it, and the
            // selection reader checks every count and block against the
            // bytes present.
            if (clipboard.HasFormat(CF_KOOBJECTS))
                clipboard.GetAsStream(CF_KOOBJECTS, stream);
            else if (clipboard.HasFormat(CF_KOPICTURE))
                clipboard.GetAsStream(CF_KOPICTURE, stream);
            if (stream.Size() > 0) {
                const int32_t kind = NativeKind(stream);
                if (kind == 1 || kind == 3) {
                    TNXHset* book = view && view->LinkedNXHset() ? view->LinkedNXHset() : m_model->Book();
                    const TOriginLinks moved = LinkPagesOfOtherBook(clipboard, stream, book);
                    linksLeftOut =
                        attributes->InsertSelection(stream, OwnWords(*this, kPasteCaption), false) && moved.dropped > 0;
                }
            } else if (clipboard.HasFormat(CF_BITMAP)) {
                progress.StopTimer();
                TNXHoggetto* picture = nullptr;
                if (view)
                    view->DoImageFromClip(this, picture);
                if (picture)
                    attributes->InsertObject(picture, false);
            } else if (clipboard.HasFormat(CF_KORTF)) {
                // The clipboard is read here, on the GUI thread, where it
                // may be touched; its bytes are copied at once.
                progress.Show(QStringLiteral(
                    "La aplicación original está desarrollando la tablilla de apuntes (clipboard)..."));
                clipboard.GetAsStream(CF_KORTF, stream);
                progress.SetText(QStringLiteral("Importando, fase 1"));
                bool inserted = false;
                if (stream.Size() > 0) {
                    stream.SetPosition(0);
                    inserted = attributes->InsertRtf(stream, &lettersReplaced);
                }
                // RTF that could not be read gives way to the text the
                // clipboard offers with it, rather than pasting nothing.
                if (!inserted && clipboard.HasFormat(CF_TEXT))
                    pasteText();
            } else if (clipboard.HasFormat(CF_TEXT)) {
                progress.ShowIfMade();
                pasteText();
            }
        }
    }
    if (linksLeftOut)
        BookServices::Messages().ShowInfo(kLinksLeftOut);
    TellLettersNotHeld(lettersReplaced, TLettersFrom::Paste);
    // What a cell took in (a table above all) is laid out again with the
    // whole table, as a drop into a cell is: the row grows with its cells.
    if (IsObjectBox())
        PostCellDropped(false);
    if (view)
        view->SelectControl(this);
}
