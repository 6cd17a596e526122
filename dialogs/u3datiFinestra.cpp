/*
 * Builds the panel's controls in code and carries one window data record between them and a
 * stream. Loading a stream or setting the defaults replaces m_record and then copies it to the
 * controls; saving goes the other way, reading the controls into m_record and then writing its
 * bytes. Edits therefore reach m_record only when ReadControls runs, directly or through
 * SaveToStream. The window name stays outside this path: it lives in its own field, and neither
 * loading, saving nor the defaults touch it.
 */
#include "dialogs/u3datiFinestra.h"

#include "dialogs/uDialogText.h"
#include "foundation/KoSpin.h"
#include "foundation/u3Utils_text.h"
#include "platform/Streams.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Names pass between the edit field and the caller's byte strings in this code page, so reading
// and writing must both use it.
constexpr int kDatiFinCodePage = 1252;

TKoSpinEdit* DatiFinSpin(QWidget* parent, const char* name)
{
    auto* e = new TKoSpinEdit(parent);
    e->setObjectName(name);
    // No limits: equal bounds let any value through.
    e->SetMinValue(0);
    e->SetMaxValue(0);
    return e;
}

QCheckBox* DatiFinCheck(QWidget* parent, const char* name, const char* caption)
{
    auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
    c->setObjectName(name);
    return c;
}

// The typed number held to the 16 bits of the record.
int16_t DatiFinValue(const TKoSpinEdit* edit)
{
    // The text is parsed here rather than taken from the spin box: an empty field, "12x" or a
    // number too long for 64 bits fails to parse and counts as 0. A number that parses goes
    // through the clamp instead of wrapping.
    bool ok = false;
    const qlonglong v = edit->text().trimmed().toLongLong(&ok);
    return ok ? TWindowData::Clamp16(v) : 0;
}

} // namespace

TDatiFinPanel::TDatiFinPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("DatiFinPanel1");
    auto* panel = new QWidget(this);
    panel->setObjectName("PanelFin");
    auto* grid = new QGridLayout(panel);
    auto label = [&](const char* text, int row, int col) {
        grid->addWidget(new QLabel(QString::fromUtf8(text), panel), row, col);
    };
    label("Nombre:", 0, 0);
    Enome = new QLineEdit(panel);
    Enome->setObjectName("Enome");
    grid->addWidget(Enome, 0, 1, 1, 4);

    Eleft = DatiFinSpin(panel, "Eleft");
    Etop = DatiFinSpin(panel, "Etop");
    Ewidth = DatiFinSpin(panel, "Ewidth");
    Eheight = DatiFinSpin(panel, "Eheight");
    Ex = DatiFinSpin(panel, "Ex");
    Ey = DatiFinSpin(panel, "Ey");
    CBlt = DatiFinCheck(panel, "CBlt", "Incluir");
    CBwh = DatiFinCheck(panel, "CBwh", "Incluir");
    CBxy = DatiFinCheck(panel, "CBxy", "Incluir");
    label("Izquierda:", 1, 0);
    grid->addWidget(Eleft, 1, 1);
    label("Arriba:", 1, 2);
    grid->addWidget(Etop, 1, 3);
    grid->addWidget(CBlt, 1, 4);
    label("Anchura:", 2, 0);
    grid->addWidget(Ewidth, 2, 1);
    label("Altura:", 2, 2);
    grid->addWidget(Eheight, 2, 3);
    grid->addWidget(CBwh, 2, 4);
    label("Pantalla X", 3, 0);
    grid->addWidget(Ex, 3, 1);
    label("Pantalla Y", 3, 2);
    grid->addWidget(Ey, 3, 3);
    grid->addWidget(CBxy, 3, 4);

    auto* show = new QGroupBox(QStringLiteral("Mostrar:"), panel);
    auto* flags = new QGridLayout(show);
    CBresiz = DatiFinCheck(show, "CBresiz", "redimensionable");
    CBscroll = DatiFinCheck(show, "CBscroll", "con barra de scroll");
    CBmenub = DatiFinCheck(show, "CBmenub", "menú");
    CBtoolb = DatiFinCheck(show, "CBtoolb", "barra de botones");
    CBlocat = DatiFinCheck(show, "CBlocat", "barra de dirección");
    CBfulls = DatiFinCheck(show, "CBfulls", "pantalla entera");
    CBdepen = DatiFinCheck(show, "CBdepen", "dependiente");
    CBstatu = DatiFinCheck(show, "CBstatu", "barra de status");
    int i = 0;
    // Two boxes to a row, filled left to right: CBlocat has i = 4 and lands in row 2, column 0.
    // The order of this list is the order on screen only; the record's fields are matched by name
    // elsewhere.
    for (QCheckBox* c : {CBresiz, CBscroll, CBmenub, CBtoolb, CBlocat, CBfulls, CBdepen, CBstatu}) {
        flags->addWidget(c, i / 2, i % 2);
        ++i;
    }
    grid->addWidget(show, 4, 0, 1, 5);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
    // Must come after all controls are made, since ShowRecord writes through their pointers.
    SetDefaults();
}

