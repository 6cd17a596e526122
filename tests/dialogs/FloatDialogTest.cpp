// The independent frame dialog on a small book: the record a new frame
// gets, byte by byte; an existing frame loaded and stored again with its
// code stream untouched; the percent limit; the page that may not be shown;
// and Cancel leaving everything as it was.
#include "DialogFixture.h"

#include "book/uNXHrecord.h"
#include "dialogs/u3floatF.h"
#include "dialogs/uCodePanelFiles.h"
#include "dialogs/uColorChoice.h"
#include "dialogs/uWrapperPanel.h"
#include "foundation/KoSpin.h"
#include "foundation/uDialogFactories.h"
#include "platform/Colors.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QVariant>

#include <array>
#include <cstring>

namespace floatDialogTest {

using namespace dialogfixture;

namespace {

// The bytes of a record, read without the record's own field helpers.
struct RawRecord {
    // Copies the 192 bytes at construction, so a RawRecord is a snapshot: a later change to the
    // object does not show in it. The tests take one before the dialog opens and compare it with
    // another taken afterwards.
    explicit RawRecord(const TNXHoggetto& o) { std::memcpy(bytes.data(), o.Rec().Data(), bytes.size()); }
    int Byte(int at) const { return bytes[static_cast<size_t>(at)]; }
    // Low byte first: a stored width of 320 is the bytes 64 and 1, read as 64 + 1 * 256. The cast
    // brings values from 0x8000 up back as negative numbers.
    int16_t Int16(int at) const { return static_cast<int16_t>(Byte(at) | (Byte(at + 1) << 8)); }
    int32_t Int32(int at) const
    {
        // Each byte is widened to unsigned before the shift, because shifting an int byte of 128
        // or more by 24 would run into the sign bit. Four bytes of 0xFF read as -1, the value of a
        // missing index.
        return static_cast<int32_t>(static_cast<uint32_t>(Byte(at)) | (static_cast<uint32_t>(Byte(at + 1)) << 8) |
                                    (static_cast<uint32_t>(Byte(at + 2)) << 16) |
                                    (static_cast<uint32_t>(Byte(at + 3)) << 24));
    }
    std::string Name() const
    {
        // The length is the byte at 17 and the text starts at 18, with no terminating zero needed.
        // The longest name the tests expect, 79 bytes, fills 18 to 96, which is why the
        // comparisons of the other fields start at 97.
        return std::string(reinterpret_cast<const char*>(bytes.data()) + 18, static_cast<size_t>(Byte(17)));
    }
    std::array<uint8_t, 192> bytes{};
};

// The link dialog as a page picker that answers at once.
// It notes the page it was opened on and the mode.
class FloatPicker : public QDialog {
public:
    // The picker owns none of the three pointers. exec() writes through offered and mode, so both
    // must outlive the dialog; here they point at fields of the fixture.
    FloatPicker(TNXHoggetto* answer, void** offered, int* mode) : m_answer(answer), m_offered(offered), m_mode(mode) {}
    // No event loop is started, so a click that opens the picker returns with the answer already
    // given. The properties are read here and not in the constructor, because the caller can set
    // them only once the factory has made the dialog.
    int exec() override
    {
        *m_offered = property("InitialTarget").value<void*>();
        *m_mode = property("Mode").toInt();
        setProperty("ResultObject", QVariant::fromValue(static_cast<void*>(m_answer)));
        // A null answer plays the user who cancels, any other object the page that was picked.
        return m_answer ? Accepted : Rejected;
    }

private:
    TNXHoggetto* m_answer;
    void** m_offered;
    int* m_mode;
};

class FloatDialog : public LinkDialogFixture {
protected:
    // The colour chooser and the dialog factory are registered outside the fixture and would last
    // into the next test. The factory also captures this fixture, so it has to go before the
    // fixture is destroyed.
    void TearDown() override
    {
        SetColorChooser({});
        DialogFactories::Unregister("TFCollega");
        LinkDialogFixture::TearDown();
    }
    // Opens the dialog as a caller would: object and excluded page go in as properties before
    // show(). A null object asks for a new frame, and an existing one stays owned by the test.
    std::unique_ptr<TFFloat> Dialog(TNXHoggetto* object, int excluded = 0)
    {
        auto d = std::make_unique<TFFloat>(nullptr, &editor);
        d->setProperty("Object", QVariant::fromValue(static_cast<void*>(object)));
        d->setProperty("ExcludedPage", excluded);
        d->show();
        return d;
    }
    // Must run before the button that opens the picker is clicked. A test may call it again to
    // change the answer; the page is captured by value, while the fields for the page offered and
    // the mode are reached through the fixture.
    void PickerAnswers(TNXHoggetto* page)
    {
        DialogFactories::Register("TFCollega", [this, page](QWidget*, QObject*) -> std::unique_ptr<QDialog> {
            return std::make_unique<FloatPicker>(page, &offered, &pickerMode);
        });
    }
    // A frame as stored by the program: 320 x 240 pixels on `mapa`, held
    // by `capa`, with parameters in its code stream.
    std::unique_ptr<TNXHoggetto> StoredFrame()
    {
        // Type and owner are set before InitAsNew and the fields after it, so the initialisation
        // cannot wipe the values the tests look for. The values differ from the defaults of a new
        // frame, so a dialog that failed to load them would be noticed.
        auto o = std::make_unique<TNXHoggetto>();
        o->SetOwner(&book);
        o->SetType(TOggettiHel::inputStat);
        o->Delete();
        o->InitAsNew();
        o->SetSubtype(RecFormField::FloatingFrame);
        TObjectRecord& r = o->Rec();
        r.Set(RecFormField::Name, std::string("lateral"));
        r.Set(RecFloatingFrame::ScrollBars, static_cast<uint8_t>(1));
        r.Set(RecFloatingFrame::MarginHeight, static_cast<uint8_t>(5));
        r.Set(RecFloatingFrame::MarginWidth, static_cast<uint8_t>(7));
        r.Set(RecFloatingFrame::BorderColor, 0x00204080);
        r.Set(RecFloatingFrame::HolderPage, capa->Index());
        r.Set(RecFloatingFrame::Page, mapa->Index());
        r.Set(RecFloatingFrame::NestedFrames, static_cast<uint8_t>(1));
        // Clears 117 to 176 (117 + 60 - 1) and stops just before the links byte at 177, which is
        // set to 1 next so that a test can see the dialog turn it to 0.
        r.FillRange(117, 60, 0);
        r.Set(RecFloatingFrame::LinksInside, static_cast<uint8_t>(1));
        r.Set(RecFloatingFrame::SizeInPercent, static_cast<uint8_t>(0));
        r.Set(RecFloatingFrame::Height, static_cast<int16_t>(240));
        r.Set(RecFloatingFrame::Width, static_cast<int16_t>(320));
        o->SetAttrStream(std::make_unique<TMemoryStream>(code));
        return o;
    }

