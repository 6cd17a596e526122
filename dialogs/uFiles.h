#pragma once
// TFFiles, "Enlace al archivo": what becomes of a file embedded in the book
// when a link to it is followed. It is opened with the desktop's viewer
// for its type (after the author or reader said yes to its name), run with
// the program set for its extension, or saved. The file is unpacked into
// the book's own folder without any execute bit; a program or a script is
// only ever saved. The reading program always asks.
// Property: "FileObject" (the embedded-file object, void*); the routine
// OpenIncludedFile (invokable) acts or shows the dialog.
#include <QDialog>
#include <QVariant>

#include <functional>
#include <string>

class QLabel;
class QPushButton;
class TFrontTimer;
class TNXHoggetto;

class TFFiles : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QVariant FileObject READ FileObjectValue WRITE SetFileObjectValue)
public:
    explicit TFFiles(QWidget* parent = nullptr);
    ~TFFiles() override;

    TNXHoggetto* FileObject = nullptr;
    QVariant FileObjectValue() const { return QVariant::fromValue(static_cast<void*>(FileObject)); }
    void SetFileObjectValue(const QVariant& v) { FileObject = static_cast<TNXHoggetto*>(v.value<void*>()); }

    Q_INVOKABLE void OpenIncludedFile();

    void BeseguiClick();
    void BsalvaClick();

    // A program or a script by its name or its first bytes: only saved.
    static bool IsProgram(const std::string& name, const std::string& head);
    // How the dialog is shown (tests answer it); nil: exec().
    static void SetRunner(std::function<int(TFFiles&)> runner);
    // Where a file is saved (tests); the proposed name in, the path out
    // (empty: cancelled). Nil: the save dialog.
    static void SetSaveChooser(std::function<std::string(const std::string&)> chooser);

    QLabel* Label1 = nullptr;
    QLabel* LabelFile = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* Besegui = nullptr;
    QPushButton* Bsalva = nullptr;
    QPushButton* Bavanzate = nullptr;
    QPushButton* BAnnulla = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    std::string StoredName() const;
    // Unpacks the file without execute bits; empty on failure.
    std::string Unpack();
    bool Confirmed(const std::string& name) const;
    bool ProgramFile();
    void RunConfigured();
    int ShowDialog();

    std::unique_ptr<TFrontTimer> m_front;
};
