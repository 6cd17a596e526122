#pragma once
// The presentation window: a modal window of the authoring program that
// shows a book of its own, apart from the book being edited. Its page view
// follows the book's links itself; what needs the main window (program
// links, embedded files, named windows, printing named targets, the
// keyword search) goes to the main window's handlers.
#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>

class QTimer;
class TFormPlacement;
class TInsiemeCornici;
class TMainForm;
class TNXHoggetto;
class TNXHset;

class TFdemo : public QDialog {
    Q_OBJECT
public:
    // The main window takes the links that leave this window; `parent`
    // owns the window.
    TFdemo(TMainForm& main, QWidget* parent);
    ~TFdemo() override;

    static constexpr const char* kWindowName = "DemoWindow";

    TInsiemeCornici* Preview = nullptr;
    TNXHset& NXHset1() { return *m_book; }

    // Loads the file into the window's own book unless the view shows it
    // already. False (and said) when the file is no book.
    bool LoadBook(const std::string& file);
    // A "vorta:" book link: another book, then the page or the cover.
    void OpenBookLink(const std::string& link);
    // The page view itself for the window's name (exact case), else a
    // frame of that name, else nil.
    QObject* FindTargetByName(const std::string& name);
    // Shows a target in this window: in `frame` when it is one of the
    // view's frames, else in the whole view (`nested` 1 with its frames).
    bool ShowTarget(QObject* frame, TNXHoggetto* target, int32_t anchor, int nested);
    // The page view's link handler.
    void PreviewDoLink(QObject* sender, QObject* obj, TNXHoggetto* object);

    // Closing: the view lets go of the page and the own book is emptied.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The object of the own book that stands for an object of another copy
    // of the same book file.
    TNXHoggetto* OwnObject(TNXHoggetto* object) const;
    void ShowPage(QObject* sender, TNXHoggetto* page, int32_t anchor);
    // A text link's address as text of the program.
    std::string LinkAddress(TNXHoggetto& link) const;
    void FollowTextLink(TNXHoggetto& link);
    void BringToFront();

    TMainForm& m_main;
    std::unique_ptr<TNXHset> m_book;
    QTimer* m_frontTimer = nullptr;
    TFormPlacement* m_placement = nullptr;
    bool m_closing = false;
};
