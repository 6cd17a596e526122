#pragma once
// The window data panel: edits one window data record (position, size,
// screen place and features of a window that a link opens) inside the
// special link and object dialogs. The window's name is edited here too
// but kept by the caller in its own object.
#include "book/uNXHspecLink.h"

#include <QWidget>
#include <memory>
#include <string>

class QCheckBox;
class QLineEdit;
class TKoSpinEdit;
class TMemoryStream;
class TStream;

class TDatiFinPanel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Nome READ NomeText WRITE SetNomeText)
public:
    explicit TDatiFinPanel(QWidget* parent = nullptr);

    // The typed name made safe (blanks, control characters, "<", "=",
    // ">", "?" and character 127 become "_"); writing sets the field.
    std::string Nome() const;
    void SetNome(const std::string& name);
    QString NomeText() const;
    void SetNomeText(const QString& name);

    void SetDefaults();
    // Null gives the defaults; else the record from the stream's start
    // (a stream shorter than the record gives the defaults too).
    void LoadFromStream(TStream* stream);
    // Fills the record from the controls and writes it into the stream,
    // made when null and emptied first; answers the size written (22).
    int64_t SaveToStream(std::unique_ptr<TMemoryStream>& stream);
    // The record as the controls give it.
    TWindowData ReadControls();
    void ShowRecord();
    const TWindowData& Record() const { return m_record; }

    QLineEdit* Enome = nullptr;
    TKoSpinEdit* Eleft = nullptr;
    TKoSpinEdit* Etop = nullptr;
    TKoSpinEdit* Ewidth = nullptr;
    TKoSpinEdit* Eheight = nullptr;
    TKoSpinEdit* Ex = nullptr;
    TKoSpinEdit* Ey = nullptr;
    QCheckBox* CBlt = nullptr;
    QCheckBox* CBwh = nullptr;
    QCheckBox* CBxy = nullptr;
    QCheckBox* CBresiz = nullptr;
    QCheckBox* CBscroll = nullptr;
    QCheckBox* CBmenub = nullptr;
    QCheckBox* CBtoolb = nullptr;
    QCheckBox* CBlocat = nullptr;
    QCheckBox* CBfulls = nullptr;
    QCheckBox* CBdepen = nullptr;
    QCheckBox* CBstatu = nullptr;

private:
    TWindowData m_record;
};
