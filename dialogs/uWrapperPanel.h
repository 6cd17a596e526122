#pragma once
// The HTML code panel that property dialogs put on a tab: raw HTML, script
// or parameter text edited in a page view of its own with a private book,
// so that it can hold reference objects (placeholders for an object of the
// open book, or for the object's width and height) that the HTML writer
// fills in when it exports. The code is kept in the code panel stream and
// can be loaded from and saved to template files of the panel's folder.
#include "dialogs/uFloatListBox.h"
#include "foundation/XPButton.h"

#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class TKoOpenDialog;
class TKoSaveDialog;
class TMemoryStream;
class TNXHbox;
class TNXHframeSet;
class TNXHoggetto;
class TNXHset;
class TStream;
class TWrapperPanel;

enum TWrapperKind { wkNormal, wkPrototype, wkEditor };

// Reference objects of the code (type 11, subtype at record offset 4).
enum : uint8_t {
    kRefPicture = 21,
    kRefLink = 22,
    kRefTextPage = 23,
    kRefMainObject = 24,
    kRefSizeX = 25,
    kRefSizeY = 26,
    kRefParameter = 27,
    kRefFile = 28,
};

// The editing surface of the panel: a form whose panel `PanelWrapper` the
// code panel takes into itself. It owns the private book of the code.
class TFwrapper : public QWidget {
public:
    explicit TFwrapper(TWrapperPanel& panel);
    ~TFwrapper() override;

    TWrapperPanel& Panel() const { return m_panel; }
    TNXHset& NXHset1() const { return *m_book; }

    QWidget* PanelWrapper = nullptr;
    QWidget* PanelTop = nullptr;
    QLabel* Label1 = nullptr;
    QToolButton* BScerca = nullptr;
    QWidget* PanelNormal1 = nullptr;
    QPushButton* BInsImgR = nullptr;
    QPushButton* BInsImgG = nullptr;
    QPushButton* BInsLkR = nullptr;
    QPushButton* BinsLkG = nullptr;
    QPushButton* BInsPag = nullptr;
    QPushButton* Bfondamentale = nullptr;
    QPushButton* BinsOggFond = nullptr;
    QWidget* PanelSiz = nullptr;
    QLineEdit* EditX = nullptr;
    QLineEdit* EditY = nullptr;
    QCheckBox* CBpercent = nullptr;
    QPushButton* BInsX = nullptr;
    QPushButton* BinseX = nullptr;
    QPushButton* BinsY = nullptr;
    QPushButton* BINseY = nullptr;
    QWidget* PanelProt = nullptr;
    QPushButton* BinsPC = nullptr;
    QPushButton* BinsFC = nullptr;
    QWidget* PanelEdit = nullptr;
    QToolButton* CutButton = nullptr;
    QToolButton* CopyButton = nullptr;
    QToolButton* PasteButton = nullptr;
    QToolButton* UndoButton = nullptr;
    TNXHframeSet* EditHtml = nullptr;
    QWidget* PanelNormal2 = nullptr;
    QComboBox* CBmodelli = nullptr;
    QPushButton* Bcarica = nullptr;
    QPushButton* Bsalva = nullptr;
    QPushButton* BSave = nullptr;
    QPushButton* Lfile = nullptr;

    QMenu* PopupMenuCommenti = nullptr;
    QAction* PropCommento = nullptr;
    QAction* Taglia7 = nullptr;
    QAction* Copia7 = nullptr;
    QMenu* PopupMenuCorniceFiglia = nullptr;
    QAction* Taglia1 = nullptr;
    QAction* Copia1 = nullptr;
    QAction* Incolla1 = nullptr;
    QAction* Selezionatutto1 = nullptr;
    QAction* Undo1 = nullptr;
    QMenu* Inserisci1 = nullptr;
    QAction* Riferimentoadimmagine1 = nullptr;
    QAction* Riferimentogenericoadimmagine1 = nullptr;
    QAction* Riferimentoapaginaofile1 = nullptr;
    QAction* Riferimentogenericoapaginaofile1 = nullptr;
    QAction* Paginaditesto1 = nullptr;
    QAction* Oggettofondamentale1 = nullptr;
    QAction* Riferimentogenericoadoggettofondamentale1 = nullptr;
    QAction* DimensioneX1 = nullptr;
    QAction* DimensioneY1 = nullptr;
    QAction* Carica1 = nullptr;
    QAction* Salva1 = nullptr;

    TKoOpenDialog* OpenDialog = nullptr;
    TKoSaveDialog* SaveDialog = nullptr;

    // The template box is being filled; the edit buttons are being updated.
    bool Filling = false;
    bool UpdatingButtons = false;

private:
    void BuildSurface();
    void BuildMenus();
    void ConnectCommands();

    TWrapperPanel& m_panel;
    std::unique_ptr<TNXHset> m_book;
};

class TWrapperPanel : public TXPPanel {
    Q_OBJECT
    Q_PROPERTY(int Kind READ KindValue WRITE SetKindValue)
    Q_PROPERTY(QString Mask READ MaskText WRITE SetMaskText)
    Q_PROPERTY(QString Directory READ DirectoryText WRITE SetDirectoryText)
    Q_PROPERTY(bool IsPercent READ IsPercent WRITE SetIsPercent)
    Q_PROPERTY(bool DirApp READ DirApp WRITE SetDirApp)
    Q_PROPERTY(bool Confirm READ Confirm WRITE SetConfirm)
    Q_PROPERTY(bool CanInsObj READ CanInsObj WRITE SetCanInsObj)
    Q_PROPERTY(bool CanInsDim READ CanInsDim WRITE SetCanInsDim)
    Q_PROPERTY(bool CanInsText READ CanInsText WRITE SetCanInsText)
public:
    using TChangeFileEvent = std::function<void(QObject* sender, QObject* source, bool& allowChange)>;
    // The owner chooses an object of a kind; -1 for none.
    using TGetRifEvent = std::function<void(QObject* sender, int kind, int32_t& id)>;

