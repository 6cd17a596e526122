// What the page dialogs change stays in the book: a keyword added to the
// page in the keywords window, the slide time typed in the page
// properties, and the slide show built in the slide show editor are each
// seen again after Guardar and a new start of the program.
#include "AuthoringWindow.h"

#include "book/uNXHListView.h"
#include "book/uNXHrecord.h"
#include "dialogs/u3keywordsF.h"
#include "dialogs/u3propTestoF.h"
#include "dialogs/u3slidesF.h"
#include "foundation/KoSpin.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

namespace keywordsAndSlidesTest {

using namespace authwin;
using tometest::ModalAnswer;

const std::string kZero(1, '\0');
constexpr int kKeywordSlots = 20;

int32_t Slot(const TNXHoggetto& page, int slot) { return page.Rec().Int32At(RecPage::Keywords + 4 * slot); }

// The page's keyword slots by name, one per slot in order; "-" for a free
// one, up to the last used slot.
std::string SlotNames(TNXHset& book, const TNXHoggetto& page)
{
    int last = -1;
    for (int slot = 0; slot < kKeywordSlots; ++slot)
        if (Slot(page, slot) != -1)
            last = slot;
    std::string all;
    for (int slot = 0; slot <= last; ++slot) {
        const int32_t index = Slot(page, slot);
        const TNXHoggetto* keyword = index < 0 ? nullptr : book.FindObject(T(TOggettiHel::keyword), index);
        all += (index < 0 ? "-" : keyword && !keyword->IsFree() ? keyword->GetName() : "?") + ";";
    }
    return all;
}

// The rows of a list widget, in the order shown.
std::string Rows(const QListWidget* list)
{
    std::string all;
    for (int i = 0; i < list->count(); ++i)
        all += authtest::S(list->item(i)->text()) + ";";
    return all;
}

// The slide list as "name time" per row.
std::string Slides(const TFslides* d)
{
    std::string all;
    for (int i = 0; i < d->ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = d->ListView1->topLevelItem(i);
        all += authtest::S(row->text(0)) + " " + authtest::S(row->text(1)) + ";";
    }
    return all;
}

// Replaces the text of a field as a user does: a click into it, Ctrl+A,
// then the new text typed.
void RetypeField(QLineEdit* field, const QString& text)
{
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    tometest::typeText(field, text);
}

void ClickRow(QTreeWidget* list, QTreeWidgetItem* row)
{
    ASSERT_NE(row, nullptr);
    list->scrollToItem(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
}

class KeywordsAndSlidesTest : public AuthoringWindowTest {
protected:
    KeywordsAndSlidesTest() : AuthoringWindowTest("keyslides") {}

    // Archivo > Guardar, then the program starts again on the saved book.
    void SaveAndRestart()
    {
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return !form->IsModified(); })) << "the book was not saved";
        form.reset();
        OpenWindowOn(file);
    }

    // The page properties dialog opened from the menu path; `look` acts in
    // it and closes it.
    void InPageProperties(const QStringList& path, const std::function<void(TFpropTesto*)>& look)
    {
        ModalAnswer answer(tometest::modalOf<TFpropTesto>(), [&](QWidget* w) { look(static_cast<TFpropTesto*>(w)); });
        ASSERT_TRUE(tometest::clickMenu(form.get(), path));
        ASSERT_TRUE(tometest::waitUntil([&] { return answer.answered() && !QApplication::activeModalWidget(); }))
            << "the page properties dialog did not open and close";
        QCoreApplication::processEvents();
    }

    // Hipertexto > Diapositivas...; `act` acts in the slide show editor and
    // closes it.
    void InSlideEditor(const std::function<void(TFslides*)>& act)
    {
        ModalAnswer answer(tometest::modalOf<TFslides>(), [&](QWidget* w) { act(static_cast<TFslides*>(w)); });
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Hipertexto", "Diapositivas"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return answer.answered() && !QApplication::activeModalWidget(); }))
            << "the slide show editor did not open and close";
        QCoreApplication::processEvents();
    }

    // The keywords window, opened by Hipertexto > Palabras claves...
    TFKeywords* OpenKeywordsWindow()
    {
        EXPECT_TRUE(tometest::clickMenu(form.get(), {"Hipertexto", "Palabras claves"}));
        EXPECT_TRUE(tometest::waitUntil([] { return TFKeywords::Existing() && TFKeywords::Existing()->isVisible(); }))
            << "the keywords window did not show";
        return TFKeywords::Existing();
    }
};

