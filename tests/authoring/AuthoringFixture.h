#pragma once
// A private settings store and program folder for each test, the page
// view's services installed once, and small books written to files.
#include "BookPieces.h"
#include "TablePages.h"
#include "TestEnv.h"

#include "authoring/u3MainForm.h"
#include "authoring/u3Start.h"
#include "book/uNXHundo.h"
#include "convert/uRegisterConvert.h"
#include "foundation/uDialogFactories.h"
#include "foundation/u3Utils_settings.h"
#include "pageview/uNXHCornice.h"
#include "book/uNXHfile.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "pageview/uNXHvisu_image.h"
#include "pageview/uRegisterPageView.h"
#include "book/uNXHrecord.h"
#include "platform/Registry.h"
#include "platform/Streams.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHparag.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace authtest {

inline std::string S(const QString& text) { return text.toUtf8().toStdString(); }

// The main window at 900x650, shown, with the book open in it.
inline std::unique_ptr<TMainForm> ShownFormOn(const std::string& file)
{
    auto form = std::make_unique<TMainForm>();
    form->resize(900, 650);
    form->show();
    QCoreApplication::processEvents();
    form->OpenFileByExtension(file, false);
    QCoreApplication::processEvents();
    return form;
}

// Settings in a fresh folder and the program placed in a folder of its own.
// The dialogs a test registers while it lives are taken out again at its
// end: a later test in the same process starts without them.
class AuthoringEnv {
public:
    explicit AuthoringEnv(const char* name) : m_dialogsBefore(DialogFactories::Names())
    {
        static const bool registered = [] {
            RegisterPageViewServices();
            return true;
        }();
        (void)registered;
        dir = tometest::newScratchSubdir(QString::fromUtf8(name));
        env.set("TOME_CONFIG_DIR", dir + "/config");
        SettingsStore::reset();
        QDir().mkpath(dir + "/prog");
        programPath = S(dir) + "/prog/tomescribe";
        SetProgramPathForTests(programPath);
        SetProgramTitle("Tomescribe BRIO!");
    }
    ~AuthoringEnv()
    {
        for (const std::string& name : DialogFactories::Names())
            if (std::find(m_dialogsBefore.begin(), m_dialogsBefore.end(), name) == m_dialogsBefore.end())
                DialogFactories::Unregister(name);
        SetProgramPathForTests("");
        SettingsStore::reset();
    }

    QString dir;
    std::string programPath;
    tometest::ScopedEnv env;

private:
    std::vector<std::string> m_dialogsBefore;
};

// A book of pages with the given texts, saved under the name; the page
// indexes in `pages`.
inline std::string WriteBook(const QString& file, const std::vector<std::string>& texts,
                             std::vector<int32_t>* pages = nullptr)
{
    TNXHset book;
    book.NewBook();
    book.Header().Set(BookHdr::Title, std::string("Libro de prueba"));
    for (const std::string& text : texts) {
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >" + text + std::string(1, '\0')));
        if (pages)
            pages->push_back(page->Index());
    }
    const std::string name = S(file);
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

inline std::string Texts(TNXHbox* box)
{
    if (!box)
        return "(no box)";
    std::string all;
    for (int i = 0; i < box->Model().ParagraphCount(); ++i)
        all += box->Model().Paragraph(i).text + "|";
    return all;
}

// The markup that names an object of the book.
inline std::string MarkOf(const TNXHoggetto& o) { return tometest::ObjectMark(o); }

// A 200 x 100 picture without image whose one zone links to `zoneLink`.
inline TNXHoggetto* AddPictureWithZone(TNXHset& book, int32_t zoneLink)
{
    TNXHoggetto* picture = tometest::AddEmptyPicture(book, 200, 100);
    ZoneRecords::Write(picture->Rec(), 0, {zoneLink, 10, 10, 40, 20});
    return picture;
}

// A 2 x 2 table object; its cells come in the page's markup after it.
inline TNXHoggetto* AddTable2x2(TNXHset& book)
{
    tometest::TTableShape shape;
    shape.widthPercent = 80;
    return tometest::NewTable(book, shape);
}

// The authoring window offscreen on a book file, opened again at will.
class TBookWindow {
public:
    void StartWindow(const std::string& bookFile)
    {
        WriteOption("demoShown", "1");
        RegisterConvertServices();
        file = bookFile;
        form = std::make_unique<TMainForm>();
        form->resize(900, 650);
        form->show();
        QCoreApplication::processEvents();
    }
    // Opens the book again (on that page, -1 for the one it opens on) and
    // gives the page's main text box the focus.
    void Reopen(int32_t page = -1)
    {
        form->OpenFileByExtension(file, false);
        QCoreApplication::processEvents();
        if (page >= 0) {
            form->Editor()->SetMainPageNumber(page);
            QCoreApplication::processEvents();
        }
        if (Box()) {
            Box()->setFocus();
            QCoreApplication::processEvents();
        }
    }
    TNXHbox* Box() { return form->Editor()->GetMainTextBox(); }
    int Steps() { return form->mainNXHset().UndoList().UndoCount(); }
    std::string LastCaption()
    {
        const auto captions = form->mainNXHset().UndoList().UndoCaptions();
        return captions.empty() ? std::string() : captions.back();
    }

    std::string file;
    std::unique_ptr<TMainForm> form;
};

} // namespace authtest