    // Serves both as the stream content of the stored frame and as the expected value after the
    // dialog, so the comparison is byte for byte.
    const std::string code = CodePanel::StreamBytes("style=\"border: 0\" data-x='$(uno);dos'");
    platform::MessageBoxAnswerer boxes;
    // Null and -1 mean that no picker has run yet; FloatPicker::exec() overwrites both.
    void* offered = nullptr;
    int pickerMode = -1;
};

} // namespace

// Fills in every control, accepts, and reads the result at fixed offsets. A field moved to another
// place in the record would pass a check through the field helpers but fails here.
TEST_F(FloatDialog, ANewFrameGetsItsRecordAsStoredFiles)
{
    SetColorChooser([](QWidget*, uint32_t& color) {
        color = 0x00336699;
        return true;
    });
    auto d = Dialog(nullptr);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Inserte propiedades de Marco Independiente"));
    EXPECT_FALSE(d->PageControl1->isTabVisible(d->PageControl1->indexOf(d->TShtml)));
    EXPECT_EQ(d->PageControl1->currentWidget(), d->TSfloat);
    // Defaults of a new frame; with the cover as excluded page it previews page 1.
    EXPECT_TRUE(d->CBpercent->isChecked());
    EXPECT_FALSE(d->CBuseframeset->isChecked());
    EXPECT_EQ(d->EditX->Value(), 70);
    EXPECT_EQ(d->EditY->Value(), 70);
    EXPECT_EQ(d->EditMH->Value(), 2);
    EXPECT_EQ(d->EditMW->Value(), 2);
    EXPECT_EQ(d->BorderColor(), clBtnFace);
    EXPECT_EQ(d->InsiemeCornici1->MainPageNumber(), 1);

    // An 85-byte name is cut to 79 bytes.
    const std::string longName = "marco_" + std::string(79, 'n');
    // "marco_" and 79 letters make 85 bytes; the first 79 stay, that is the prefix and 73 letters.
    d->Ename->setText(QString::fromLatin1(longName.c_str()));
    d->CBscroll->setChecked(true);
    // Percent goes off so that 320 and 200, both above 100, can stand as pixel sizes.
    d->CBpercent->setChecked(false);
    d->EditX->SetValue(320);
    d->EditY->SetValue(200);
    d->EditMH->SetValue(0);
    d->EditMW->SetValue(9);
    QTest::mousePress(d->BBorderCol, Qt::LeftButton);
    EXPECT_EQ(d->BorderColor(), 0x00336699u);
    d->CBuseframeset->click();
    EXPECT_TRUE(d->InsiemeCornici1->ShowNested());
    PickerAnswers(mapa);
    d->BscegliPag->click();
    EXPECT_EQ(d->InsiemeCornici1->MainPageNumber(), mapa->Index());
    d->BOk->click();
    ASSERT_EQ(d->result(), QDialog::Accepted);
    // The new object is not registered in the book, so the test takes it over and frees it.
    std::unique_ptr<TNXHoggetto> made(static_cast<TNXHoggetto*>(d->property("Object").value<void*>()));
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->Registered());
    EXPECT_EQ(made->Type(), 20);
    EXPECT_TRUE(boxes.shown().empty());