// Cleans the name on reading, so the field itself can still show what was typed.
std::string TDatiFinPanel::Nome() const { return MakeSafeName(CodePageSs(kDatiFinCodePage, Enome->text())); }

void TDatiFinPanel::SetNome(const std::string& name) { Enome->setText(CodePageQs(kDatiFinCodePage, name)); }

// Goes through Nome, so the property gives the cleaned name and not always the text that was set:
// after writing "a b" it reads "a_b".
QString TDatiFinPanel::NomeText() const { return CodePageQs(kDatiFinCodePage, Nome()); }

void TDatiFinPanel::SetNomeText(const QString& name) { Enome->setText(name); }

void TDatiFinPanel::SetDefaults()
{
    m_record = TWindowData();
    ShowRecord();
}

void TDatiFinPanel::LoadFromStream(TStream* stream)
{
    if (!stream) {
        SetDefaults();
        return;
    }
    // Rewinds first, because an earlier read or write may have left the position elsewhere. The
    // read is limited to the smaller of the stream's size and the record's, so bytes after the
    // record are ignored.
    stream->SetPosition(0);
    m_record = TWindowData::FromBytes(stream->ReadBytes(std::min<int64_t>(stream->Size(), TWindowData::kSize)));
    ShowRecord();
}

// Updates m_record in place and returns a copy, so Record() agrees with the controls after this
// call.
TWindowData TDatiFinPanel::ReadControls()
{
    TWindowData& r = m_record;
    if (CBlt->isChecked()) {
        r.Left = DatiFinValue(Eleft);
        r.Top = DatiFinValue(Etop);
    } else {
        // An unticked box drops the whole pair, but only its first field takes the mark; Top keeps
        // the value the record already had. The size and screen pairs below work the same way with
        // Width and ScreenX.
        r.Left = TWindowData::kNotSet;
    }
    if (CBwh->isChecked()) {
        r.Width = DatiFinValue(Ewidth);
        r.Height = DatiFinValue(Eheight);
    } else {
        r.Width = TWindowData::kNotSet;
    }
    if (CBxy->isChecked()) {
        r.ScreenX = DatiFinValue(Ex);
        r.ScreenY = DatiFinValue(Ey);
    } else {
        r.ScreenX = TWindowData::kNotSet;
    }
    r.Resizable = CBresiz->isChecked();
    r.ScrollBars = CBscroll->isChecked();
    r.MenuBar = CBmenub->isChecked();
    r.Toolbar = CBtoolb->isChecked();
    r.AddressBar = CBlocat->isChecked();
    r.FullScreen = CBfulls->isChecked();
    r.Dependent = CBdepen->isChecked();
    r.StatusBar = CBstatu->isChecked();
    return r;
}

int64_t TDatiFinPanel::SaveToStream(std::unique_ptr<TMemoryStream>& stream)
{
    if (!stream)
        stream = std::make_unique<TMemoryStream>();
    // Emptied so that a reused stream holds just this record and the size returned is the record's
    // own.
    stream->Clear();
    stream->WriteBytes(ReadControls().ToBytes());
    return stream->Size();
}

void TDatiFinPanel::ShowRecord()
{
    const TWindowData& r = m_record;
    // The box shows whether the pair is set. When it isn't, the number fields keep their former
    // text, so kNotSet never appears as a coordinate; ReadControls ignores that text while the box
    // is unticked.
    CBlt->setChecked(r.PositionSet());
    if (r.PositionSet()) {
        Eleft->setText(QString::number(r.Left));
        Etop->setText(QString::number(r.Top));
    }
    CBwh->setChecked(r.SizeSet());
    if (r.SizeSet()) {
        Ewidth->setText(QString::number(r.Width));
        Eheight->setText(QString::number(r.Height));
    }
    CBxy->setChecked(r.ScreenSet());
    if (r.ScreenSet()) {
        Ex->setText(QString::number(r.ScreenX));
        Ey->setText(QString::number(r.ScreenY));
    }
    CBresiz->setChecked(r.Resizable);
    CBscroll->setChecked(r.ScrollBars);
    CBmenub->setChecked(r.MenuBar);
    CBtoolb->setChecked(r.Toolbar);
    CBlocat->setChecked(r.AddressBar);
    CBfulls->setChecked(r.FullScreen);
    CBdepen->setChecked(r.Dependent);
    CBstatu->setChecked(r.StatusBar);
}
