// A split page whose left frame shows a page with a password: while the
// password question waits, another program asks the reader to show another
// page. The frames being made are not pulled down under the question: the
// reader answers Cancel, the split page stands (the protected frame says its
// password is wrong, the other frame shows its page), and only then the
// asked page shows. Going back asks again, and the view goes on.
#include "BookPieces.h"
#include "ProtectedSplitBook.h"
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
#include "reader/uReaderHistory.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHboxModel.h"
#include "textengine/uNXHparag.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLocalSocket>
#include <QTest>

#include <gtest/gtest.h>

namespace framePasswordRequestTest {

namespace {

bool IsPasswordQuestion(QWidget* w)
{
    auto* dialog = qobject_cast<QDialog*>(w);
    const auto* prompt = dialog ? dialog->findChild<QLabel*>(QStringLiteral("Prompt")) : nullptr;
    return prompt && prompt->text().startsWith(QStringLiteral("Por favor inserte la contraseña"));
}

// The text of a frame's page, paragraphs each followed by "|".
std::string FrameText(TMainForm& form, const char* name)
{
    auto* frame = form.Editor->findChild<QWidget*>(QString::fromLatin1(name));
    if (!frame || !frame->isVisible())
        return "(no frame)";
    auto* box = frame->findChild<TNXHbox*>();
    if (!box)
        return "(no box)";
    std::string all;
    for (int i = 0; i < box->Model().ParagraphCount(); ++i)
        all += box->Model().Paragraph(i).text + "|";
    return all;
}

const std::string kWrongPassword = "\xA1" "CONTRASE\xD1" "A MALA!";

} // namespace

class FramePasswordRequestTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterPageViewServices(); }
    void SetUp() override
    {
        readertest::ClearReaderSettings();
        dir = tometest::newScratchSubdir("framepasswordrequest");
        path = dir + "/libro.nxh";
        // Page "marcos" is split: its left frame shows the protected page.
        const readertest::TBookPlan plan = tometest::ProtectedSplitBookPlan();
        pages = readertest::WriteBook(path, plan);
        ASSERT_EQ(pages.size(), 4u);
        platform::setProgramKind(platform::ProgramKind::Reading);
    }
    void TearDown() override { platform::setProgramKind(platform::ProgramKind::Authoring); }

    QString dir;
    QString path;
    std::vector<int> pages;
};

TEST_F(FramePasswordRequestTest, ARequestWhileTheQuestionWaitsIsFollowedOnceTheSplitPageStands)
{
    std::unique_ptr<TMainForm> form = readertest::MakeWindow({path.toStdString(), "/PAGE=" + std::to_string(pages[1])});
    const QString service = dir + "/peticiones";
    ASSERT_TRUE(form->StartRequestService(service));

    // At the question: another program asks for the cover page; once the
    // reader has taken the request, Cancel is pressed.
    int asked = 0;
    int32_t shownWhileAsked = -2;
    std::string leftWhenAnswered, rightWhenAnswered;
    bool requestTaken = false;
    tometest::ModalAnswer question(IsPasswordQuestion, [&](QWidget* w) {
        ++asked;
        {
            QLocalSocket socket;
            socket.connectToServer(service);
            if (socket.waitForConnected(10000)) {
                socket.write("SHOW " + path.toUtf8() + "|" + QByteArray::number(pages[0]) + "\n");
                socket.flush();
                // The reader lets the client go once it has read the line.
                requestTaken =
                    tometest::waitUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; });
            }
            // What the request set going runs before the answer.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            shownWhileAsked = form->Editor->MainPageNumber();
        }
        ASSERT_TRUE(tometest::clickButton(w, QStringLiteral("Cancel")));
    });
    ASSERT_TRUE(tometest::showAndActivate(form.get()));
    readertest::Settle(*form);
    ASSERT_TRUE(tometest::waitUntil([&] { return asked > 0; })) << "the password was never asked";
    EXPECT_TRUE(requestTaken) << "the reader never took the request";
    // The split page stayed while the question waited.
    EXPECT_EQ(shownWhileAsked, pages[1]);

    // The asked page follows the split page, and the history has both.
    EXPECT_TRUE(tometest::waitUntil([&] { return form->Editor->MainPageNumber() == pages[0]; }))
        << "shown: " << form->Editor->MainPageNumber();
    EXPECT_EQ(readertest::ShownText(*form), "portada|");
    const std::vector<std::string> history{TReaderHistory::Entry(path.toStdString(), pages[1]),
                                           TReaderHistory::Entry(path.toStdString(), pages[0])};
    EXPECT_EQ(form->History().Items(), history);
    EXPECT_EQ(asked, 1);

    // Back to the split page with the toolbar button: the protected page
    // asks again (nothing was kept), Cancel leaves it unreadable, and the
    // other frame shows its page.
    QAction* back = form->Item("BPrecedente");
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(back->isEnabled());
    tometest::ModalAnswer again(IsPasswordQuestion, [&](QWidget* w) {
        ++asked;
        ASSERT_TRUE(tometest::clickButton(w, QStringLiteral("Cancel")));
    });
    ASSERT_TRUE(tometest::clickToolButton(form.get(), back));
    ASSERT_TRUE(tometest::waitUntil([&] { return asked == 2 && form->Editor->MainPageNumber() == pages[1]; }))
        << "asked " << asked << ", shown " << form->Editor->MainPageNumber();
    std::string left, right;
    EXPECT_TRUE(tometest::waitUntil([&] {
        left = FrameText(*form, "izquierda");
        right = FrameText(*form, "derecha");
        return left.rfind(kWrongPassword, 0) == 0 && right == "libre|";
    })) << left << " / " << right;
    // The frames follow a resize of the window: the right one takes the
    // 70 % of the width the left one leaves it.
    QWidget* wide = form->Editor->findChild<QWidget*>(QStringLiteral("derecha"));
    ASSERT_NE(wide, nullptr);
    const int before = wide->width();
    form->resize(form->width() + 200, form->height());
    EXPECT_TRUE(tometest::waitUntil([&] { return wide->width() >= before + 100; }))
        << "the frame stayed " << wide->width() << " wide";
}

} // namespace framePasswordRequestTest