    explicit TWrapperPanel(QWidget* parent = nullptr);
    ~TWrapperPanel() override;

    // --- properties
    TWrapperKind Kind() const { return m_kind; }
    void SetKind(TWrapperKind kind);
    int KindValue() const { return m_kind; }
    void SetKindValue(int kind) { SetKind(static_cast<TWrapperKind>(kind)); }
    const std::string& Mask() const { return m_mask; }
    void SetMask(const std::string& mask);
    QString MaskText() const;
    void SetMaskText(const QString& mask);
    const std::string& Directory() const { return m_directory; }
    void SetDirectory(const std::string& directory);
    QString DirectoryText() const;
    void SetDirectoryText(const QString& directory);
    bool IsPercent() const;
    void SetIsPercent(bool on);
    bool DirApp() const { return m_dirApp; }
    void SetDirApp(bool on);
    bool Confirm() const { return m_confirm; }
    void SetConfirm(bool on) { m_confirm = on; }
    bool CanInsObj() const { return m_canInsObj; }
    void SetCanInsObj(bool on);
    bool CanInsDim() const { return m_canInsDim; }
    void SetCanInsDim(bool on);
    bool CanInsText() const { return m_canInsText; }
    void SetCanInsText(bool on);
    TChangeFileEvent OnChangeFile;
    // Assigning it shows the search button, which runs it.
    void SetOnSearchButton(std::function<void(QObject*)> handler);
    // Without a handler of the owner the request goes to the main window
    // (its ChooseReference, through the dialogs' host).
    TGetRifEvent OnGetRif;
    TNXHset* MainNXHset() const { return m_mainBook; }
    void SetMainNXHset(TNXHset* book);

    // --- lists offered by the parameter and file buttons
    QStringList& ParameterNames() { return m_parameterNames; }
    QStringList& FileList() { return m_fileList; }
    int32_t LastMainObject() const { return m_lastMainObject; }
    const std::string& CurrentFile() const { return m_currentFile; }

    // --- operations
    void SetDescription(const QString& text);
    int GetSizeX() const;
    int GetSizeY() const;
    void SetSizeX(int value);
    void SetSizeY(int value);
    TNXHframeSet* GetCodeEditor() const;
    void FocusCodeEditor();
    void ResetCodeBook();
    // Nil clears the code. A damaged stream leaves an empty editor.
    void LoadFromStream(TStream* stream);
    // 0 and the stream untouched when the code is unchanged; otherwise the
    // stream (made when nil) holds the code panel stream and its size is
    // returned.
    int64_t SaveToStream(std::unique_ptr<TMemoryStream>& stream);
    int64_t SaveToStream(TMemoryStream& stream);
    // The same with the code panel stream an object keeps as its second
    // stream: nil clears; written back (made when missing) only when the
    // code changed, true then.
    void LoadFromObject(const TNXHoggetto* object);
    bool SaveToObject(TNXHoggetto& object);
    // The code as plain text with its reference tokens.
    std::string CodeText();
    bool CodeModified() const;
    void ClearCode();

    // --- commands of the surface
    void InsertReference(int32_t value, int kind);
    void InsertParameter(const std::string& text, int32_t index, int kind);
    void ChooseAndInsert(int kind);
    void ChooseMainObject();
    // Opens the pop-up list under the button; the choice is inserted when
    // the list reports it.
    void PickAndInsert(int kind, QAbstractButton* button);
    TFloatListBox* OpenPickList() const { return m_pickList.data(); }
    void ReferenceProperties(TNXHoggetto* object);
    void Undo();
    void UpdateEditButtons(bool enabled);
    void UpdateEditButtonsFromSelection();

    // --- templates
    std::string TemplateFolder() const;
    void RefreshTemplates();
    void ChooseTemplate();
    bool AllowChange(QObject* source);
    void LoadTemplateDialog();
    void SaveTemplateDialog();
    void LoadTemplate(const std::string& file);
    void SaveTemplate(const std::string& file);
    void SaveCurrentTemplate();
    void OpenTemplateAsText();
    const std::string& CurrentTemplateName() const { return m_currentTemplate; }

    TFwrapper* Form() const { return m_form.get(); }
    bool Destroying() const { return m_destroying; }

protected:
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool EditorShowsPage() const;
    TNXHbox* CodeBox() const;
    // Inserts plain text with reference tokens at the caret as one step.
    bool InsertCodeText(const std::string& text);
    void ApplyKind();
    void ApplyOptionalButtons();
    void RunGetRif(int kind, int32_t& value);
    void PickListClosed(bool accepted, int kind);

    std::unique_ptr<TFwrapper> m_form;
    QPointer<QWidget> m_previousParent;
    std::vector<std::string> m_patterns;
    QStringList m_parameterNames;
    QStringList m_fileList;
    QPointer<TFloatListBox> m_pickList;
    TWrapperKind m_kind = wkNormal;
    std::string m_mask = "*.*;";
    std::string m_directory;
    std::string m_currentFile;
    std::string m_currentTemplate = "Ninguno";
    TNXHset* m_mainBook = nullptr;
    std::function<void(QObject*)> m_onSearchButton;
    int32_t m_lastMainObject = -1;
    bool m_dirApp = false;
    bool m_confirm = false;
    bool m_canInsObj = false;
    bool m_canInsDim = false;
    bool m_canInsText = false;
    bool m_destroying = false;
};
