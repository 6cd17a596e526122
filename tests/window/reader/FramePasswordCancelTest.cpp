// A split page whose left frame shows a page with a password, opened with
// "/RESETPASS /PAGE=": Cancel at the password question leaves that frame
// with the wrong-password page, and the rest of the view goes on: the
// other frame shows its page, both are painted on the screen where the
// question stood, the frames follow a resize and a click on a toolbar
// button is taken.
#include "BookPieces.h"
#include "ReaderTestUtil.h"
#include "TestEnv.h"
#include "WindowTest.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHframeTree.h"
#include "pageview/uRegisterPageView.h"
#include "platform/ProgramKind.h"
#include "platform/Streams.h"
#include "reader/u3MainFormR.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHboxModel.h"
#include "textengine/uNXHparag.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace framePasswordCancelTest {

namespace {

std::string Mark(const TNXHoggetto* o)
{
    char m[16];
    std::snprintf(m, sizeof m, "<$%08X>", static_cast<unsigned>(o->GetId()));
    return m;
}

// The password question, while it shows.
QDialog* PasswordQuestion()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(w);
        if (!dialog || !dialog->isVisible())
            continue;
        const auto* prompt = dialog->findChild<QLabel*>(QStringLiteral("Prompt"));
        if (prompt && prompt->text().startsWith(QStringLiteral("Por favor inserte la contraseña")))
            return dialog;
    }
    return nullptr;
}

QPushButton* CancelOf(QDialog* dialog)
{
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text().remove('&').contains(QStringLiteral("Cancel")))
            return b;
    return nullptr;
}

} // namespace

class FramePasswordCancelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterPageViewServices(); }
    void SetUp() override
    {
        readertest::ClearReaderSettings();
        platform::setProgramKind(platform::ProgramKind::Reading);
        path = tometest::newScratchSubdir("framepassword") + "/libro.nxh";
        // Page "marcos" is split: "izquierda" (30 %) shows the protected
        // page "secreto", "derecha" shows "libre", which links to "otra".
        readertest::TBookPlan plan;
        plan.pages = {"portada", "marcos", "secreto guardado", "libre", "otra pagina"};
        plan.protectedPage = 2;
        plan.passwordSlot = 1;
        plan.password = "CLAVE";
        plan.extra = [](TNXHset& book, const std::vector<int>& pages) {
            TNXHoggetto* marcos = book.FindObject(0, pages[1]);
            TNXHoggetto* libre = book.FindObject(0, pages[3]);
            TNXHoggetto* otra = book.FindObject(0, pages[4]);
            libre->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >libre " + Mark(otra) + "ir a otra<%> fin" +
                                                                 std::string(1, '\0')));
            TNonVisCornice root;
            root.Record() = tometest::FrameRecord("Pag1", 1, 0, 100, -1);
            root.AddChild().Record() = tometest::FrameRecord("izquierda", 1, 0, 30, pages[2]);
            root.AddChild().Record() = tometest::FrameRecord("derecha", 3, 2, 0, pages[3]);
            ASSERT_TRUE(tometest::SplitPage(book, *marcos, root));
        };
        pages = readertest::WriteBook(path, plan);
        ASSERT_EQ(pages.size(), 5u);
    }
    void TearDown() override { platform::setProgramKind(platform::ProgramKind::Authoring); }

    QString path;
    std::vector<int> pages;
};

TEST_F(FramePasswordCancelTest, CancelLeavesThatFrameUnreadableAndTheViewGoesOn)
{
    // The question is answered as a reader does: a click on Cancel.
    int asked = 0;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        // The question may stand before the window has the keyboard, or
        // lose it to the window being raised: the click needs it on the
        // screen, not active.
        QDialog* question = PasswordQuestion();
        if (!question || !question->windowHandle() || !question->windowHandle()->isExposed())
            return;
        QPushButton* cancel = CancelOf(question);
        if (!cancel)
            return;
        ++asked;
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    answer.start();
    std::unique_ptr<TMainForm> form =
        readertest::MakeWindow({path.toStdString(), "/RESETPASS", "/PAGE=" + std::to_string(pages[1])});
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), 15000));
    ASSERT_TRUE(tometest::waitUntil([&] { return asked > 0; })) << "the password was never asked";
    answer.stop();
    ASSERT_TRUE(tometest::showAndActivate(form.get()));
    readertest::Settle(*form);
    ASSERT_EQ(form->Editor->MainPageNumber(), pages[1]);

    // Each frame shows its page's text: the protected one says so.
    auto named = [&](const char* name) { return form->Editor->findChild<QWidget*>(QString::fromLatin1(name)); };
    auto leafTexts = [&] {
        std::vector<std::string> texts;
        for (const char* name : {"izquierda", "derecha"}) {
            QWidget* frame = named(name);
            if (!frame || !frame->isVisible())
                continue;
            std::string all;
            if (TNXHbox* box = frame->findChild<TNXHbox*>())
                for (int i = 0; i < box->Model().ParagraphCount(); ++i)
                    all += box->Model().Paragraph(i).text + "|";
            texts.push_back(all);
        }
        return texts;
    };
    std::vector<std::string> texts;
    const bool shown = tometest::waitUntil([&] {
        texts = leafTexts();
        return texts.size() == 2 && texts[0].rfind("\xA1" "CONTRASE\xD1" "A MALA!", 0) == 0 &&
               texts[1].rfind("libre ", 0) == 0;
    });
    ASSERT_TRUE(shown) << ::testing::PrintToString(texts);

    // The screen shows both frames' text where the question stood.
    auto inkedOnScreen = [&](QWidget* frame) {
        const QImage shot = frame->screen()->grabWindow(0).toImage();
        const QRect area(frame->mapToGlobal(QPoint(0, 0)), frame->size());
        int inked = 0;
        for (int y = area.top(); y <= area.bottom() && y < shot.height(); ++y)
            for (int x = area.left(); x <= area.right() && x < shot.width(); ++x)
                if (qGray(shot.pixel(x, y)) < 100)
                    ++inked;
        return inked > 50;
    };
    const std::vector<QWidget*> leaves{named("izquierda"), named("derecha")};
    for (QWidget* frame : leaves)
        EXPECT_TRUE(tometest::waitUntil([&] { return inkedOnScreen(frame); }))
            << frame->objectName().toStdString() << " is not painted";

    // The frames follow a resize of the window.
    QWidget* wide = leaves[1];
    const int before = wide->width();
    form->resize(form->width() + 200, form->height());
    // It takes the 70 % of the 200 pixels that its left neighbour leaves.
    EXPECT_TRUE(tometest::waitUntil([&] { return wide->width() >= before + 100; }))
        << "the frame stayed " << wide->width() << " wide";

    // A click reaches the window: the cover button shows the cover page.
    auto* toolbar = form->findChild<QToolBar*>(QStringLiteral("ToolbarFile"));
    ASSERT_NE(toolbar, nullptr);
    QWidget* cover = toolbar->widgetForAction(form->Item("CoverButton"));
    ASSERT_NE(cover, nullptr);
    QTest::mouseClick(cover, Qt::LeftButton);
    EXPECT_TRUE(tometest::waitUntil([&] { return form->Editor->MainPageNumber() == pages[0]; }))
        << "the click was not taken: page " << form->Editor->MainPageNumber();
    EXPECT_EQ(asked, 1);
}

} // namespace framePasswordCancelTest