    const RawRecord r(*made);
    EXPECT_EQ(r.Byte(4), 18);
    EXPECT_EQ(r.Byte(17), 79);
    EXPECT_EQ(r.Name(), longName.substr(0, 79));
    EXPECT_EQ(r.Byte(97), 1);
    EXPECT_EQ(r.Byte(98), 0);
    EXPECT_EQ(r.Byte(99), 9);
    EXPECT_EQ(r.Int32(100), 0x00336699);
    EXPECT_EQ(r.Int32(104), 0);
    EXPECT_EQ(r.Int32(108), mapa->Index());
    EXPECT_EQ(r.Byte(116), 1);
    for (int at = 117; at <= 177; ++at)
        EXPECT_EQ(r.Byte(at), 0) << "offset " << at;
    EXPECT_EQ(r.Byte(178), 0);
    // Height comes before width in the record: 180 holds the value of EditY and 182 that of EditX.
    EXPECT_EQ(r.Int16(180), 200);
    EXPECT_EQ(r.Int16(182), 320);
    EXPECT_EQ(made->AttrStream(), nullptr) << "no parameters typed: no code stream";
}

TEST_F(FloatDialog, AnExistingFrameIsShownAndStoredWithItsCodeStreamUntouched)
{
    auto frame = StoredFrame();
    const RawRecord before(*frame);
    {
        auto d = Dialog(frame.get());
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Propiedades de Marco Independiente"));
        EXPECT_EQ(d->Ename->text(), QStringLiteral("lateral"));
        EXPECT_TRUE(d->CBscroll->isChecked());
        EXPECT_EQ(d->EditMH->Value(), 5);
        EXPECT_EQ(d->EditMW->Value(), 7);
        EXPECT_EQ(d->BorderColor(), 0x00204080u);
        EXPECT_TRUE(d->CBuseframeset->isChecked());
        EXPECT_TRUE(d->InsiemeCornici1->ShowNested());
        EXPECT_FALSE(d->CBpercent->isChecked());
        EXPECT_EQ(d->EditX->Value(), 320);
        EXPECT_EQ(d->EditY->Value(), 240);
        EXPECT_EQ(d->InsiemeCornici1->MainPageNumber(), mapa->Index());
        EXPECT_EQ(d->ExcludedPage, capa->Index());
        // The picker chooses a page to show, starting on the frame's page.
        PickerAnswers(nullptr);
        d->BscegliPag->click();
        EXPECT_EQ(offered, static_cast<void*>(mapa));
        EXPECT_EQ(pickerMode, 5);
        EXPECT_EQ(d->InsiemeCornici1->MainPageNumber(), mapa->Index()) << "a cancelled choice changes nothing";
        d->Ename->setText(QStringLiteral("central"));
        d->BOk->click();
        EXPECT_EQ(d->result(), QDialog::Accepted);
        // The same pointer comes back: an existing frame is edited in place and stays with the
        // test.
        EXPECT_EQ(d->property("Object").value<void*>(), frame.get());
    }
    const RawRecord after(*frame);
    EXPECT_EQ(after.Name(), "central");
    // Starts behind the name field, which was changed on purpose. 177 is left out because
    // StoredFrame put 1 there and the dialog writes 0.
    for (int at = 97; at < 192; ++at)
        if (at != 177) {
            EXPECT_EQ(after.Byte(at), before.Byte(at)) << "offset " << at;
        }
    EXPECT_EQ(after.Byte(177), 0) << "the dialog stores links as jumping out of the frame";
    ASSERT_NE(frame->AttrStream(), nullptr);
    EXPECT_EQ(frame->AttrStream()->Bytes(), code);
}

