#pragma once
// What several authoring window tests do around an edit: a timed slide
// chain to edit in, a word typed and saved with Archivo > Guardar
// ebook/elibro, and Archivo > Salir that must not ask to save.
#include "AuthoringWindow.h"
#include "BookPieces.h"
#include "Xdotool.h"

#include "book/uNXHrecord.h"
#include "textengine/uNXHbox.h"

#include <QLabel>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace authwin {

// The pages "uno" -> "dos" -> "tres" -> "uno" of the book as a slide chain:
// the time 0 is the shortest a slide stays (a tenth of a second), "tres"
// stays a second.
inline std::vector<TNXHoggetto*> AddSlideChain(TNXHset& book)
{
    std::vector<TNXHoggetto*> slides;
    for (const char* name : {"uno", "dos", "tres"})
        slides.push_back(tometest::AddTitledPage(book, name, std::string("<Z S0 >pagina ") + name));
    const int16_t times[] = {0, 0, 1};
    for (size_t i = 0; i < slides.size(); ++i) {
        slides[i]->Rec().Set(RecPage::SlideDelay, times[i]);
        slides[i]->Rec().Set(RecPage::NextSlide, slides[(i + 1) % slides.size()]->GetId());
    }
    return slides;
}

// The status bar's two message panels, "first|second".
inline QString StatusPanels(TMainForm& form)
{
    return form.StatusPanel(1)->text() + QStringLiteral("|") + form.StatusPanel(2)->text();
}

// Types the text at the end of the box, which has the keys, and saves the
// book from the menu; `seen` tells the window's state when the save does
// not end.
inline void TypeAtEndAndSave(TMainForm& form, TNXHbox* box, const char* text, const std::function<std::string()>& seen)
{
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(tometest::waitUntil([&] { return box->hasFocus(); }, 10000)) << "the page has not the keys";
    ASSERT_TRUE(tometest::xdotool({"key", "ctrl+End"}));
    ASSERT_TRUE(tometest::xdotool({"type", "--delay", "30", text}));
    ASSERT_TRUE(tometest::waitUntil([&] { return form.IsModified(); }, 10000)) << "typing changed nothing";
    ASSERT_TRUE(tometest::clickMenu(&form, {"Archivo", "Guardar ebook/elibro"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return !form.IsModified() && StatusPanels(form) == QStringLiteral("|"); },
                                    10000))
        << "the save did not end: " << seen();
}

// Archivo > Salir closes the window without the save question and leaves
// the book's file as it was.
inline void QuitWithoutTheSaveQuestion(TMainForm& form, const std::string& file, const char* why)
{
    const QByteArray before = tometest::readFile(QString::fromStdString(file));
    tometest::ModalAnswer question(tometest::messageBoxSaying("guardar los cambios"),
                                   [](QWidget* w) { tometest::clickBoxButton(w, QMessageBox::Cancel); });
    ASSERT_TRUE(tometest::clickMenu(&form, {"Archivo", "Salir"}));
    tometest::waitUntil([&] { return question.answered() || !form.isVisible(); }, 5000);
    EXPECT_FALSE(question.answered()) << why;
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(tometest::readFile(QString::fromStdString(file)), before);
}

} // namespace authwin
