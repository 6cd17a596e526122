#pragma once
// The contents dialog ("Insertar resumen"): chooses the entries of a table
// of contents, a flat list of the book's pages or its chapter tree, and how
// a click on an entry shows its page. The caller has the text engine make
// the linked paragraphs from them.
#include <QDialog>
#include <QPointer>
#include <QVariant>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class TFrontTimer;
class TInsiemeCornici;
class TNXHListView;
class TNXHorderedTree;
class TNXHoggetto;
class TNXHset;

// Properties, read after OK: "Entries" (a list of maps, each "text": the
// entry as "level.text" in book text (a QByteArray), "object": the page
// object as void*, nil for a chapter), "Mode" (0 the whole window, 1 the
// current frame, 2 the frame named in "Eframe"), "Eframe" (the frame name).
class TFindice : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QVariantList Entries READ EntriesValue)
    Q_PROPERTY(int Mode READ Mode)
    Q_PROPERTY(QString Eframe READ FrameName)
public:
    using TEntry = std::pair<std::string, TNXHoggetto*>;

    TFindice(QWidget* parent, TInsiemeCornici* editor);
    ~TFindice() override;

    // Reads the chosen entries and the mode from the controls.
    void CollectEntries();
    void BokClick();

    const std::vector<TEntry>& EntryList() const { return m_entries; }
    int Mode() const { return m_mode; }
    QString FrameName() const;

    QTabWidget* PageControl1 = nullptr;
    QWidget* TSlineare = nullptr;
    QWidget* TSpredef = nullptr;
    QWidget* TSgerarchico = nullptr;
    TNXHListView* NXHListViewPag = nullptr;
    QCheckBox* CBsel = nullptr;
    TNXHorderedTree* NXHorderedTree1 = nullptr;
    QButtonGroup* RGcoll = nullptr;
    QLineEdit* Eframe = nullptr;
    QPushButton* BOk = nullptr;
    QPushButton* BAnnulla = nullptr;
    TFrontTimer& FrontTimer() const { return *m_front; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QVariantList EntriesValue() const;
    TNXHset* Book() const;

    QPointer<TInsiemeCornici> m_editor;
    std::vector<TEntry> m_entries;
    int m_mode = 1;
    std::unique_ptr<TFrontTimer> m_front;
};
