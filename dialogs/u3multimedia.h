#pragma once
// The multimedia object dialog: a new audio or video object for the caret,
// a new custom object made from a prototype of the component library, or
// the properties of an object of type 24 (audio and video, the generic
// object whose HTML code the code panel edits, the custom object whose
// property values the property grid edits).
//
// Properties: "ActivePage" ("TSmulti" or "TabSheet1"), "EditObject" (void*:
// the object to edit, none for a new one; after OK the new object,
// unregistered, for the caller), "Object" (the edited object, as the
// properties command names it), "Control" (its control, QObject*),
// "PrototypeId" (the prototype to preselect, -1 none) and "NXHsetLib"
// (void*: the component library; without it the custom page offers no
// prototypes). Results: 1 OK, 2 Cancel, 3 a GIF chosen (insert it as a
// picture), 4 a Flash movie chosen.
#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QTabWidget;
class TFrontTimer;
class TInsiemeCornici;
class TKoPropList;
class TKoSpinEdit;
class TMyMediaPlayer;
class TNXHorderedTree;
class TNXHpictureDisplay;
struct TProp;
class TWrapperPanel;
class TNXHoggetto;
class TNXHset;
class TRadioGroup;

namespace MediaObject {
// Whether a file name is audio by its extension (".WAV", ".MID", ".MP3",
// ".WMA", ".AU", ".MPA", any case).
bool IsAudioName(const std::string& fileName);
// The loops stored: -1 for endless, a negative count as 0.
int16_t StoredLoops(bool endless, int count);
// The kind of a chosen media file: 3 a GIF (a picture), 4 a Flash movie,
// 0 a media file.
int RefusedKind(const std::string& fileName);
// The property definitions of a prototype's data stream: after a 32-bit
// length n and n bytes. Empty when the stream holds none or n runs past
// its end.
std::string PrototypeDefinitions(const std::string& data);
} // namespace MediaObject

class TFmultimedia : public QDialog {
    Q_OBJECT
public:
    TFmultimedia(QWidget* parent, TInsiemeCornici* editor);
    ~TFmultimedia() override;

    void BnameClick();
    void BOkClick();
    void done(int result) override;

    TNXHoggetto* MediaFile() const { return m_media; }
    const std::string& TemporaryCopy() const { return m_tempCopy; }

    QTabWidget* PageControl1 = nullptr;
    QWidget* TSmulti = nullptr;
    QWidget* TShtml = nullptr;
    QPushButton* Bname = nullptr;
    TRadioGroup* RGtipo = nullptr;
    TRadioGroup* RTipoAz = nullptr;
    TKoSpinEdit* Eloop = nullptr;
    QCheckBox* CInfiniti = nullptr;
    QWidget* PanelSiz = nullptr;
    TKoSpinEdit* EditX = nullptr;
    TKoSpinEdit* EditY = nullptr;
    QCheckBox* CBpercent = nullptr;
    TMyMediaPlayer* MediaPlayer = nullptr;
    QFrame* PanelMulti = nullptr;
    TWrapperPanel* WrapperPanel1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    TNXHorderedTree* NXHorderedTree1 = nullptr;
    QPushButton* BProt = nullptr;
    TKoPropList* KoPropList1 = nullptr;
    QCheckBox* CBante = nullptr;
    QWidget* PDimensioni = nullptr;
    TKoSpinEdit* EDimX = nullptr;
    TKoSpinEdit* EDimY = nullptr;
    QCheckBox* CBpercentCus = nullptr;
    TNXHpictureDisplay* PreviewPicture = nullptr;
    TInsiemeCornici* PreviewPage = nullptr;
    QPushButton* BEditaFile = nullptr;

    // The prototype the custom object is made from, or none.
    TNXHoggetto* Prototype() const { return m_prototype; }
    void ChoosePrototype(TNXHoggetto* prototype);
    // The grid asks for the value of a page, file or picture property.
    void EditProperty(TProp* prop);
    // The preview of the property shown in the grid.
    void ShowProperty(TProp* prop);
    void BProtClick();
    QPushButton* BOk = nullptr;
    QPushButton* BAnnulla = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TNXHset* Book() const;
    TNXHoggetto* Edited() const;
    void Fill();
    bool ChooseMedia();
    void LoadIntoPlayer();
    void DropTemporaryCopy();
    void TypeChanged();
    TNXHset* Library() const;
    void BuildCodePage();
    void BuildCustomPage();
    void FillCustom(TNXHoggetto& object);
    void FillNewCustom();
    // The prototype in the open book (a library one copied in), the size,
    // and the grid's values as the object's data stream.
    void StoreCustom(TNXHoggetto& object, TNXHset& book);
    void ClearPropertyPreview();
    // The files the chooser added to the book while this dialog was open
    // go again unless OK keeps the one chosen last.
    void DropAddedFiles(bool keepChosen);

    TInsiemeCornici* m_editor;
    std::unique_ptr<TFrontTimer> m_front;
    TNXHoggetto* m_media = nullptr;
    int32_t m_poster = -1;
    TNXHoggetto* m_prototype = nullptr;
    TNXHoggetto* m_previewFile = nullptr;
    std::string m_tempCopy;
    std::vector<int32_t> m_addedFiles;
    bool m_filled = false;
};