TEST_F(KeywordsAndSlidesTest, AKeywordAddedInTheKeywordsWindowGoesIntoTheFirstFreeSlotAndIsSaved)
{
    // The cover page holds "arte" in slot 0 and "ciencia" in slot 2; the
    // book has a third keyword, "historia".
    file = authtest::S(env.dir + "/claves.nxh");
    {
        TNXHset book;
        book.NewBook();
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->SetName("Portada");
        page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >Portada" + kZero));
        TNXHoggetto* other = book.NewObject(TOggettiHel::testoHtml);
        other->SetName("Segunda");
        other->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >Segunda" + kZero));
        std::vector<int32_t> keywords;
        for (const char* name : {"arte", "ciencia", "historia"}) {
            TNXHoggetto* keyword = book.NewObject(TOggettiHel::keyword);
            keyword->SetName(name);
            keywords.push_back(keyword->Index());
        }
        page->Rec().SetInt32At(RecPage::Keywords + 0, keywords[0]);
        page->Rec().SetInt32At(RecPage::Keywords + 8, keywords[1]);
        ASSERT_TRUE(SaveBook(book, file, 2, false));
    }
    OpenWindowOn(file);
    ASSERT_EQ(form->Editor()->MainPageNumber(), 0);

    TFKeywords* window = OpenKeywordsWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(Rows(window->KeyList), "arte;ciencia;");
    // "historia" picked in the global list, then "<<".
    const QList<QTreeWidgetItem*> found = window->NXHListViewKW->findItems(QStringLiteral("historia"), Qt::MatchExactly, 0);
    ASSERT_EQ(found.size(), 1);
    ClickRow(window->NXHListViewKW, found.front());
    ASSERT_TRUE(tometest::waitUntil([&] { return window->NXHListViewKW->currentItem() == found.front(); }));
    QTest::mouseClick(window->AddKeyGloToPage, Qt::LeftButton);
    EXPECT_EQ(Rows(window->KeyList), "arte;ciencia;historia;");
    EXPECT_TRUE(form->IsModified()) << "the page was not marked changed";

    // The page properties list the page's keywords slot by slot.
    std::string memo;
    InPageProperties({"Hipertexto", "Propiedades de la página"}, [&](TFpropTesto* d) {
        memo = authtest::S(d->MemoK->toPlainText());
        QTest::mouseClick(d->BAnnulla, Qt::LeftButton);
    });
    EXPECT_EQ(memo, "arte, historia, ciencia, ");

    SaveAndRestart();
    {
        TNXHset saved;
        ASSERT_TRUE(LoadBook(saved, file));
        TNXHoggetto* page = saved.FindObject(T(TOggettiHel::testoHtml), 0);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(SlotNames(saved, *page), "arte;historia;ciencia;");
    }
    window = OpenKeywordsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Rows(window->KeyList), "arte;ciencia;historia;");
}

