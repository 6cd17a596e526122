// The multimedia object dialog: the media file through the link dialog, the
// kind by extension, loops, the refused GIF and Flash files, the private
// temporary copy, and an audio object inserted, saved, reopened and its
// properties shown again unchanged.
#include "DialogFixture.h"
#include "ScriptedMediaDevice.h"

#include "book/uNXHrecord.h"
#include "convert/u3ScegliApriHtml.h"
#include "dialogs/u3multimedia.h"
#include "dialogs/uTableCellTargets.h"
#include "foundation/KoSpin.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uMediaDevice.h"
#include "pageview/uNXHvisu_media.h"
#include "platform/MessageBox.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

#include <string>
#include <vector>

namespace multimediaDialogTest {

using namespace dialogfixture;

// The extension decides, in capitals or not, and a name without one counts as video that is
// accepted. RefusedKind gives 0 for an accepted file, 3 for a GIF and 4 for Flash, the same
// numbers the dialog later ends with.
TEST(MediaObjectRules, KindLoopsAndRefusedFiles)
{
    struct Kind {
        const char* name;
        bool audio;
        int refused;
    };
    for (const Kind& k : {Kind{"canto.mp3", true, 0}, Kind{"CANTO.WAV", true, 0}, Kind{"a.mid", true, 0},
                          Kind{"a.wma", true, 0}, Kind{"a.au", true, 0}, Kind{"a.mpa", true, 0},
                          Kind{"pelicula.avi", false, 0}, Kind{"x.mpg", false, 0}, Kind{"ANIMADO.GIF", false, 3},
                          Kind{"b.gif", false, 3}, Kind{"peli.SWF", false, 4}, Kind{"sin", false, 0}}) {
        EXPECT_EQ(MediaObject::IsAudioName(k.name), k.audio) << k.name;
        EXPECT_EQ(MediaObject::RefusedKind(k.name), k.refused) << k.name;
    }
    struct Loops {
        bool endless;
        int count;
        int stored;
    };
    // Endless wins over the count, so 5 is stored as -1. Otherwise the count is held between 0 and
    // 32767, the largest signed 16-bit value: -5 becomes 0, 3 stays and 99999 becomes 32767.
    for (const Loops& l : {Loops{true, 5, -1}, Loops{false, -5, 0}, Loops{false, 3, 3}, Loops{false, 99999, 32767}})
        EXPECT_EQ(MediaObject::StoredLoops(l.endless, l.count), l.stored) << l.count;
}

class MultimediaDialogTest : public LinkDialogFixture {
protected:
    void SetUp() override
    {
        LinkDialogFixture::SetUp();
        // The devices made here write to the fixture's log, which is how a test learns what file
        // the dialog opened. No real player is needed.
        SetMediaDeviceMaker([this] { return std::make_unique<ScriptedDevice>(media); });
        folder = Folder("multimedia");
    }
    void TearDown() override
    {
        // The maker holds a pointer to this fixture, so it must be taken away before the fixture
        // is destroyed.
        SetMediaDeviceMaker(nullptr);
        DialogFactories::Unregister("TFCollega");
        LinkDialogFixture::TearDown();
    }

    // The file is written to disk first because the book takes it by path. Its bytes need not be
    // real media, since the scripted device stands in for the player. The book keeps the returned
    // object.
    TNXHoggetto* Embedded(const std::string& name, const QByteArray& bytes)
    {
        const std::string path = folder + name;
        tometest::writeFile(QString::fromStdString(path), bytes);
        return book.AddEmbeddedFile(path);
    }

    // The link dialog answers the file, or is cancelled (null).
    void Answer(TNXHoggetto* file, int* shown = nullptr)
    {
        // A test may call this more than once, as the one on refused files does, so a later
        // registration has to take the place of the earlier one.
        DialogFactories::Register("TFCollega", [file, shown](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
            auto d = std::make_unique<QDialog>(parent);
            QDialog* raw = d.get();
            // The answer is given from the event loop, after the caller has had time to set Mode.
            // A null file ends the dialog with 2, as its Cancel would.
            QTimer::singleShot(0, raw, [raw, file, shown] {
                if (shown)
                    ++*shown;
                EXPECT_EQ(raw->property("Mode").toInt(), 12);
                raw->setProperty("ResultObject", QVariant::fromValue(static_cast<void*>(file)));
                raw->done(file ? 1 : 2);
            });
            return d;
        });
    }

    // EditObject is both input and output: null before the dialog opens means a new object, and
    // after OK it holds the one that was made. It stays null when nothing was made.
    static TNXHoggetto* Made(TFmultimedia& d) { return static_cast<TNXHoggetto*>(d.property("EditObject").value<void*>()); }

