#pragma once
// The text object dialog: makes or edits one of the objects that sit in a
// page's text as a placeholder (type 11): an annotation, a piece of HTML
// or script code, a program to run on the publishing server, or a window
// command that opens, changes or closes a named window through a special
// link object.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class TDatiFinPanel;
class TFrontTimer;
class TInsiemeCornici;
class TNXHoggetto;
class TNXHset;
class TNXHtesto;
class TRadioGroup;
class TWrapperPanel;

// Properties: "Object" (void*, in: the object to edit; none for a new
// one), "Control" (QObject*, in: its control on the page), "StartTab"
// (int, in for a new object: 0 Html, 1 Anotación, 2 Mostrar ventana),
// "EditedObject" (void*, out after OK: the object; a new one belongs to
// the caller, which inserts it into the text).
class TFcommenti : public QDialog {
    Q_OBJECT
    Q_PROPERTY(void* Object READ ObjectValue WRITE SetObjectValue)
    Q_PROPERTY(QObject* Control READ ControlValue WRITE SetControlValue)
    Q_PROPERTY(int StartTab MEMBER StartTab)
    Q_PROPERTY(void* EditedObject READ EditedValue)
public:
    static constexpr uint8_t kAnnotation = 10, kCode = 11, kProgram = 12, kWindow = 13;

    TFcommenti(QWidget* parent, TInsiemeCornici* editor);
    ~TFcommenti() override;

    int StartTab = 1;
    TNXHoggetto* EditedObject() const { return m_object; }
    TNXHoggetto* WindowLink() const { return m_windowLink; }
    TNXHoggetto* WindowPage() const { return m_windowPage; }
    bool NewObject() const { return m_newObject; }

    // Lines of a memo as stored (each ended by CR LF) and back.
    static QString MemoStored(const QString& text);
    static QString MemoShown(const QString& stored);
    // The stored text of an annotation: its author and its lines.
    static void SplitAnnotation(const std::string& decoded, std::string& author, std::string& lines, bool& hasAuthor);
    static std::string JoinAnnotation(const std::string& author, const std::string& lines);

    void ChooseWindowPage();
    void FillWindowNames();
    void BOkClick();
    void BeditaClick();

    QTabWidget* PageControl1 = nullptr;
    QWidget* TShtml = nullptr;
    QWidget* TSProgramma = nullptr;
    QWidget* TSannotazione = nullptr;
    QWidget* TSlancia = nullptr;
    TWrapperPanel* WrapperPanel1 = nullptr; // the HTML code
    QPlainTextEdit* MemoProg = nullptr;
    QLineEdit* Eannot = nullptr;
    QPlainTextEdit* MemoAnn = nullptr;
    QCheckBox* CBinhtml = nullptr;
    QTabWidget* PageControl2 = nullptr;
    QWidget* TSapri = nullptr;
    QWidget* TSchiudi = nullptr;
    QPushButton* BscegliPag = nullptr;
    QLabel* LabelPag = nullptr;
    TRadioGroup* RGsep = nullptr;
    TDatiFinPanel* DatiFinPanel1 = nullptr;
    QLineEdit* EditN = nullptr;
    QComboBox* EfinNome = nullptr;
    QCheckBox* CBchiudi = nullptr;
    TRadioGroup* RGappare = nullptr;
    QPushButton* BOk = nullptr;
    QPushButton* BAnnulla = nullptr;
    QPushButton* Bedita = nullptr;
    TFrontTimer& FrontTimer() const { return *m_front; }
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void* ObjectValue() const { return m_object; }
    void SetObjectValue(void* object) { m_object = static_cast<TNXHoggetto*>(object); }
    QObject* ControlValue() const { return m_control.data(); }
    void SetControlValue(QObject* control) { m_control = control; }
    void* EditedValue() const { return m_object; }
    TNXHset* Book() const;
    TNXHtesto* HostPage() const;
    QWidget* MakeCodeTab();
    QWidget* MakeProgramTab();
    QWidget* MakeAnnotationTab();
    QWidget* MakeWindowTab();
    void Fill();
    void LoadWindowCommand();
    void ShowWindowPageName();
    void UpdateSeparate();
    bool AskWindowName(std::string& name);
    void StoreWindowCommand(const std::string& name);

    QPointer<TInsiemeCornici> m_editor;
    QPointer<QObject> m_control;
    TNXHoggetto* m_object = nullptr;
    std::unique_ptr<TNXHoggetto> m_made; // a new object until the caller takes it
    TNXHoggetto* m_windowLink = nullptr;
    TNXHoggetto* m_windowPage = nullptr;
    bool m_newObject = true;
    bool m_changingTab = false;
    int m_lastTab = 0;
    std::unique_ptr<TFrontTimer> m_front;
};