TEST_F(FloatDialog, PercentLimitsTheSizesTo100WhenItIsOn)
{
    struct Case {
        bool percentBefore;
        // A pointer to member, since the table is built before any dialog exists and each case
        // opens its own.
        QCheckBox* TFFloat::*clicked;
        int x, y, expectedX, expectedY;
    };
    const Case cases[] = {
        {false, &TFFloat::CBpercent, 150, 120, 100, 100}, // turned on: both limited
        {true, &TFFloat::CBpercent, 150, 120, 150, 120},  // turned off: kept
        {true, &TFFloat::CBscroll, 150, 80, 100, 80},     // the scrolling box checks too
        {false, &TFFloat::CBscroll, 150, 120, 150, 120},  // pixels: kept
    };
    for (const Case& c : cases) {
        auto d = Dialog(nullptr);
        // The starting state is set before the sizes, so only the click below can limit them. In
        // the third case 150 and 80 become 100 and 80: a size already within the limit is left
        // alone.
        d->CBpercent->setChecked(c.percentBefore);
        d->EditX->SetValue(c.x);
        d->EditY->SetValue(c.y);
        QCheckBox* box = (*d).*c.clicked;
        box->click();
        const std::string which = box->objectName().toStdString() + (c.percentBefore ? " in percent" : "");
        EXPECT_EQ(d->EditX->Value(), c.expectedX) << which;
        EXPECT_EQ(d->EditY->Value(), c.expectedY) << which;
        d->BAnnulla->click();
    }
}

TEST_F(FloatDialog, TheExcludedPageIsRefusedBeforeAnythingIsMadeOrStored)
{
    // A new frame held by the cover previews page 1; choosing the cover is refused.
    {
        auto d = Dialog(nullptr, 0);
        EXPECT_EQ(d->InsiemeCornici1->MainPageNumber(), 1);
        PickerAnswers(capa);
        d->BscegliPag->click();
        // The box is raised inside the click on OK, so its answer has to be queued first.
        boxes.answerNext(platform::msgresult::Ok);
        d->BOk->click();
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, "No se puede insertar la página en sí misma.");
        EXPECT_TRUE(d->isVisible()) << "the dialog stays open";
        EXPECT_EQ(d->property("Object").value<void*>(), nullptr) << "no object made";
        // Another page is taken.
        PickerAnswers(indice);
        d->BscegliPag->click();
        d->BOk->click();
        EXPECT_EQ(d->result(), QDialog::Accepted);
        std::unique_ptr<TNXHoggetto> made(static_cast<TNXHoggetto*>(d->property("Object").value<void*>()));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->Rec().Get(RecFloatingFrame::Page), indice->Index());
    }
    // A new frame held by another page previews the cover.
    {
        auto d = Dialog(nullptr, mapa->Index());
        EXPECT_EQ(d->InsiemeCornici1->MainPageNumber(), 0);
        d->BAnnulla->click();
    }
    // An existing frame asked to show its holder keeps record and code.
    boxes.clearShown();
    auto frame = StoredFrame();
    const RawRecord before(*frame);
    {
        auto d = Dialog(frame.get());
        // The name is changed before the refused OK, so a dialog that stored some fields before
        // checking the page would show up in the byte comparison.
        d->Ename->setText(QStringLiteral("otro"));
        PickerAnswers(capa);
        d->BscegliPag->click();
        boxes.answerNext(platform::msgresult::Ok);
        d->BOk->click();
        EXPECT_EQ(boxes.shown().size(), 1u);
        d->BAnnulla->click();
        EXPECT_EQ(d->result(), QDialog::Rejected);
    }
    EXPECT_EQ(RawRecord(*frame).bytes, before.bytes);
    EXPECT_EQ(frame->AttrStream()->Bytes(), code);
}

TEST_F(FloatDialog, CancelLeavesTheFrameAsItWas)
{
    auto frame = StoredFrame();
    const RawRecord before(*frame);
    SetColorChooser([](QWidget*, uint32_t& color) {
        color = 0x000000FF;
        return true;
    });
    auto d = Dialog(frame.get());
    d->Ename->setText(QStringLiteral("cambiado"));
    d->CBscroll->click();
    // This also limits 320 and 240 to 100 in the controls; neither the limit nor the other edits
    // may reach the record before OK.
    d->CBpercent->click();
    d->CBuseframeset->click();
    d->EditMH->SetValue(50);
    d->EditX->SetValue(10);
    QTest::mousePress(d->BBorderCol, Qt::LeftButton);
    PickerAnswers(indice);
    d->BscegliPag->click();
    d->BAnnulla->click();
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_EQ(RawRecord(*frame).bytes, before.bytes);
    EXPECT_EQ(frame->AttrStream()->Bytes(), code);
    EXPECT_TRUE(boxes.shown().empty());
}

} // namespace floatDialogTest