TEST_F(KeywordsAndSlidesTest, ASlideTimeTooLargeForItsFieldIsKeptAtTheLargestItHolds)
{
    // The cover page changes to the second page after 5 seconds.
    file = authtest::S(env.dir + "/tiempo.nxh");
    {
        TNXHset book;
        book.NewBook();
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->SetName("Portada");
        page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >Portada" + kZero));
        TNXHoggetto* next = book.NewObject(TOggettiHel::testoHtml);
        next->SetName("Segunda");
        next->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >Segunda" + kZero));
        page->Rec().Set(RecPage::SlideDelay, static_cast<int16_t>(5));
        page->Rec().Set(RecPage::NextSlide, next->GetId());
        ASSERT_TRUE(SaveBook(book, file, 2, false));
    }
    OpenWindowOn(file);

    // Insertar > De página > Diapositivas... opens the page properties on
    // the slides tab; 99999 seconds typed, then Ok.
    const QStringList path{"Insertar", "De página", "Diapositivas"};
    std::string before;
    InPageProperties(path, [&](TFpropTesto* d) {
        before = authtest::S(d->Ecambia->text());
        EXPECT_EQ(d->PageControl1->currentWidget()->objectName().toStdString(), "TSaltro");
        RetypeField(d->Ecambia, QStringLiteral("99999"));
        EXPECT_EQ(d->Ecambia->text().toStdString(), "99999");
        QTest::mouseClick(d->BOk, Qt::LeftButton);
    });
    EXPECT_EQ(before, "5");

    SaveAndRestart();
    {
        TNXHset saved;
        ASSERT_TRUE(LoadBook(saved, file));
        TNXHoggetto* page = saved.FindObject(T(TOggettiHel::testoHtml), 0);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->Rec().Get(RecPage::SlideDelay), 32767);
    }
    std::string shown;
    InPageProperties(path, [&](TFpropTesto* d) {
        shown = authtest::S(d->Ecambia->text());
        QTest::mouseClick(d->BAnnulla, Qt::LeftButton);
    });
    EXPECT_EQ(shown, "32767");
}

TEST_F(KeywordsAndSlidesTest, ASlideShowSavedFromTheCoverPageListsAgainAndRunsFromIt)
{
    // Four pages as the program makes them: no slide time, no next slide.
    file = authtest::S(env.dir + "/diapositivas.nxh");
    std::vector<int32_t> ids;
    {
        TNXHset book;
        book.NewBook();
        for (const char* name : {"Portada", "Uno", "Dos", "Tres"}) {
            TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
            page->SetName(name);
            page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >" + std::string(name) + kZero));
            ids.push_back(page->GetId());
        }
        ASSERT_EQ(book.FindObject(T(TOggettiHel::testoHtml), 0)->Rec().Get(RecPage::SlideDelay), -1);
        ASSERT_TRUE(SaveBook(book, file, 2, false));
    }
    OpenWindowOn(file);
    ASSERT_EQ(form->Editor()->MainPageNumber(), 0);

    // "Todo (0,1..)", "Dos" given 9 seconds, Ok.
    InSlideEditor([&](TFslides* d) {
        EXPECT_EQ(Slides(d), "");
        QTest::mouseClick(d->Btutte, Qt::LeftButton);
        EXPECT_EQ(Slides(d), "Uno 5;Dos 5;Tres 5;");
        ClickRow(d->ListView1, d->ListView1->topLevelItem(1));
        RetypeField(d->EtempoCorr, QStringLiteral("9"));
        EXPECT_EQ(Slides(d), "Uno 5;Dos 9;Tres 5;");
        QTest::mouseClick(d->BOk, Qt::LeftButton);
    });
    // Opened again, the editor lists the show; the last slide ends it.
    const std::string listed = "Uno 5;Dos 9;Tres 0;";
    std::string again;
    InSlideEditor([&](TFslides* d) {
        again = Slides(d);
        QTest::mouseClick(d->BAnnulla, Qt::LeftButton);
    });
    EXPECT_EQ(again, listed);

    SaveAndRestart();
    {
        // The saved chain runs from the cover page to the last slide.
        TNXHset saved;
        ASSERT_TRUE(LoadBook(saved, file));
        std::string walk;
        TNXHoggetto* page = saved.FindObjectById(ids[0]);
        for (int guard = 0; page && guard < 8; ++guard) {
            walk += page->GetName() + ":" + std::to_string(page->Rec().Get(RecPage::SlideDelay));
            const int32_t next = page->Rec().Get(RecPage::NextSlide);
            if (page->Rec().Get(RecPage::SlideDelay) < 0 || next == -1)
                break;
            walk += ">";
            page = saved.FindObjectById(next);
        }
        EXPECT_EQ(walk, "Portada:5>Uno:5>Dos:9>Tres:5");
    }
    again.clear();
    InSlideEditor([&](TFslides* d) {
        again = Slides(d);
        QTest::mouseClick(d->BAnnulla, Qt::LeftButton);
    });
    EXPECT_EQ(again, listed);
}

} // namespace keywordsAndSlidesTest
