// The custom page of the multimedia object dialog: the prototypes of the
// component library, the property grid of the chosen prototype and the
// preview of the property shown.
#include "dialogs/u3multimedia.h"

#include "book/uNXHorderedTree.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHpictureDisplay.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "dialogs/uDialogControls.h"
#include "foundation/DialogsNew.h"
#include "foundation/KoSpin.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/u3propList.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"
#include "platform/Streams.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QVariant>

#include <cstring>

namespace {

const char* const kCustomLinkDialog = "TFCollega";
const char* const kCustomPictureDialog = "TFimmagini";
const char* const kCustomAlbumDialog = "TFalbum";
const char* const kLibraryFilter = "Biblioteca de prototipos(*.cus)|*.CUS|Tomescribe Hipertexto (*.nxh)|*.NXH";
constexpr int kAlbumFilesTab = 1;

// Only these three kinds hold an object id as text; ShowProperty looks for a target for no other
// kind.
bool CustomIdKind(int kind) { return kind == pkPage || kind == pkPicture || kind == pkInternalFile; }

// Reads an object id kept as text, with -1 for whatever is not one. The whole string must be a
// number from -1 to INT32_MAX: "57" gives 57, while "57x" stops after two of three characters and
// gives -1, as do "-2" and "3000000000".
int32_t CustomIdValue(const std::string& value)
{
    // stoll throws on text without a number and on numbers too large for it; both end as -1 here,
    // so no exception reaches the grid callbacks.
    try {
        size_t used = 0;
        const long long id = std::stoll(value, &used);
        return used == value.size() && id >= -1 && id <= INT32_MAX ? static_cast<int32_t>(id) : -1;
    } catch (const std::exception&) {
        return -1;
    }
}

} // namespace

namespace MediaObject {

// Skips the length-prefixed block at the front and returns what follows. With n = 3 in a stream of
// 12 bytes, the definitions are the 5 bytes from offset 7; with n = 8 nothing remains and the
// result is empty.
std::string PrototypeDefinitions(const std::string& data)
{
    if (data.size() < 4)
        return {};
    int32_t n = 0;
    std::memcpy(&n, data.data(), 4);
    // The subtraction cannot wrap, because shorter data has already returned, and a negative n is
    // refused before the cast would turn it into a huge unsigned value.
    if (n < 0 || static_cast<uint64_t>(n) > data.size() - 4)
        return {};
    return data.substr(4 + static_cast<size_t>(n));
}

} // namespace MediaObject

TNXHset* TFmultimedia::Library() const { return static_cast<TNXHset*>(property("NXHsetLib").value<void*>()); }

void TFmultimedia::BuildCustomPage()
{
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName("TabSheet1");
    auto* columns = new QHBoxLayout(TabSheet1);
    auto* left = new QVBoxLayout;
    NXHorderedTree1 = new TNXHorderedTree(TabSheet1);
    NXHorderedTree1->setObjectName("NXHorderedTree1");
    NXHorderedTree1->SetObjects(T(TOggettiHel::custom));
    left->addWidget(NXHorderedTree1, 1);
    BProt = DialogButton(TabSheet1, "BProt", QStringLiteral("..."), QString::fromUtf8("Colecci\xC3\xB3n"));
    left->addWidget(BProt);
    columns->addLayout(left, 1);

    auto* middle = new QVBoxLayout;
    KoPropList1 = new TKoPropList(TabSheet1);
    KoPropList1->setObjectName("KoPropList1");
    KoPropList1->SetKind(pgPropEdit);
    middle->addWidget(KoPropList1, 1);
    PDimensioni = new QWidget(TabSheet1);
    PDimensioni->setObjectName("PDimensioni");
    EDimX = DialogSpin(PDimensioni, "EDimX", 1, 10000, 15);
    EDimY = DialogSpin(PDimensioni, "EDimY", 1, 10000, 15);
    CBpercentCus = new QCheckBox(QStringLiteral("%"), PDimensioni);
    CBpercentCus->setObjectName("CBpercentCus");
    auto* size = new QHBoxLayout(PDimensioni);
    size->addWidget(new QLabel(QString::fromUtf8("Tama\xC3\xB1o:"), PDimensioni));
    size->addWidget(EDimX);
    size->addWidget(EDimY);
    size->addWidget(CBpercentCus);
    PDimensioni->setVisible(false);
    middle->addWidget(PDimensioni);
    CBante = new QCheckBox(QStringLiteral("Vista Previa"), TabSheet1);
    CBante->setObjectName("CBante");
    middle->addWidget(CBante);
    columns->addLayout(middle, 1);

    auto* right = new QVBoxLayout;
    PreviewPicture = new TNXHpictureDisplay(TabSheet1);
    PreviewPicture->setObjectName("PreviewPicture");
    PreviewPage = new TInsiemeCornici(TabSheet1);
    PreviewPage->setObjectName("PreviewPage");
    PreviewPage->SetReadOnly(true);
    PreviewPage->SetNoAutoFocus(true);
    PreviewPage->setFocusPolicy(Qt::NoFocus);
    BEditaFile = DialogButton(TabSheet1, "BEditaFile", QStringLiteral("Editar archivo..."));
    right->addWidget(PreviewPicture, 1);
    right->addWidget(PreviewPage, 1);
    right->addWidget(BEditaFile);
    columns->addLayout(right, 1);
    PageControl1->addTab(TabSheet1, QStringLiteral("Personalizado"));
    // Needs the picture display, the page view and the file button, so it comes after all three
    // are made; it hides them until a property has something to show.
    ClearPropertyPreview();

    // A row of another type leaves the current prototype and its grid as they are. Both signals
    // are used so that moving by keyboard counts as well as a click.
    auto choose = [this] {
        TNXHoggetto* node = NXHorderedTree1->SelectedPage();
        if (node && node->Type() == T(TOggettiHel::custom))
            ChoosePrototype(node);
    };
    connect(NXHorderedTree1, &QTreeWidget::itemClicked, this, choose);
    connect(NXHorderedTree1, &QTreeWidget::currentItemChanged, this, choose);
    connect(BProt, &QPushButton::clicked, this, [this] { BProtClick(); });
    KoPropList1->OnEdit = [this](TKoPropList*, TProp*& prop) { EditProperty(prop); };
    KoPropList1->OnShowObj = [this](TKoPropList*, TProp*& prop) { ShowProperty(prop); };
    // The grid holds ids, so the object's name is shown in place of the number; when the lookup
    // finds nothing, the stored text stays visible.
    KoPropList1->OnGetName = [this](TKoPropList*, const std::string& value, std::string& display) {
        TNXHset* book = Book();
        TNXHoggetto* object = book ? book->FindObjectById(CustomIdValue(value)) : nullptr;
        display = object ? object->GetName() : value;
    };
    connect(CBante, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            ClearPropertyPreview();
    });
    connect(BEditaFile, &QPushButton::clicked, this, [this] {
        std::unique_ptr<QDialog> album = DialogFactories::Create(kCustomAlbumDialog, this, m_editor);
        if (!album || !m_previewFile)
            return;
        album->setProperty("TabControl1", kAlbumFilesTab);
        album->setProperty("InitialObject", QVariant::fromValue(static_cast<void*>(m_previewFile)));
        album->exec();
    });
}

