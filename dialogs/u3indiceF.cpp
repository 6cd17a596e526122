/*
 * Gathers the entries for a table of contents, together with the way a click on one shows its
 * page. The constructor links the page list and the ordered tree to the editor's book and fills
 * them once. OK runs CollectEntries, which copies the current tab's choice into m_entries and
 * m_mode, and then accepts; the caller reads the properties after that. Entries and mode are
 * snapshots, while the frame name is read straight from its field. The entries carry plain object
 * pointers and own nothing.
 */
#include "dialogs/u3indiceF.h"

#include "book/uNXHListView.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHorderedTree.h"
#include "book/uNXHset.h"
#include "dialogs/uDialogControls.h"
#include "dialogs/uDialogText.h"
#include "foundation/uFormPlacement.h"
#include "foundation/uFrontTimer.h"
#include "pageview/uNXHCornice.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

TFindice::TFindice(QWidget* parent, TInsiemeCornici* editor) : QDialog(parent), m_editor(editor)
{
    setObjectName("Findice");
    setWindowTitle(QStringLiteral("Insertar resumen"));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    TSlineare = new QWidget(PageControl1);
    TSlineare->setObjectName("TSlineare");
    TSpredef = new QWidget(PageControl1);
    TSpredef->setObjectName("TSpredef");
    TSgerarchico = new QWidget(PageControl1);
    TSgerarchico->setObjectName("TSgerarchico");
    PageControl1->addTab(TSlineare, QStringLiteral("Lineal"));
    PageControl1->addTab(TSpredef, QStringLiteral("Orden Predefinido"));
    PageControl1->addTab(TSgerarchico, QStringLiteral("Arbol"));
    // The tab exists but is hidden, and CollectEntries has no branch for it.
    PageControl1->setTabVisible(PageControl1->indexOf(TSgerarchico), false);

    NXHListViewPag = new TNXHListView(TSlineare);
    NXHListViewPag->setObjectName("NXHListViewPag");
    NXHListViewPag->SetObjects(T(TOggettiHel::testoHtml));
    // Several rows can be selected at once, and with CBsel checked all of them become entries.
    NXHListViewPag->setSelectionMode(QAbstractItemView::ExtendedSelection);
    NXHListViewPag->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CBsel = new QCheckBox(QString::fromUtf8("usar sólo la página seleccionada"), TSlineare);
    CBsel->setObjectName("CBsel");
    auto* linear = new QVBoxLayout(TSlineare);
    linear->addWidget(NXHListViewPag, 1);
    linear->addWidget(CBsel);

    NXHorderedTree1 = new TNXHorderedTree(TSpredef);
    NXHorderedTree1->setObjectName("NXHorderedTree1");
    NXHorderedTree1->SetEditable(false);
    auto* ordered = new QVBoxLayout(TSpredef);
    ordered->addWidget(NXHorderedTree1, 1);
    auto* note = new QLabel(QString::fromUtf8("La lista se edita en el menú Hipertexto."), TSpredef);
    note->setWordWrap(true);
    ordered->addWidget(note);

    auto* group = new QGroupBox(QStringLiteral("El clic en algo lo remplaza"), this);
    group->setObjectName("RGcoll");
    RGcoll = new QButtonGroup(group);
    auto* choices = new QVBoxLayout(group);
    const char* const captions[] = {"la página entera", "el marco corriente", "el marco"};
    // The button ids are the caption indexes 0 to 2, so checkedId gives the mode without a table.
    // Reordering the captions would change what the modes mean.
    for (int i = 0; i < 3; ++i) {
        auto* choice = new QRadioButton(QString::fromUtf8(captions[i]), group);
        RGcoll->addButton(choice, i);
        choices->addWidget(choice);
    }
    // The preset matches the initial m_mode. A button group is exclusive by default, so from here
    // on one button stays checked and checkedId does not return -1.
    RGcoll->button(1)->setChecked(true);
    Eframe = new QLineEdit(group);
    Eframe->setObjectName("Eframe");
    choices->addWidget(Eframe);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addWidget(group);
    layout->addLayout(OkCancelRow(this, BOk, BAnnulla));

    new TFormPlacement(this, "TFindice");
    m_front = std::make_unique<TFrontTimer>(*this, 600);
    connect(BOk, &QPushButton::clicked, this, [this] { BokClick(); });
    connect(BAnnulla, &QPushButton::clicked, this, [this] { reject(); });

    // The views must be linked before the Reload calls below, which fill them from the book.
    if (TNXHset* book = Book()) {
        NXHorderedTree1->SetLinkedNXHset(book);
        NXHListViewPag->SetLinkedNXHset(book);
    }
    NXHorderedTree1->Reload();
    if (QTreeWidgetItem* first = NXHorderedTree1->topLevelItem(0)) {
        first->setExpanded(true);
        NXHorderedTree1->setCurrentItem(first);
    }
    NXHListViewPag->Reload();
    NXHListViewPag->SortByColumn(0);
}

// Defined here because the unique_ptr needs the complete TFrontTimer, which the header only
// declares.
TFindice::~TFindice() = default;

// m_editor is a QPointer and turns null when the editor is destroyed, so the result has to be
// checked at each use.
TNXHset* TFindice::Book() const { return m_editor ? m_editor->LinkedNXHset() : nullptr; }

void TFindice::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_front->Start();
}

QString TFindice::FrameName() const { return Eframe->text(); }

// Starts from an empty list, so a second call replaces the entries and does not add to them. The
// tree supplies its own outline; the page list is walked row by row.
void TFindice::CollectEntries()
{
    m_entries.clear();
    m_mode = RGcoll->checkedId();
    QWidget* tab = PageControl1->currentWidget();
    if (tab == TSpredef) {
        NXHorderedTree1->GetOutline(m_entries);
    } else if (tab == TSlineare) {
        // Rows are taken in displayed order, so the list's sorting decides the order of the
        // entries. With CBsel checked and 2 of 5 rows selected, 2 entries result; with none
        // selected, none.
        for (int i = 0; i < NXHListViewPag->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = NXHListViewPag->topLevelItem(i);
            if (!CBsel->isChecked() || row->isSelected())
                m_entries.emplace_back("1.", NXHListViewPag->ItemObject(row));
        }
    }
}

void TFindice::BokClick()
{
    CollectEntries();
    accept();
}

QVariantList TFindice::EntriesValue() const
{
    QVariantList list;
    for (const TEntry& entry : m_entries) {
        QVariantMap map;
        // The text goes out as raw bytes, so no conversion to Unicode touches it on the way.
        map.insert(QStringLiteral("text"), QByteArray::fromStdString(entry.first));
        map.insert(QStringLiteral("object"), QVariant::fromValue(static_cast<void*>(entry.second)));
        list.push_back(map);
    }
    return list;
}
