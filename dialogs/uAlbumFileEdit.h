#pragma once
// One embedded file of the album edited outside the program: a copy of the
// object's file in the book's temporary folder goes to the editor for its
// type; what the editor leaves there is copied over the object's unpacked
// file, and only when it changed. Waiting never blocks and never ends the
// editor.
#include <QPointer>

#include <functional>
#include <string>

class TNXHoggetto;
class TProcDoneThread;

class TAlbumFileEdit {
public:
    enum class TStart { Started, NoFile, NoEditor };
    enum class TTaken { Unchanged, Taken, Failed };

    TAlbumFileEdit() = default;
    TAlbumFileEdit(const TAlbumFileEdit&) = delete;
    TAlbumFileEdit& operator=(const TAlbumFileEdit&) = delete;
    // The editor is left running; its end no longer reaches anybody.
    ~TAlbumFileEdit();

    // Unpacks the object, writes the copy and starts its editor; `ended`
    // runs on the GUI thread when the editor ends.
    TStart Start(TNXHoggetto& object, std::function<void()> ended);
    // The copy over the object's file when the editor changed it. A failed
    // copy keeps the edited copy (Copy()) for the user.
    TTaken TakeBack();
    // The editor has ended: the copy goes unless a failed take kept it.
    void Finish();
    // Forgets the editor's end; the editor goes on.
    void StopWaiting();

    const std::string& Copy() const { return m_copy; }
    const std::string& Unpacked() const { return m_unpacked; }

private:
    std::string m_unpacked;
    std::string m_copy;
    bool m_keepCopy = false;
    QPointer<TProcDoneThread> m_waiter;
};