void TFmultimedia::ClearPropertyPreview()
{
    PreviewPicture->SetPicture(nullptr);
    PreviewPicture->setVisible(false);
    PreviewPage->ClearView();
    PreviewPage->setVisible(false);
    BEditaFile->setVisible(false);
    m_previewFile = nullptr;
}

// The old prototype is dropped before the tree is linked to the library and reloaded, and the
// preselection comes last because it needs the rows. An unset PrototypeId counts as -1, so nothing
// is preselected.
void TFmultimedia::FillNewCustom()
{
    CBante->setChecked(ReadOption("MMAnte") != "0");
    m_prototype = nullptr;
    NXHorderedTree1->SetLinkedNXHset(Library());
    NXHorderedTree1->Reload();
    const int32_t wanted = property("PrototypeId").isValid() ? property("PrototypeId").toInt() : -1;
    if (wanted >= 0 && Library())
        if (TNXHoggetto* node = NXHorderedTree1->SelectPage(wanted))
            ChoosePrototype(node);
}

// The prototype of a stored object is taken from the open book, not from the library, and cannot
// be changed here, hence the hidden tree and button. If the media id leads to no custom object,
// only the size and the preview option are filled.
void TFmultimedia::FillCustom(TNXHoggetto& object)
{
    CBante->setChecked(ReadOption("MMAnte") != "0");
    NXHorderedTree1->setVisible(false);
    BProt->setVisible(false);
    const TObjectRecord& r = object.Rec();
    EDimX->SetValue(r.Get(RecMedia::Width));
    EDimY->SetValue(r.Get(RecMedia::Height));
    CBpercentCus->setChecked(r.Get(RecMedia::SizeInPercent) != 0);
    TNXHset* book = Book();
    TNXHoggetto* prototype = book ? book->FindObjectById(r.Get(RecMedia::Media)) : nullptr;
    if (!prototype || prototype->Type() != T(TOggettiHel::custom))
        return;
    // The definitions go into the grid first, through ChoosePrototype; the object's own values are
    // read after them.
    ChoosePrototype(prototype);
    if (object.DataStream()) {
        TMemoryStream values(object.ReadDataBytes());
        try {
            KoPropList1->LoadValues(values);
        } catch (const std::exception&) {
            // Values that cannot be read leave the grid empty of values.
        }
    }
}

void TFmultimedia::ChoosePrototype(TNXHoggetto* prototype)
{
    m_prototype = prototype;
    ClearPropertyPreview();
    // Only prototypes of subtype 2 let the user set a size. For the others the hidden spins keep
    // their values, and StoreCustom still writes them.
    PDimensioni->setVisible(prototype && prototype->Subtype() == 2);
    KoPropList1->SetKind(pgPropCreate);
    KoPropList1->SetKind(pgPropEdit);
    if (!prototype || !prototype->DataStream())
        return;
    TMemoryStream definitions(MediaObject::PrototypeDefinitions(prototype->ReadDataBytes()));
    try {
        KoPropList1->LoadDefinitions(definitions);
    } catch (const std::exception&) {
        // A prototype without readable definitions offers no properties.
    }
}

