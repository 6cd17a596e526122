#pragma once
// A small open book with named pages, shown in an editor page view, for the
// link dialogs' tests; books saved as the program saves them.
#include "book/uNXHfile.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "foundation/KoTimer.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uRegisterPageView.h"
#include "platform/Streams.h"
#include "TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>

namespace dialogfixture {

inline std::string Z(const std::string& s) { return s + std::string(1, '\0'); }

inline TNXHtesto* NewPage(TNXHset& book, const std::string& name, const std::string& markup)
{
    auto* page = static_cast<TNXHtesto*>(book.NewObject(TOggettiHel::testoHtml));
    page->SetName(name);
    page->SetMemoryData(std::make_unique<TMemoryStream>(Z(markup)));
    return page;
}

// Runs the event loop until `done` holds or the time is up; whether it held.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// n steps of the shared 100 ms timer.
inline void Ticks(int n)
{
    for (int i = 0; i < n; ++i)
        Ko100Timer().Timer();
}

inline std::string Folder(const char* name) { return tometest::newScratchSubdir(name).toStdString() + "/"; }

// A book of pages saved under `path`; the folders are made.
inline void SaveBookFile(const std::string& path, std::initializer_list<const char*> pages)
{
    QDir().mkpath(QString::fromStdString(path.substr(0, path.find_last_of('/'))));
    TNXHset other;
    other.NewBook();
    for (const char* p : pages)
        NewPage(other, p, std::string("<Z S0 >") + p);
    ASSERT_TRUE(SaveBook(other, path, 2, false));
}

class LinkDialogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterPageViewServices();
        book.NewBook();
        capa = NewPage(book, "Capa", "<Z S0 >capa");
        indice = NewPage(book, "\xCDndice", "<Z S0 >indice");
        mapa = NewPage(book, "Mapa de capas", "<Z S0 >mapa");
        editor.SetLinkedNXHset(&book);
        editor.resize(400, 300);
        editor.SetMainPageNumber(indice->Index());
    }
    void TearDown() override { editor.ClearView(); }

    TNXHset book;
    TInsiemeCornici editor;
    TNXHtesto *capa = nullptr, *indice = nullptr, *mapa = nullptr;
};

} // namespace dialogfixture
