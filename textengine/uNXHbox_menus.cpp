// The text box's context menus: the box's own, the link menus, the menu of
// header and footer text, and the spelling menu of a misspelled word.
#include "book/uKoSpellChecker.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "book/uPageSurfaceServices.h"
#include "platform/CodePage.h"
#include "platform/Controls.h"
#include "platform/KeyboardMenu.h"
#include "platform/ProgramKind.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHparag.h"
#include "textengine/uParagraphBox.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QVariant>

#include <algorithm>

namespace {

// Items of the view's spelling menu with this tag are the view's own and
// stay; every other item is made again for each word.
constexpr int kKeptTag = 10;

int TagOf(const QAction* item) { return item->property("Tag").toInt(); }

QAction* NewItem(QMenu& menu, const QString& caption, int tag)
{
    auto* item = new QAction(caption, &menu);
    item->setProperty("Tag", tag);
    return item;
}

// The page's main text box: the first text box placed straight on the
// page's own widget.
TNXHbox* MainBoxOf(TPageSurfaceServices* page)
{
    auto* surface = dynamic_cast<QWidget*>(page);
    return surface ? surface->findChild<TNXHbox*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

void TNXHbox::ShowContextMenu(int kind, const TNXHtextPos& place, Qt::MouseButton button)
{
    if (button != Qt::RightButton || dynamic_cast<TTableControl*>(this))
        return;
    TPageViewServices* view = GetFrameSet();
    const TNXHparag* paragraph = place.paragraphRef ? place.paragraphRef : m_model->ParagraphAt(place.paragraph);
    const bool bodyText = !paragraph || paragraph->kind == kParagBody;
    QMenu* menu = nullptr;
    if (!ReadOnly() && (Inactive() || !bodyText)) {
        menu = view ? view->PopupInactive() : nullptr;
    } else if (!platform::isReadingProgram() && FindMisspelling(place)) {
        menu = MakeSpellMenu();
    } else if (kind == 0) {
        menu = Page() ? Page()->PopupMenu() : nullptr;
    } else if (view) {
        menu = view->BoxMenu(kind == 1 ? TPageViewServices::TBoxMenu::SpecLink
                                       : TPageViewServices::TBoxMenu::GenLink);
    }
    if (menu) {
        if (menu->property("AutoPopup").toBool())
            BookServices::Messages().ShowError("\xC3\xA8 autopop! correggi bug!");
        // Held weakly: a control that goes while its menu is open reads as none.
        menu->setProperty("PopupComponent", QVariant::fromValue(QPointer<QObject>(this)));
        menu->popup(m_lastRelease);
    }
    if (!ReadOnly() && !Inactive()) {
        if (!hasFocus() && platform::CanFocus(*this))
            setFocus(Qt::MouseFocusReason);
    } else if (!ReadOnly() && Inactive()) {
        if (TNXHbox* main = MainBoxOf(Page()))
            main->FocusWithCaret();
    }
}

bool TNXHbox::PopupFromKeyboard()
{
    if (dynamic_cast<TTableControl*>(this) || m_model->Updating())
        return false;
    // On a read page the keyboard stays with the page's box while a click
    // picks the control on the page that the keys act on (a cell, a
    // picture): the menu is that control's. A control picked elsewhere (in
    // another frame's page) is not this box's: the box has the keys.
    if (ReadOnly())
        if (TPageViewServices* view = GetFrameSet())
            if (auto* picked = dynamic_cast<TDragCustomControl*>(view->SelectedControl());
                picked && picked != this && picked->isVisible() && isAncestorOf(picked))
                return picked->PopupFromKeyboard();
    const TNXHtextPos caret = m_caret->Place();
    m_lastRelease = platform::keyboardMenuPoint(*this, QPoint(caret.x, caret.y + std::max(caret.lineHeight, 1)));
    int kind = 0;
    // A link under the caret has its own menu where a right click on it
    // opens one: in an editable box, with no selection.
    if (!m_selection.hasSelection && !ReadOnly() && !Inactive()) {
        const int32_t id = m_nav.GetLinkIdAt(caret);
        TNXHoggetto* link = id == -1 || !Page() ? nullptr : Page()->ResolveId(id);
        const int type = link ? link->Type() : -1;
        if (type == T(TOggettiHel::testoHtml) || type == T(TOggettiHel::internetLink) || type == T(TOggettiHel::genLink))
            kind = 2;
        else if (type == T(TOggettiHel::speclink))
            kind = 1;
        if (kind != 0)
            if (TPageViewServices* view = GetFrameSet())
                view->SetPopupLink(link);
    }
    const QPointer<TNXHbox> self(this);
    ShowContextMenu(kind, caret, Qt::RightButton);
    return self && QApplication::activePopupWidget() != nullptr;
}

// --- the spelling menu ----------------------------------------------------------------

bool TNXHbox::FindMisspelling(const TNXHtextPos& place)
{
    const TNXHparag* paragraph = m_model->ParagraphAt(place.paragraph);
    if (!paragraph)
        return false;
    const std::string& marks = paragraph->spelling;
    const int marked = std::min(static_cast<int>(marks.size()), paragraph->TextLength());
    const int at = place.character;
    if (at < 0 || at >= marked || marks[static_cast<size_t>(at)] != '!')
        return false;
    int start = at;
    while (start > 0 && marks[static_cast<size_t>(start - 1)] == '!')
        --start;
    int end = at + 1;
    while (end < marked && marks[static_cast<size_t>(end)] == '!')
        ++end;
    m_misspelling.paragraph = place.paragraph;
    m_misspelling.start = start;
    m_misspelling.end = end;
    m_misspelling.word = paragraph->text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
    return true;
}

QMenu* TNXHbox::MakeSpellMenu()
{
    TPageViewServices* view = GetFrameSet();
    QMenu* menu = view ? view->BoxMenu(TPageViewServices::TBoxMenu::Spell) : nullptr;
    if (!menu)
        return nullptr;
    for (QAction* item : menu->actions()) {
        if (TagOf(item) == kKeptTag)
            continue;
        menu->removeAction(item);
        if (item->parent() == menu)
            delete item;
    }
    std::vector<std::string> suggestions;
    if (TKoSpellChecker* speller = view->PageSpellChecker())
        speller->GetSuggestions(m_misspelling.word, suggestions);

    const int codePage = BookCodePage(m_model->Book());
    QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().front();
    for (const std::string& suggestion : suggestions) {
        QAction* item = NewItem(*menu, QString::fromStdString(platform::CodePageToUtf8(suggestion, codePage)), 0);
        connect(item, &QAction::triggered, this, [this, suggestion] { ReplaceMisspelling(suggestion); });
        menu->insertAction(first, item);
    }
    if (suggestions.empty()) {
        QAction* none = NewItem(*menu, QStringLiteral("(no hay sugerencias)"), 0);
        none->setEnabled(false);
        menu->addAction(none);
    }
    QAction* separator = NewItem(*menu, QString(), 0);
    separator->setSeparator(true);
    menu->addAction(separator);
    const QString captions[] = {QStringLiteral("&Ignorar todo"), QStringLiteral("&Agregar"), QString(),
                                QString::fromUtf8("&Control de Ortograf\xC3\xAD" "a")};
    for (int tag = 0; tag < 4; ++tag) {
        QAction* item = NewItem(*menu, captions[tag], tag);
        if (tag == 2)
            item->setSeparator(true);
        if (tag == 3)
            item->setShortcut(QKeySequence(Qt::Key_F7));
        if (tag != 2)
            connect(item, &QAction::triggered, this, [this, tag] { SpellMenuChosen(tag); });
        menu->addAction(item);
    }
    return menu;
}

void TNXHbox::ReplaceMisspelling(const std::string& suggestion)
{
    const TMisspelling word = m_misspelling;
    if (!m_model->ParagraphAt(word.paragraph))
        return;
    SetSelection(TNXHcharPos{word.paragraph, word.start}, TNXHcharPos{word.paragraph, word.end});
    if (TNXHTextAttributes* attributes = GetTextAttributes())
        attributes->ReplaceSelection(suggestion);
}

void TNXHbox::SpellMenuChosen(int tag)
{
    const QPointer<TNXHbox> alive(this);
    TPageViewServices* view = GetFrameSet();
    TKoSpellChecker* speller = view ? view->PageSpellChecker() : nullptr;
    const TMisspelling word = m_misspelling;
    switch (tag) {
    case 0:
        if (speller)
            speller->IgnoreAlways(word.word);
        break;
    case 1:
        if (speller)
            speller->AddToUserDictionary(word.word);
        break;
    case 3:
        if (view)
            view->CheckSpellingFrom(this, word.paragraph, word.start);
        break;
    default:
        return;
    }
    if (!alive)
        return;
    if (Page())
        Page()->ScheduleSpellCheck(1);
    if (TPageViewServices* after = GetFrameSet())
        after->Refocus();
}
