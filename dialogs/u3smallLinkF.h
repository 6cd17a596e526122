#pragma once
// The three small dialogs of the link tools: the edit scope of a shared
// link (TFeditLink), an anchor's number (TFancora) and which plug-in runs
// a plug-in link (TFlinkPlugin, with ShowPluginLink).
#include <QDialog>
#include <memory>
#include <string>

class QLabel;
class QPushButton;
class TFormPlacement;
class TFrontTimer;
class TKoSpinEdit;
class TNXHoggetto;
class TRadioGroup;

// Inputs and outputs as properties: "RGtipoM" (0 this link, 1 the link
// object everywhere in the book; 1 until changed).
class TFeditLink : public QDialog {
    Q_OBJECT
    Q_PROPERTY(int RGtipoM READ Scope WRITE SetScope)
public:
    explicit TFeditLink(QWidget* parent = nullptr);
    int Scope() const;
    void SetScope(int index);

    TRadioGroup* RGtipoM = nullptr;
    QPushButton* Bok = nullptr;
    QPushButton* Bannulla = nullptr;
};

// Properties: "Object" (the anchor object: its number is shown and, on OK,
// changed), "Eancora" (the number, read and written).
class TFancora : public QDialog {
    Q_OBJECT
    Q_PROPERTY(int Eancora READ Number WRITE SetNumber)
public:
    explicit TFancora(QWidget* parent = nullptr);
    ~TFancora() override;
    int Number() const;
    void SetNumber(int number);

    TKoSpinEdit* Eancora = nullptr;
    QPushButton* Bok = nullptr;
    QPushButton* Bcancel = nullptr;
    TFrontTimer& FrontTimer() const { return *m_front; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    TNXHoggetto* AnchorObject() const;
    std::unique_ptr<TFrontTimer> m_front;
};

// Tells the plug-in of a plug-in link and offers to try the link text.
class TFlinkPlugin : public QDialog {
    Q_OBJECT
public:
    explicit TFlinkPlugin(QWidget* parent = nullptr);
    // False when the link has no data (nothing to show). In the reading
    // program the link text is opened at once and the answer is false.
    bool Fill(TNXHoggetto* link);
    void SpeedButton1Click();

    QLabel* LpluginName = nullptr;
    QLabel* Llink = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QPushButton* Bok = nullptr;

private:
    std::string m_linkText;
    std::string m_bookFolder;
};

// Shows the plug-in link dialog for a special link of the plug-in kind:
// fills the open one when there is one, else makes one, shows it modally
// when filling succeeded and frees it.
void ShowPluginLink(TNXHoggetto* link, QWidget* parent = nullptr);
// How the plug-in dialog is run (tests answer it); empty runs exec().
void SetPluginLinkRunner(std::function<int(TFlinkPlugin&)> runner);