    DeviceLog media;
    std::string folder;
};

TEST_F(MultimediaDialogTest, AnEmbeddedMp3IsInsertedAndItsPropertiesReopenUnchanged)
{
    TNXHoggetto* song = Embedded("canto.mp3", QByteArray("ID3 not really a song"));
    ASSERT_NE(song, nullptr);
    Answer(song);
    TFmultimedia d(nullptr, &editor);
    d.setProperty("ActivePage", QStringLiteral("TSmulti"));
    d.setProperty("EditObject", QVariant::fromValue(static_cast<void*>(nullptr)));
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Inserte objeto multimedia"));
    // A new object starts as endless, which is why its loops are stored as -1 below without the
    // test touching the box.
    EXPECT_TRUE(d.CInfiniti->isChecked());
    d.Bname->click();
    EXPECT_EQ(d.MediaFile(), song);
    EXPECT_EQ(d.RGtipo->ItemIndex(), 0) << ".mp3 is audio";
    EXPECT_FALSE(d.PanelSiz->isVisible());
    ASSERT_EQ(media.opened.size(), 1u);
    EXPECT_EQ(QFileInfo(QString::fromStdString(media.opened[0])).fileName(), QStringLiteral("_tmp_canto.mp3"));
    // absolutePath gives no closing slash while the temporary folder's name has one, so it is
    // added before comparing.
    EXPECT_EQ(QFileInfo(QString::fromStdString(media.opened[0])).absolutePath() + "/",
              QString::fromStdString(book.GetTempFolder()));
    // The path is taken before OK, because the dialog removes the copy as it closes.
    const std::string copy = d.TemporaryCopy();
    d.RTipoAz->SetItemIndex(1);
    d.BOk->click();
    ASSERT_EQ(d.result(), 1);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(copy))) << "the copy goes with the dialog";
    // From here on this name hides the fixture's device log, so checks on the opened files have to
    // come before it.
    TNXHoggetto* media = Made(d);
    ASSERT_NE(media, nullptr);
    // The object does not belong to the book's list until InsertObject places it in the text, so
    // without that step there would be nothing to find after saving.
    EXPECT_FALSE(media->Registered());
    EXPECT_EQ(media->Subtype(), 1);
    EXPECT_EQ(media->Rec().Get(RecMedia::Loops), -1);
    EXPECT_EQ(media->Rec().Get(RecMedia::Action), 1);
    EXPECT_EQ(media->Rec().Get(RecMedia::Media), song->GetId());

    TNXHbox* box = editor.GetMainTextBox();
    ASSERT_NE(box, nullptr);
    editor.SetSaveOnExit(true);
    editor.SelectControl(box);
    box->SetSelection({0, 1}, {0, 1});
    ASSERT_TRUE(box->GetTextAttributes()->InsertObject(media, false));
    editor.SetMainPageNumber(-1);
    ASSERT_TRUE(SaveBook(book, folder + "medios.nxh", 2, false));

    TNXHset again;
    ASSERT_TRUE(again.SetNXHFileName(folder + "medios.nxh"));
    TNXHoggetto* stored = nullptr;
    // Slots of freed objects are passed over, and the last live object is taken. One was inserted,
    // so it is that one.
    for (int i = 0; i < again.ObjectCount(T(TOggettiHel::multiMedia)); ++i)
        if (TNXHoggetto* o = again.FindObject(T(TOggettiHel::multiMedia), i); o && !o->IsFree())
            stored = o;
    ASSERT_NE(stored, nullptr);
    // The bytes are copied before the dialog opens, so the comparison after OK catches a change in
    // any field within them, not just in those the dialog shows.
    const std::string before = stored->Rec().BytesAt(0, 46);
    TInsiemeCornici view;
    view.SetLinkedNXHset(&again);
    TFmultimedia props(nullptr, &view);
    props.setProperty("Object", QVariant::fromValue(static_cast<void*>(stored)));
    props.show();
    EXPECT_EQ(props.windowTitle(), QStringLiteral("Propiedades de objeto multimedia"));
    EXPECT_EQ(props.RGtipo->ItemIndex(), 0);
    EXPECT_EQ(props.RTipoAz->ItemIndex(), 1);
    EXPECT_TRUE(props.CInfiniti->isChecked());
    ASSERT_NE(props.MediaFile(), nullptr);
    EXPECT_EQ(props.MediaFile()->GetFileName(), "canto.mp3");
    EXPECT_EQ(props.Bname->text().toStdString(), "canto.mp3");
    props.BOk->click();
    EXPECT_EQ(stored->Rec().BytesAt(0, 46), before) << "OK without a change keeps the record";
}

