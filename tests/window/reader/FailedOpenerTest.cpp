// The reading window on a desktop whose opener cannot open anything (an
// xdg-open first on the path that notes what it was given and fails as
// xdg-open does when no program takes the address): a text link to a web
// address or a mail address, and a GET form sent after the reader agreed,
// each say that it could not be opened, with the address the opener was
// given.
#include "BoxesAnswered.h"
#include "MailFormBook.h"
#include "ReaderTestUtil.h"
#include "TestEnv.h"
#include "WindowTest.h"

#include "book/uNXHrecord.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHvisu_form.h"
#include "pageview/uRegisterPageView.h"
#include "platform/ProgramKind.h"
#include "reader/u3MainFormR.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHparag.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

namespace failedOpenerTest {

class FailedOpenerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterPageViewServices(); }
    void SetUp() override
    {
        readertest::ClearReaderSettings();
        TFormDesktop::ForgetConfirmed();
        dir = tometest::newScratchSubdir("failedopener");
        // The opener: notes its argument, then fails as xdg-open does when
        // no program opens the address ("no method available").
        const QString bin = dir + "/bin";
        QDir().mkpath(bin);
        opened = dir + "/abierto.txt";
        const QString script = "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened + "'\n"
                               "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n";
        tometest::writeFile(bin + "/xdg-open", script.toUtf8());
        QFile::setPermissions(bin + "/xdg-open", QFile::permissions(bin + "/xdg-open") | QFile::ExeOwner);
        oldPath = qgetenv("PATH");
        qputenv("PATH", bin.toLocal8Bit() + ":" + oldPath);
    }
    void TearDown() override
    {
        qputenv("PATH", oldPath);
        TFormDesktop::ForgetConfirmed();
        platform::setProgramKind(platform::ProgramKind::Authoring);
    }
    // What the opener was given, one line each.
    QStringList Opened() const
    {
        QFile file(opened);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QString dir;
    QString opened;
    QByteArray oldPath;
};

// A page with a link to a web address, a link to a mail address, and a
// GET form: a field "q" holding "x y" and the submit button "s" ("Go").
void AddLinksAndForm(TNXHset& book, int pageIndex)
{
    auto link = [&](const char* address) {
        TNXHoggetto* o = book.NewObject(TOggettiHel::internetLink);
        o->SetSubtype(RecLink::WebAddress);
        o->Rec().Set(RecLink::Address, std::string(address));
        o->SetName(address);
        return o;
    };
    TNXHoggetto* web = link("http://example.invalid/pagina");
    TNXHoggetto* mail = link("mailto:lector@example.org");
    TNXHoggetto* start = book.NewObject(TOggettiHel::inizioForm);
    start->Rec().Set(RecFormStart::Subtype, FormSubmit::Get);
    start->Rec().Set(RecFormStart::Action, std::string("http://example.invalid/buscar"));
    TNXHoggetto* field = tometest::AddFormField(book, 1, "q", "x y");
    TNXHoggetto* button = book.NewObject(TOggettiHel::bottoneCGI);
    button->Rec().Set(RecButton::Subtype, 1);
    button->Rec().Set(RecButton::Name, std::string("s"));
    button->Rec().Set(RecButton::Caption, std::string("Go"));
    button->Rec().Set(RecButton::Image, -1);
    button->Rec().Set(RecButton::Target, -1);
    using tometest::FormObjectMark;
    book.FindObject(0, pageIndex)
        ->SetMemoryData(std::make_unique<TMemoryStream>(
            "<Z S0 >Vea " + FormObjectMark(web) + "web<%> o " + FormObjectMark(mail) + "correo<%> hoy<Z S0 >"
            + FormObjectMark(start) + "Buscar: " + FormObjectMark(field) + "<Z S0 >" + FormObjectMark(button)
            + std::string(1, '\0')));
}

void Press(QWidget* box, QMessageBox::StandardButton which)
{
    if (auto* b = qobject_cast<QMessageBox*>(box))
        if (QAbstractButton* button = b->button(which)) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    box->close();
}

TEST_F(FailedOpenerTest, LinksAndAGetFormSayThatTheDesktopCouldNotOpenThem)
{
    readertest::TBookPlan plan;
    plan.pages = {"enlaces"};
    plan.extra = [](TNXHset& book, const std::vector<int>& pages) { AddLinksAndForm(book, pages[0]); };
    const QString file = dir + "/libro.nxh";
    readertest::WriteBook(file, plan);
    platform::setProgramKind(platform::ProgramKind::Reading);
    std::unique_ptr<TMainForm> form = readertest::OpenWindow({file.toStdString()});
    ASSERT_TRUE(tometest::showAndActivate(form.get()));
    readertest::Settle(*form);
    TNXHbox* box = form->Editor->GetMainTextBox();
    ASSERT_NE(box, nullptr);
    TMyyButton* send = form->findChild<TMyyButton*>();
    ASSERT_NE(send, nullptr);
    ASSERT_TRUE(tometest::waitUntil([&] { return box->isVisible() && send->isVisible(); }));

    const struct {
        const char* what;
        const char* word; // the linked word clicked; nullptr: the form's button
        const char* address;
        const char* said;
    } cases[] = {
        {"web link", "web", "http://example.invalid/pagina",
         "It seems the viewer for the file is not present. File: http://example.invalid/pagina"},
        {"mail link", "correo", "mailto:lector@example.org",
         "It seems the viewer for the file is not present. File: mailto:lector@example.org"},
        {"GET form", nullptr, "http://example.invalid/buscar?q=x%20y&s=Go",
         "No se puede acceder a su programa de correo o a su Browser."},
    };
    int asked = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The reader agrees to send the form; the failure is noted.
        tometest::ModalAnswer agree(tometest::messageBoxSaying(QStringLiteral("se enviarán")),
                                    [](QWidget* w) { Press(w, QMessageBox::Yes); });
        QString said;
        tometest::ModalAnswer failure(
            [](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                return box && !box->text().contains(QStringLiteral("se enviarán"));
            },
            [&](QWidget* w) {
                said = static_cast<QMessageBox*>(w)->text();
                Press(w, QMessageBox::Ok);
            });
        if (c.word) {
            const std::string text = box->Model().Paragraph(0).text;
            const auto at = text.find(c.word);
            ASSERT_NE(at, std::string::npos) << text;
            const TNXHtextPos p = box->Navigator().Resolve(TNXHcharPos{0, static_cast<int>(at) + 1});
            QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(p.x + 2, p.y + 4));
        } else {
            QTest::mouseClick(&send->Button(), Qt::LeftButton);
            ASSERT_TRUE(tometest::waitUntil([&] { return agree.answered(); })) << "the destination was not asked for";
        }
        ASSERT_TRUE(tometest::waitUntil([&] { return failure.answered(); }, 20000))
            << "nothing was said; the opener was given: " << Opened().join(" | ").toStdString();
        EXPECT_EQ(said.toStdString(), c.said);
        ++asked;
        const QStringList given = Opened();
        ASSERT_EQ(given.size(), asked) << given.join(" | ").toStdString();
        EXPECT_EQ(given.back().toStdString(), c.address);
    }
}

} // namespace failedOpenerTest