// Lets the user pick the object a property points to and stores its id as text. Cancel, or OK with
// nothing chosen, keeps the old value; Cancel also leaves the preview alone. Kinds without a
// chooser go straight to ShowProperty, which then only clears the preview.
void TFmultimedia::EditProperty(TProp* prop)
{
    TNXHset* book = Book();
    if (!prop || !book)
        return;
    const int32_t current = CustomIdValue(prop->Value);
    if (prop->Kind == pkPage || prop->Kind == pkInternalFile) {
        std::unique_ptr<QDialog> link = DialogFactories::Create(kCustomLinkDialog, this, m_editor);
        if (!link)
            return;
        link->setProperty("Mode", 4);
        link->setProperty("InitialTarget", QVariant::fromValue(static_cast<void*>(book->FindObjectById(current))));
        if (link->exec() != QDialog::Accepted)
            return;
        if (auto* chosen = static_cast<TNXHoggetto*>(link->property("ResultObject").value<void*>()))
            prop->Value = std::to_string(chosen->GetId());
    } else if (prop->Kind == pkPicture) {
        std::unique_ptr<QDialog> pictures = DialogFactories::Create(kCustomPictureDialog, this, m_editor);
        if (!pictures)
            return;
        pictures->setProperty("Mode", 1);
        pictures->setProperty("PreselectId", current);
        if (pictures->exec() != QDialog::Accepted)
            return;
        if (auto* chosen = static_cast<TNXHoggetto*>(pictures->property("ChosenObject").value<void*>())) {
            // A picture fresh from the chooser may not be in the book yet. It is registered before
            // its id is read, because the property keeps just that id and the book is later
            // searched by it.
            if (!chosen->Registered())
                chosen->Register(); // the book owns it from here
            prop->Value = std::to_string(chosen->GetId());
        }
    }
    ShowProperty(prop);
}

// Clears before any test, so an unticked preview box, a plain kind or a missing target all end
// with an empty preview, and at most one of picture, file button and page view is visible.
void TFmultimedia::ShowProperty(TProp* prop)
{
    ClearPropertyPreview();
    TNXHset* book = Book();
    if (!prop || !book || !CBante->isChecked() || !CustomIdKind(prop->Kind))
        return;
    TNXHoggetto* target = book->FindObjectById(CustomIdValue(prop->Value));
    if (!target)
        return;
    if (prop->Kind == pkPicture && target->Type() == T(TOggettiHel::immagine)) {
        PreviewPicture->SetPicture(target->GetPicture());
        PreviewPicture->setVisible(true);
    } else if (target->Type() == T(TOggettiHel::genLink)) {
        m_previewFile = target;
        BEditaFile->setVisible(true);
    } else if (target->Type() == 0) {
        // The page view is shown; it is not given the target page.
        PreviewPage->setVisible(true);
    }
}

void TFmultimedia::BProtClick()
{
    TNXHset* library = Library();
    if (!library)
        return;
    TKoOpenDialog open(this);
    open.SetFilter(kLibraryFilter);
    open.SetInitialDir(QFileInfo(QString::fromStdString(library->NXHFileName())).absolutePath().toStdString());
    open.OwnerControl = this;
    if (!open.Execute())
        return;
    library->SetNXHFileName(open.FileName());
    WriteOption("DefaultLib", open.FileName());
    NXHorderedTree1->Reload();
    // m_prototype may still point into the library's former contents, so it is replaced by the row
    // selected after the reload, or by none.
    ChoosePrototype(NXHorderedTree1->SelectedPage());
}

void TFmultimedia::StoreCustom(TNXHoggetto& object, TNXHset& book)
{
    TNXHoggetto* prototype = m_prototype;
    // A prototype from the library is copied into the book first, because the object refers to it
    // by an id that must belong to the same book. If the copy stays null, -1 is stored as the
    // prototype.
    if (prototype && prototype->Owner() != &book) {
        TNXHoggetto* copy = nullptr;
        book.ImportLibraryObject(*prototype, copy, true);
        prototype = copy;
    }
    object.SetSubtype(6);
    TObjectRecord& r = object.Rec();
    // The clamp keeps the value within the 16-bit field before the cast: 0 becomes 1 and 12000
    // becomes 10000.
    r.Set(RecMedia::Width, static_cast<int16_t>(std::clamp(EDimX->Value(), 1, 10000)));
    r.Set(RecMedia::Height, static_cast<int16_t>(std::clamp(EDimY->Value(), 1, 10000)));
    r.Set(RecMedia::SizeInPercent, CBpercentCus->isChecked() ? 1 : 0);
    r.Set(RecMedia::Media, prototype ? prototype->GetId() : -1);
    auto values = std::make_unique<TMemoryStream>();
    KoPropList1->SaveValues(*values);
    object.SetMemoryData(std::move(values));
    PreviewPicture->SetPicture(nullptr);
}
