#pragma once
// TFErr: the small modal window with a text area. In its report mode
// another part fills the text and shows it; in its e-book mode it edits
// the stand-alone e-book's licence and, on "&Ok", builds the e-book with
// the builder it is given, "&Parar" stopping the compression.
#include "tools/u3EbookBuilder.h"

#include <QDialog>

#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QToolButton;

class TFErr : public QDialog {
    Q_OBJECT
public:
    explicit TFErr(QWidget* parent = nullptr);
    ~TFErr() override;

    // The e-book mode for one build: the plan's licence body is shown for
    // editing, its text is written back in the code page on "&Ok".
    void SetEbookMode(const ebook::TEbookPlan& plan, int codePage, bool compress);
    bool EbookMode() const { return m_builder != nullptr; }
    // What the build on "&Ok" came to; none when it did not run or failed.
    std::optional<ebook::TEbookBuilder::TResult> EbookResult() const { return m_result; }
    const ebook::TEbookBuilder* Builder() const { return m_builder.get(); }

    // The form's components, named as the form names them.
    QLabel* Label1;
    QLabel* Memo1;
    QLabel* Label2;
    QLabel* LabelWarn;
    QToolButton* BLoad;
    QToolButton* Bsave;
    QPushButton* Button1;
    QPushButton* BInterrompi;
    QPushButton* BAnnullaC;
    QPushButton* Bcopy;
    QTextEdit* MemoPr;
    QPlainTextEdit* Memo2;
    QCheckBox* cbcompress;
    QProgressBar* ProgressBar1;

    void Button1Click();
    void BInterrompiClick();
    void BloadClick();
    void BSaveClick();
    void BcopyClick();

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void EbookOk();

    std::unique_ptr<ebook::TEbookBuilder> m_builder;
    ebook::TEbookPlan m_plan;
    int m_codePage = 1252;
    bool m_working = false;
    bool m_stopped = false;
    std::optional<ebook::TEbookBuilder::TResult> m_result;
};

// Shows TFErr in e-book mode for the plan, builds on "&Ok"; stores the
// state of "Compress" as the option "comprss". The result of the build,
// none when the window was left or the build failed (already reported).
std::optional<ebook::TEbookBuilder::TResult> EditEbookLicence(QWidget* parent, const ebook::TEbookPlan& plan,
                                                              int codePage, std::string* executable);
