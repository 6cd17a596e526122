#pragma once
// TFErr: the small modal window with a text area. In its report mode
// another part fills the text and shows it; in its e-book mode it edits
// the stand-alone e-book's licence and, on "&Ok", builds the e-book with
// the builder it is given, "&Parar" stopping the compression; in its tool
// download mode it fetches the tool job list and, on "&Ok", downloads,
// checks and unpacks the tools, leaving the unpacked program's path in
// the property "MobiCompilerPath".
//
// Through the dialog factory table ("TFErr") its inputs are the
// properties "ToolDownload" (bool) and "Memo2" (the report's text).
#include "tools/u3EbookBuilder.h"
#include "tools/uToolDownload.h"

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
class QTimer;
class QToolButton;
class TTransferBar;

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

    // The tool download mode: caption "Mobi", the transfer bar above the
    // text; the job list is fetched once the window shows.
    void SetToolDownloadMode();
    bool ToolDownloadMode() const { return m_toolDownload; }
    // 0 none; 1 job list to fetch; 2 fetching; 3 ready; 4 downloading;
    // 5 unpacking; 6 installing; -1 job list unusable.
    int ToolJobState() const { return m_toolState; }
    TTransferBar* TransferBar() const { return m_bar; }
    const std::string& MobiCompilerPath() const { return m_mobiCompilerPath; }
    // The timer's handler.
    void PollDownloadState();

    void Button1Click();
    void BInterrompiClick();
    void BloadClick();
    void BSaveClick();
    void BcopyClick();

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void EbookOk();
    void ToolOk();
    void Say(const std::string& line);

    std::unique_ptr<ebook::TEbookBuilder> m_builder;
    ebook::TEbookPlan m_plan;
    int m_codePage = 1252;
    bool m_working = false;
    bool m_stopped = false;
    std::optional<ebook::TEbookBuilder::TResult> m_result;
    bool m_toolDownload = false;
    int m_toolState = 0;
    TTransferBar* m_bar = nullptr;
    QTimer* m_timer;
    std::string m_mobiCompilerPath;
    std::unique_ptr<tooldownload::TToolJobList> m_jobs;
};

// Makes TFErr available to other parts through the dialog factory table.
void RegisterErrDialog();

// Shows TFErr in e-book mode for the plan, builds on "&Ok"; stores the
// state of "Compress" as the option "comprss". The result of the build,
// none when the window was left or the build failed (already reported).
std::optional<ebook::TEbookBuilder::TResult> EditEbookLicence(QWidget* parent, const ebook::TEbookPlan& plan,
                                                              int codePage, std::string* executable);
