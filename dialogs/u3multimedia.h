#pragma once
// The multimedia object dialog: a new audio or video object for the caret,
// or the properties of an object of type 24 (audio and video, and the
// generic object whose HTML code it carries as text).
//
// Properties: "ActivePage" ("TSmulti" or "TabSheet1"), "EditObject" (void*:
// the object to edit, none for a new one; after OK the new object,
// unregistered, for the caller), "Object" (the edited object, as the
// properties command names it), "Control" (its control, QObject*) and
// "PrototypeId". Results: 1 OK, 2 Cancel, 3 a GIF chosen (insert it as a
// picture), 4 a Flash movie chosen.
#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>

class QCheckBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TFrontTimer;
class TInsiemeCornici;
class TKoSpinEdit;
class TMyMediaPlayer;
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
    QPlainTextEdit* MemoCode = nullptr;
    TKoSpinEdit* EditXhtml = nullptr;
    TKoSpinEdit* EditYhtml = nullptr;
    QCheckBox* CBpercentHtml = nullptr;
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

    TInsiemeCornici* m_editor;
    std::unique_ptr<TFrontTimer> m_front;
    TNXHoggetto* m_media = nullptr;
    int32_t m_poster = -1;
    std::string m_tempCopy;
    bool m_filled = false;
};