TEST_F(MultimediaDialogTest, VideoLoopsAndTheSizePanel)
{
    TNXHoggetto* film = Embedded("pelicula.avi", QByteArray("RIFF"));
    Answer(film);
    TFmultimedia d(nullptr, &editor);
    d.show();
    d.Bname->click();
    EXPECT_EQ(d.RGtipo->ItemIndex(), 1);
    EXPECT_TRUE(d.PanelSiz->isVisible());
    // The box has to be cleared first: while endless is on, the count is ignored and -1 would be
    // stored.
    d.CInfiniti->setChecked(false);
    d.Eloop->setText("-5");
    d.EditX->setText("320");
    d.EditY->setText("240");
    d.BOk->click();
    // This object is not inserted in a text, so the test owns it and has to free it.
    std::unique_ptr<TNXHoggetto> media(Made(d));
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(media->Subtype(), 3);
    // The typed -5 is raised to 0, by the same rule StoredLoops was tested for above.
    EXPECT_EQ(media->Rec().Get(RecMedia::Loops), 0);
    EXPECT_EQ(media->Rec().Get(RecMedia::Width), 320);
    EXPECT_EQ(media->Rec().Get(RecMedia::Height), 240);
    EXPECT_EQ(media->Rec().Get(RecMedia::Poster), -1);
}

TEST_F(MultimediaDialogTest, AGifOrFlashFileIsHandedToItsOwnCommand)
{
    platform::MessageBoxAnswerer boxes;
    struct Case {
        const char* name;
        int result;
    };
    for (const Case& c : {Case{"ANIMADO.GIF", 3}, Case{"peli.swf", 4}}) {
        Answer(Embedded(c.name, QByteArray("x")));
        // The message box comes up during the click on the file button, so its answer must be
        // queued beforehand.
        boxes.answerNext(platform::msgresult::Ok);
        TFmultimedia d(nullptr, &editor);
        d.show();
        d.Bname->click();
        // Picking the file is enough to end the dialog, without OK. The result, 3 or 4, tells the
        // caller which command should take the file.
        EXPECT_EQ(d.result(), c.result) << c.name;
        EXPECT_EQ(Made(d), nullptr);
    }
    ASSERT_EQ(boxes.shown().size(), 2u);
    // The text is UTF-8: the bytes C3 A1 are the accented a.
    EXPECT_EQ(boxes.shown()[0].text, "Utilice Inserte >Im\xC3\xA1gen para inserta los GIF animados");
}

TEST_F(MultimediaDialogTest, OkWithoutAFileAsksForOneAndCancelKeepsTheDialog)
{
    int asked = 0;
    Answer(nullptr, &asked);
    TFmultimedia d(nullptr, &editor);
    d.show();
    // With no file chosen, OK opens the link dialog by itself. That one is cancelled here, so the
    // multimedia dialog stays open with nothing made, and its own Cancel ends it with 2.
    d.BOk->click();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(Made(d), nullptr);
    d.BAnnulla->click();
    EXPECT_EQ(d.result(), 2);
}

TEST_F(MultimediaDialogTest, TheAttributeTextOfAnEditedObjectGoesOnlyOnOk)
{
    TNXHoggetto* song = Embedded("canto.mp3", QByteArray("ID3"));
    TNXHoggetto* media = book.NewObject(TOggettiHel::multiMedia);
    media->SetSubtype(1);
    media->Rec().Set(RecMedia::Media, song->GetId());
    // A new object gets -1 in this field, so 77 would show at once if OK reset it.
    media->Rec().Set(RecMedia::Poster, 77);
    media->SetAttrStream(std::make_unique<TMemoryStream>(std::string(4, '\0') + "controls"));
    {
        // The cancelled pass comes first, on the same object: had it already dropped the attribute
        // text, the OK pass below would prove nothing.
        TFmultimedia d(nullptr, &editor);
        d.setProperty("EditObject", QVariant::fromValue(static_cast<void*>(media)));
        d.show();
        d.BAnnulla->click();
        ASSERT_NE(media->AttrStream(), nullptr) << "Cancel keeps the object as it was";
    }
    TFmultimedia d(nullptr, &editor);
    d.setProperty("EditObject", QVariant::fromValue(static_cast<void*>(media)));
    d.show();
    d.BOk->click();
    EXPECT_EQ(media->AttrStream(), nullptr);
    EXPECT_EQ(media->Rec().Get(RecMedia::Poster), 77) << "the alternative picture is carried";
}

