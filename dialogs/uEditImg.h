#pragma once
// TFeditImg, "Edición de la imágen": one run of an outside program on the
// book's data and the taking back of its result. Kind 0 edits a picture
// with the editor for its type, kind 1 with an image plug-in; kind 2 makes
// a picture of the selected text, kinds 3 and 4 make a new picture (4 for
// the insert-picture dialog), kind 6 builds a plug-in link. The exchange
// file lives in the book's own temporary folder. Waiting never blocks and
// never ends the outside program; the book changes only when the program
// left a changed or new file, and the dialog ends with OK only then.
// Properties: "RunKind"; "Control" (the picture's control, a QObject*) and
// "Object" (the picture object, void*) or "EditedPicture"/"EditedImage"
// (void*) for kinds 0 and 1; "PluginProgram", "PluginParameters" (a
// QStringList, one argument each); "LinkPluginName", "LinkObject" (void*,
// kind 6, also its result: a new link is not registered, it is the
// dialog's until a page takes it); after OK "ResultImage" (void*, kind 4);
// "RGtipoM" (0 this picture, 1 the image everywhere in the book).
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTimer;
class TFrontTimer;
class TInsiemeCornici;
class TMyyVisual;
class TNXHoggetto;
class TNXHset;
class TProcDoneThread;
class TRadioGroup;

class TFeditImg : public QDialog {
    Q_OBJECT
    Q_PROPERTY(int RunKind MEMBER RunKind)
    Q_PROPERTY(QVariant Control READ ControlValue WRITE SetControl)
    Q_PROPERTY(QVariant Object READ PictureValue WRITE SetPicture)
    Q_PROPERTY(QVariant EditedPicture READ PictureValue WRITE SetPicture)
    Q_PROPERTY(QVariant EditedImage READ ImageValue WRITE SetImage)
    Q_PROPERTY(QString PluginProgram READ PluginProgramQ WRITE SetPluginProgramQ)
    Q_PROPERTY(QStringList PluginParameters READ PluginParametersQ WRITE SetPluginParametersQ)
    Q_PROPERTY(QString LinkPluginName READ LinkPluginNameQ WRITE SetLinkPluginNameQ)
    Q_PROPERTY(QVariant LinkObject READ LinkValue WRITE SetLinkValue)
    Q_PROPERTY(QVariant ResultImage READ ResultValue)
    Q_PROPERTY(int RGtipoM READ Scope WRITE SetScope)
public:
    // Modal results besides OK (1) and Cancel (2).
    static constexpr int kAbort = 3;

    TFeditImg(QWidget* parent, TInsiemeCornici* view);
    ~TFeditImg() override;

    int RunKind = 0;
    TNXHoggetto* EditedPicture = nullptr;
    TNXHoggetto* EditedImage = nullptr;
    std::string PluginProgram;
    std::vector<std::string> PluginParameters;
    std::string LinkPluginName;
    TNXHoggetto* LinkObject = nullptr;
    TNXHoggetto* ResultImage = nullptr;

    QVariant ControlValue() const;
    void SetControl(const QVariant& control);
    QVariant PictureValue() const;
    void SetPicture(const QVariant& picture);
    QVariant ImageValue() const;
    void SetImage(const QVariant& image);
    QString PluginProgramQ() const { return QString::fromStdString(PluginProgram); }
    void SetPluginProgramQ(const QString& p) { PluginProgram = p.toStdString(); }
    QStringList PluginParametersQ() const;
    void SetPluginParametersQ(const QStringList& list);
    QString LinkPluginNameQ() const { return QString::fromStdString(LinkPluginName); }
    void SetLinkPluginNameQ(const QString& n) { LinkPluginName = n.toStdString(); }
    QVariant LinkValue() const;
    void SetLinkValue(const QVariant& link);
    QVariant ResultValue() const;
    int Scope() const;
    void SetScope(int index);

    bool Waiting() const { return m_waiting; }
    const std::string& ExchangeFile() const { return m_exchange; }

    void BokClick();
    void BApplicaClick();
    void BannullaClick();

    TRadioGroup* RGtipoM = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* Bok = nullptr;
    QPushButton* Bannulla = nullptr;
    QPushButton* Bopzioni = nullptr;
    QPushButton* BApplica = nullptr;
    QTimer* Timer1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    TNXHset* Book() const;
    bool PrepareExchange();
    // A link the dialog made for a plug-in: the dialog's until a page
    // takes it (the caller hands it to the page before the dialog goes).
    std::unique_ptr<TNXHoggetto> m_madeLink;
    void ProgramEnded();
    // Takes the result back; the dialog's result (OK only when the book
    // changed).
    int TakeResult();
    int TakePicture();
    int TakeLink();
    void EnableControls(bool on);
    std::string RunningText() const;

    TInsiemeCornici* m_view = nullptr;
    QPointer<TMyyVisual> m_control;
    std::string m_exchange;
    std::string m_original;     // the exchange file's bytes as written
    bool m_hadOriginal = false;
    bool m_waiting = false;
    bool m_cancelled = false;
    QPointer<TProcDoneThread> m_waiter;
    std::unique_ptr<TFrontTimer> m_front;
};