TEST_F(MultimediaDialogTest, TheTemporaryCopyIsANewFileUnderTheBaseName)
{
    TNXHoggetto* song = Embedded("canto.mp3", QByteArray("nuevo"));
    // A file already there under the copy's name is never written.
    const QString there = QString::fromStdString(book.GetTempFolder()) + "_tmp_canto.mp3";
    // The file must be in place before the pick, so that the copy's usual name is taken and the
    // dialog has to find another.
    tometest::writeFile(there, "ajeno");
    Answer(song);
    TFmultimedia d(nullptr, &editor);
    d.show();
    d.Bname->click();
    ASSERT_FALSE(d.TemporaryCopy().empty());
    EXPECT_NE(QString::fromStdString(d.TemporaryCopy()), there);
    EXPECT_EQ(tometest::readFile(there), QByteArray("ajeno"));
    EXPECT_EQ(tometest::readFile(QString::fromStdString(d.TemporaryCopy())), QByteArray("nuevo"));
    EXPECT_EQ(QFileInfo(QString::fromStdString(d.TemporaryCopy())).absolutePath() + "/",
              QString::fromStdString(book.GetTempFolder()));

    // A stored name with folders in it gives its base name only.
    song->SetFileName("../../fuera/canto2.mp3");
    d.Bname->click();
    EXPECT_EQ(QFileInfo(QString::fromStdString(d.TemporaryCopy())).fileName(), QStringLiteral("_tmp_canto2.mp3"));
    EXPECT_EQ(QFileInfo(QString::fromStdString(d.TemporaryCopy())).absolutePath() + "/",
              QString::fromStdString(book.GetTempFolder()));
    d.BAnnulla->click();
}

TEST_F(MultimediaDialogTest, CancelAfterPickingAnotherFileLeavesNothingInTheBook)
{
    TNXHoggetto* song = Embedded("canto.mp3", QByteArray("ID3"));
    TNXHoggetto* media = book.NewObject(TOggettiHel::multiMedia);
    media->SetSubtype(1);
    media->Rec().Set(RecMedia::Media, song->GetId());
    const std::string other = folder + "otro.mp3";
    tometest::writeFile(QString::fromStdString(other), QByteArray(16384, 'x'));
    // The link dialog's file tab adds the picked file to the book.
    DialogFactories::Register("TFCollega", [this, other](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
        auto d = std::make_unique<QDialog>(parent);
        QDialog* raw = d.get();
        // The file is added when the dialog answers and not beforehand, so each pick makes a new
        // object in the book. The Answer helper could not show this, as it hands out one that
        // already exists.
        QTimer::singleShot(0, raw, [this, raw, other] {
            TNXHoggetto* file = book.AddEmbeddedFile(other);
            raw->setProperty("ResultObject", QVariant::fromValue(static_cast<void*>(file)));
            raw->done(file ? 1 : 2);
        });
        return d;
    });
    // The count is taken with the song already in the book and before any pick, so whatever Cancel
    // fails to undo shows as a difference.
    const int files = book.LiveObjectCount(T(TOggettiHel::genLink));
    const QDir temp(QString::fromStdString(book.GetTempFolder()));
    const QStringList tempFiles = temp.entryList(QDir::Files);
    // The second pass would also catch leftovers of the first, in the book or in its folder.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        TFmultimedia d(nullptr, &editor);
        d.setProperty("EditObject", QVariant::fromValue(static_cast<void*>(media)));
        d.show();
        d.Bname->click();
        ASSERT_NE(d.MediaFile(), nullptr);
        EXPECT_NE(d.MediaFile(), song) << "the other file is chosen";
        d.BAnnulla->click();
        EXPECT_EQ(book.LiveObjectCount(T(TOggettiHel::genLink)), files);
        EXPECT_EQ(temp.entryList(QDir::Files), tempFiles) << "no copy left in the book's folder";
        EXPECT_EQ(media->Rec().Get(RecMedia::Media), song->GetId());
    }

    // Picked twice, OK keeps only the file chosen last.
    TFmultimedia d(nullptr, &editor);
    d.setProperty("EditObject", QVariant::fromValue(static_cast<void*>(media)));
    d.show();
    d.Bname->click();
    d.Bname->click();
    TNXHoggetto* last = d.MediaFile();
    ASSERT_NE(last, nullptr);
    // The id is noted before OK, so that the file can be looked up afresh in the book afterwards.
    const int32_t lastId = last->GetId();
    d.BOk->click();
    ASSERT_EQ(d.result(), 1);
    // Two picks added two files, and the first must go again: files + 1, not files + 2. The song
    // is part of the baseline and stays, although the object no longer points to it.
    EXPECT_EQ(book.LiveObjectCount(T(TOggettiHel::genLink)), files + 1);
    EXPECT_EQ(media->Rec().Get(RecMedia::Media), lastId);
    ASSERT_NE(book.FindObjectById(lastId), nullptr);
    EXPECT_FALSE(book.FindObjectById(lastId)->IsFree());
}

} // namespace multimediaDialogTest
