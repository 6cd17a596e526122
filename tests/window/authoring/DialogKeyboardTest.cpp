// The dialogs of the authoring program used with the keyboard only, as a
// keyboard user does: real key presses on the X display (xdotool), one
// program start for the whole table. Tab and Shift+Tab go round every
// control in screen order and leave multi-line fields; Ok and Cancelar come
// after the fields; previews never keep the focus; Return presses Ok, or
// runs the find window's command; the arrow keys walk a group of exclusive
// buttons, Tab enters such a group on its checked button and leaves it;
// the spelling dialog's buttons are gone down as one column after its
// fields; Escape closes the dialog. What a double click opens in a list,
// in the chapter tree or on an object of the page, the keys open too.
#include "AuthoringWindow.h"
#include "DialogByKeys.h"
#include "KeyboardMenus.h"
#include "OnlyChild.h"
#include "PointerGestures.h"
#include "RealPointer.h"
#include "WindowManager.h"

#include "apps/tomescribe/ExamplesBook.h"
#include "book/uNXHorderedTree.h"
#include "convert/uRegisterPrint.h"
#include "dialogs/u3CollegaF.h"
#include "dialogs/uKoSpellerDialog.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uFormPlacement.h"
#include "foundation/uFrontTimer.h"
#include "pageview/uNXHvisu_form.h"
#include "pageview/uNXHvisu_image.h"
#include "pageview/uNXHvisu_table.h"
#include "platform/DialogKeyboard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTreeWidgetItemIterator>
#include <QTest>
#include <QTextEdit>

#include <algorithm>
#include <iostream>
#include <optional>
#include <vector>

namespace dialogKeyboardTest {

using namespace authwin;
using namespace dialogbykeys;
using tometest::waitUntil;

class DialogKeyboardTest : public AuthoringWindowTest {
protected:
    DialogKeyboardTest() : AuthoringWindowTest("dialogkeys") {}

    // A dialog stays open while Tab goes round it key by key, which takes
    // longer than the watchdog's usual margin on a busy machine.
    tometest::ScopedModalMargin margin{120000};

    // The choices of the dialogs of a selected picture and of a table.
    void CheckObjectChoices();
};

// Types the text on the X display.
bool Type(const QString& text)
{
    return tometest::xdotool({QStringLiteral("type"), QStringLiteral("--clearmodifiers"), text});
}

QStringList MultiLineTexts(QWidget* dialog)
{
    QStringList texts;
    for (auto* e : dialog->findChildren<QPlainTextEdit*>())
        texts << e->toPlainText();
    for (auto* e : dialog->findChildren<QTextEdit*>())
        texts << e->toPlainText();
    return texts;
}

int IndexOf(const std::vector<QWidget*>& round, const QString& name)
{
    for (size_t i = 0; i < round.size(); ++i)
        if (round[i]->objectName() == name)
            return static_cast<int>(i);
    return -1;
}

// Tab and Shift+Tab go round the dialog the same way, never into a
// preview, with Ok and Cancelar after every control above them, and type
// nothing into its fields. Returns the round, starting where the focus was.
std::vector<QWidget*> CheckRound(QWidget* shown, const QString& ok = QStringLiteral("BOk"),
                                 const QString& cancel = QStringLiteral("BAnnulla"))
{
    const QPointer<QWidget> dialog(shown);
    if (!dialog)
        return {};
    const QStringList textsBefore = MultiLineTexts(dialog);
    const std::vector<QWidget*> forward = GoRound(true);
    const std::vector<QWidget*> backward = GoRound(false);
    if (!dialog || forward.empty() || backward.empty()) {
        ADD_FAILURE() << "the dialog went while Tab went round it";
        return {};
    }
    EXPECT_EQ(MultiLineTexts(dialog), textsBefore) << "Tab was typed into a field";
    std::vector<QWidget*> expectedBack{forward.front()};
    expectedBack.insert(expectedBack.end(), forward.rbegin(), forward.rend() - 1);
    EXPECT_EQ(NamesOf(backward), NamesOf(expectedBack)) << "Shift+Tab does not go back the way Tab went";
    for (QWidget* w : forward)
        EXPECT_FALSE(InsidePreview(w)) << "a preview took the focus: " << NameOf(w).toStdString();

    const int okAt = IndexOf(forward, ok);
    const int cancelAt = IndexOf(forward, cancel);
    EXPECT_GE(okAt, 0) << "Tab never reaches " << ok.toStdString() << ": " << NamesOf(forward).toStdString();
    EXPECT_EQ(cancelAt, okAt + 1) << NamesOf(forward).toStdString();
    if (okAt >= 0 && cancelAt == okAt + 1) {
        // After Cancelar the round starts again at the dialog's first
        // control: the top-most or the left-most one.
        QWidget* first = forward[static_cast<size_t>(cancelAt + 1) % forward.size()];
        const QPoint at = first->mapToGlobal(QPoint(0, 0));
        bool topMost = true;
        bool leftMost = true;
        for (QWidget* w : forward) {
            const QPoint p = w->mapToGlobal(QPoint(0, 0));
            topMost = topMost && at.y() <= p.y();
            leftMost = leftMost && at.x() <= p.x();
        }
        EXPECT_TRUE(topMost || leftMost) << "after Cancelar comes " << NameOf(first).toStdString() << ": "
                                         << NamesOf(forward).toStdString();
    }
    return forward;
}

// Where the box's selection runs, "paragraph:character-paragraph:character"
// (both ends alike when nothing is selected: the caret).
std::string SelectionOf(TNXHbox* box)
{
    const TNXHcharPos a = box->GetSelStart();
    const TNXHcharPos b = box->GetSelEnd();
    return std::to_string(a.paragraph) + ":" + std::to_string(a.character) + "-" + std::to_string(b.paragraph) + ":"
        + std::to_string(b.character);
}

// Presses the keys in the box and waits until its selection runs as
// expected: a key pressed on the display reaches the program later, as
// an event of the window system, after the clicks the test makes itself
// straight away. False, saying what the box shows, when it does not.
::testing::AssertionResult KeysSelect(TNXHbox* box, const char* keys, const std::string& expected)
{
    if (!Key(keys))
        return ::testing::AssertionFailure() << "xdotool failed on " << keys;
    if (waitUntil([&] { return SelectionOf(box) == expected; }, 10000))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << keys << " left the selection at " << SelectionOf(box) << ", not at "
                                         << expected << "; focus on " << NameOf(Focus()).toStdString();
}

// Tab until the focus is on the named control; false when a round passes.
bool TabTo(const QString& name)
{
    for (int presses = 0; presses < 60; ++presses) {
        if (NameOf(Focus()) == name)
            return true;
        if (!KeyMovesFocus("Tab"))
            return false;
    }
    return false;
}

// Ctrl+Tab and Ctrl+Shift+Tab from a control of each page of the dialog's
// tabs visit the pages whose tabs are shown, in order and round again,
// never a hidden one, each time with the keys on a control of the page
// (a choice's checked button).
void CheckCtrlTab(QWidget* shown)
{
    const QPointer<QWidget> dialog(shown);
    for (QTabWidget* tabs : dialog->findChildren<QTabWidget*>()) {
        if (!tabs->isVisible())
            continue;
        std::vector<int> visible;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i) && tabs->isTabEnabled(i))
                visible.push_back(i);
        if (visible.size() < 2)
            continue;
        const std::string name = NameOf(tabs).toStdString();
        for (const char* keys : {"ctrl+Tab", "ctrl+shift+Tab"}) {
            const bool forward = std::string(keys) == "ctrl+Tab";
            auto at = std::find(visible.begin(), visible.end(), tabs->currentIndex());
            ASSERT_NE(at, visible.end()) << name << ": a hidden page is shown";
            for (size_t press = 0; press <= visible.size() && dialog; ++press) {
                size_t index = static_cast<size_t>(at - visible.begin());
                index = forward ? (index + 1) % visible.size() : (index + visible.size() - 1) % visible.size();
                const int expected = visible[index];
                Key(keys);
                EXPECT_TRUE(waitUntil([&] { return tabs->currentIndex() == expected; }, 5000))
                    << name << ", " << keys << " #" << press << ": page \"" << tabs->tabText(tabs->currentIndex()).toStdString()
                    << "\", not \"" << tabs->tabText(expected).toStdString() << "\"";
                QWidget* focus = Focus();
                QWidget* page = tabs->widget(tabs->currentIndex());
                EXPECT_TRUE(focus && page && (page->isAncestorOf(focus) || focus == tabs->tabBar()))
                    << name << ", " << keys << " #" << press << ": the keys are on " << NameOf(focus).toStdString();
                if (auto* radio = qobject_cast<QAbstractButton*>(focus); radio && radio->autoExclusive()) {
                    EXPECT_TRUE(radio->isChecked()) << name << ": the keys are on an unchosen " << NameOf(radio).toStdString();
                }
                at = visible.begin() + static_cast<std::ptrdiff_t>(index);
                if (tabs->currentIndex() != expected)
                    break;
            }
        }
    }
}

TEST_F(DialogKeyboardTest, DialogsGoRoundByKeys)
{
    if (!realPointer::Available())
        GTEST_SKIP() << "xdotool is not installed";
    OpenWindowOn(authtest::WriteBook(env.dir + "/teclas.nxh", {"Hola mundo claro", "segunda"}));
    ASSERT_TRUE(Box());

    {
        SCOPED_TRACE("Opciones de Hipertexto, Información");
        tometest::ModalAnswer answer([](QWidget* w) { return w->inherits("TFopzHyp"); },
                                     [](QWidget* shown) {
                                         const QPointer<QWidget> dialog(shown);
                                         const QPointer<QTabWidget> tabs = dialog->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
                                         ASSERT_TRUE(tabs);
                                         EXPECT_EQ(tabs->currentIndex(), 0);
                                         const std::vector<QWidget*> round = CheckRound(dialog);
                                         QStringList fields;
                                         for (const char* name : {"Etitolo", "Eautori", "Esocieta", "Ecopyright",
                                                                  "Evers", "Memo1", "BOk", "BAnnulla"})
                                             if (IndexOf(round, QString::fromLatin1(name)) >= 0)
                                                 fields << QString::fromLatin1(name);
                                         QStringList inOrder = fields;
                                         std::sort(inOrder.begin(), inOrder.end(), [&](const QString& a, const QString& b) {
                                             return IndexOf(round, a) < IndexOf(round, b);
                                         });
                                         EXPECT_EQ(inOrder.join(","), QStringLiteral("Etitolo,Eautori,Esocieta,Ecopyright,"
                                                                                     "Evers,Memo1,BOk,BAnnulla"))
                                             << NamesOf(round).toStdString();
                                         CheckCtrlTab(dialog);
                                         CloseByEscape(dialog);
                                     });
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Hipertexto", "Propiedades del corriente hipertexto"}));
        EXPECT_TRUE(answer.answered());
    }
    {
        SCOPED_TRACE("Propiedades de la Página, fondo");
        tometest::ModalAnswer answer([](QWidget* w) { return w->inherits("TFpropTesto"); },
                                     [](QWidget* shown) {
                                         const QPointer<QWidget> dialog(shown);
                                         // The keywords are on the first tab.
                                         const QPointer<QPlainTextEdit> keywords = dialog->findChild<QPlainTextEdit*>(QStringLiteral("MemoK"));
                                         ASSERT_TRUE(keywords);
                                         const std::vector<QWidget*> round = CheckRound(dialog);
                                         if (keywords && keywords->isVisible()) {
                                             EXPECT_GE(IndexOf(round, QStringLiteral("MemoK")), 0)
                                                 << NamesOf(round).toStdString();
                                         }
                                         CheckCtrlTab(dialog);
                                         CloseByEscape(dialog);
                                     });
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Hipertexto", "Propiedades de la página"}));
        EXPECT_TRUE(answer.answered());
    }
    for (const char* key : {"Tab", "shift+Tab", "Escape"}) {
        SCOPED_TRACE(std::string("Inserte objeto, Html: ") + key + " in the code editor");
        auto objects = [&] {
            int n = 0;
            for (int t = 0; t < 26; ++t)
                n += form->mainNXHset().LiveObjectCount(t);
            return n;
        };
        const int objectsBefore = objects();
        bool closed = false;
        tometest::ModalAnswer answer([](QWidget* w) { return w->inherits("TFcommenti"); },
                                     [&](QWidget* shown) {
                                         const QPointer<QWidget> dialog(shown);
                                         waitUntil([&] { return dialog && dialog->isActiveWindow(); }, 5000);
                                         QWidget* editor = nullptr;
                                         for (QWidget* w : dialog->findChildren<QWidget*>(QStringLiteral("EditHtml")))
                                             if (w->isVisible())
                                                 editor = w;
                                         ASSERT_TRUE(editor) << "no code editor shown";
                                         auto inEditor = [&] { return Focus() && editor->isAncestorOf(Focus()); };
                                         // The dialog gives the code editor the keys as it opens.
                                         ASSERT_TRUE(waitUntil(inEditor, 5000)) << "the keys are on " << NameOf(Focus()).toStdString();
                                         if (std::string(key) != "Escape") {
                                             EXPECT_TRUE(KeyMovesFocus(key) && !inEditor())
                                                 << key << " stays in the code editor";
                                             EXPECT_TRUE(dialog && dialog->isAncestorOf(Focus()))
                                                 << key << " left the dialog for " << NameOf(Focus()).toStdString();
                                             // The code editor is a Tab stop: the key back returns to it.
                                             const char* back = std::string(key) == "Tab" ? "shift+Tab" : "Tab";
                                             EXPECT_TRUE(dialog && KeyMovesFocus(back) && waitUntil(inEditor, 5000))
                                                 << back << " after " << key << " does not come back to the code editor: the keys are on "
                                                 << NameOf(Focus()).toStdString();
                                         }
                                         if (std::string(key) == "Tab" && dialog) {
                                             // Tab and Shift+Tab go round the whole dialog, the editor
                                             // in its place on the screen; Escape closes it.
                                             const QStringList problems = DialogByKeysProblems(dialog);
                                             EXPECT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("\n  ")).toStdString();
                                         } else {
                                             Key("Escape");
                                         }
                                         closed = waitUntil([&] { return !dialog || !dialog->isVisible(); }, 5000);
                                         if (dialog && dialog->isVisible())
                                             dialog->close();
                                     });
        // The main window takes the keys back from the dialog that closed
        // before: with no window manager the toolkit asks the X server for
        // them with the time of the last event it read, which the server
        // passes over when the dialog's window went after it (a busy
        // machine); a request made again gets through.
        ASSERT_TRUE(tometest::showAndActivate(form.get()));
        Box()->setFocus();
        Key("ctrl+h");
        EXPECT_TRUE(waitUntil([&] { return answer.answered(); }, 10000))
            << "Ctrl+H opened nothing; the keys are on " << NameOf(Focus()).toStdString() << ", active: "
            << (QApplication::activeWindow() ? NameOf(QApplication::activeWindow()).toStdString() : std::string("none"));
        EXPECT_TRUE(closed) << "Escape left the dialog open";
        EXPECT_EQ(objects(), objectsBefore) << "Escape inserted an object";
    }
    {
        SCOPED_TRACE("Propiedades de la Página, Pass: the book options open on the passwords tab");
        QString tabShown;
        tometest::ModalAnswer options([](QWidget* w) { return w->inherits("TFopzHyp"); },
                                      [&](QWidget* shown) {
                                          const QPointer<QWidget> dialog(shown);
                                          waitUntil([&] { return dialog && dialog->isActiveWindow(); }, 5000);
                                          if (auto* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("PageControl1")))
                                              tabShown = tabs->tabText(tabs->currentIndex());
                                          CloseByEscape(dialog);
                                      });
        tometest::ModalAnswer answer([](QWidget* w) { return w->inherits("TFpropTesto"); },
                                     [&](QWidget* shown) {
                                         const QPointer<QWidget> dialog(shown);
                                         waitUntil([&] { return dialog && dialog->isActiveWindow(); }, 5000);
                                         ASSERT_TRUE(TabTo(QStringLiteral("Bpass"))) << "Tab never reaches Pass:";
                                         Key("space");
                                         EXPECT_TRUE(waitUntil([&] { return options.answered(); }, 10000))
                                             << "Pass: opened nothing";
                                         if (dialog)
                                             CloseByEscape(dialog);
                                     });
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Hipertexto", "Propiedades de la página"}));
        EXPECT_TRUE(answer.answered());
        EXPECT_EQ(tabShown.toStdString(), "Contrase\xC3\xB1""a");
    }
    {
        SCOPED_TRACE("Opciones de Programa: Return is Ok, the reset question says No");
        bool accepted = false;
        tometest::ModalAnswer reset(tometest::messageBoxSaying(QStringLiteral("reset")), [](QWidget* box) {
            auto* message = qobject_cast<QMessageBox*>(box);
            ASSERT_TRUE(message);
            EXPECT_EQ(message->defaultButton(), message->button(QMessageBox::No));
            Key("Return");
            waitUntil([&] { return !box->isVisible(); }, 5000);
        });
        tometest::ModalAnswer answer([](QWidget* w) { return w->inherits("TFopzProg"); },
                                     [&](QWidget* shown) {
                                         const QPointer<QWidget> dialog(shown);
                                         ASSERT_TRUE(TabTo(QStringLiteral("BdelReg")))
                                             << "Tab never reaches the reset button";
                                         Key("space");
                                         EXPECT_TRUE(waitUntil([&] { return reset.answered(); }, 5000));
                                         EXPECT_FALSE(FormPlacementsStopped()) << "Return in the question reset";
                                         ASSERT_TRUE(waitUntil([&] { return !dialog || dialog->isActiveWindow(); }, 5000));
                                         ASSERT_TRUE(dialog) << "the dialog went";
                                         ASSERT_TRUE(KeyMovesFocus("Tab"));
                                         while (!qobject_cast<QLineEdit*>(Focus()) && !qobject_cast<QAbstractSpinBox*>(Focus()))
                                             if (!KeyMovesFocus("Tab"))
                                                 break;
                                         ASSERT_TRUE(Focus()) << "no field";
                                         const QPointer<QWidget>& open = dialog;
                                         Key("Return");
                                         accepted = waitUntil([&] { return !open || !open->isVisible(); }, 5000);
                                         if (open && open->isVisible())
                                             CloseByEscape(dialog);
                                     });
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Opciones", "Opciones de Programa"}));
        EXPECT_TRUE(answer.answered());
        EXPECT_TRUE(accepted) << "Return in a field did not press Ok";
        EXPECT_FALSE(FormPlacementsStopped());
    }
    {
        SCOPED_TRACE("Estilos: the list first, alignment by arrows");
        tometest::ModalAnswer answer([](QWidget* w) { return w->inherits("TFstili"); },
                                     [](QWidget* shown) {
                                         const QPointer<QWidget> dialog(shown);
                                         EXPECT_TRUE(waitUntil([] { return NameOf(Focus()) == "NXHstili"; }, 3000))
                                             << "first focus: " << NameOf(Focus()).toStdString();
                                         CheckRound(dialog);
                                         CloseByEscape(dialog);
                                     });
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Formato", "Estilos"}));
        EXPECT_TRUE(answer.answered());
    }
    {
        SCOPED_TRACE("Estilo nuevo: the name first, alignment by arrows");
        tometest::ModalAnswer answer(
            [](QWidget* w) { return w->inherits("TFstili"); },
            [](QWidget* shown) {
                const QPointer<QWidget> dialog(shown);
                EXPECT_TRUE(waitUntil([] { return NameOf(Focus()) == "Enome"; }, 3000))
                    << "first focus: " << NameOf(Focus()).toStdString();
                const QPointer<QLineEdit> name = dialog->findChild<QLineEdit*>(QStringLiteral("Enome"));
                ASSERT_TRUE(name);
                Key("ctrl+a");
                Key("Z");
                EXPECT_TRUE(waitUntil([&] { return name && name->text() == "Z"; }, 3000));
                ASSERT_TRUE(name) << "the dialog went";
                const QPointer<QTabWidget> tabs = dialog->findChild<QTabWidget*>();
                ASSERT_TRUE(tabs);
                // Tab to the page tabs, then right to "Párrafo".
                ASSERT_TRUE(TabTo(QStringLiteral("qt_tabwidget_tabbar")));
                Key("Right");
                ASSERT_TRUE(waitUntil([&] { return tabs && tabs->currentIndex() == 1; }, 3000));
                ASSERT_TRUE(dialog) << "the dialog went";
                auto* left = dialog->findChild<QAbstractButton*>(QStringLiteral("LeftAlign"));
                auto* right = dialog->findChild<QAbstractButton*>(QStringLiteral("RightAlign"));
                auto* centre = dialog->findChild<QAbstractButton*>(QStringLiteral("CenterAlign"));
                auto* justify = dialog->findChild<QAbstractButton*>(QStringLiteral("JustifyAlign"));
                ASSERT_TRUE(left && right && centre && justify);
                const QStringList group{"LeftAlign", "RightAlign", "CenterAlign", "JustifyAlign"};
                for (int presses = 0; presses < 30 && !group.contains(NameOf(Focus())); ++presses)
                    if (!KeyMovesFocus("Tab"))
                        break;
                ASSERT_TRUE(dialog) << "the dialog went";
                ASSERT_TRUE(group.contains(NameOf(Focus()))) << "Tab never reaches the alignment";
                for (QAbstractButton* expected : {right, centre, justify, left}) {
                    ASSERT_TRUE(dialog) << "the dialog went";
                    const QString from = NameOf(Focus());
                    Key("Right");
                    if (from == NameOf(expected))
                        continue;
                    EXPECT_TRUE(waitUntil([&] { return dialog && Focus() == expected && expected->isChecked(); }, 3000))
                        << "Right from " << from.toStdString() << " does not choose " << NameOf(expected).toStdString()
                        << "; focus on " << NameOf(Focus()).toStdString();
                }
                ASSERT_TRUE(dialog) << "the dialog went";
                for (QAbstractButton* b : {right, centre, justify})
                    EXPECT_FALSE(b->isChecked()) << NameOf(b).toStdString();
                CloseByEscape(dialog);
            });
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Formato", "Estilo nuevo"}));
        EXPECT_TRUE(answer.answered());
    }
    {
        SCOPED_TRACE("Tabla nueva: the pattern list keeps the focus");
        ASSERT_TRUE(tometest::showAndActivate(form.get()));
        Box()->setFocus();
        tometest::ModalAnswer answer([](QWidget* w) { return w->inherits("TFnewTab"); },
                                     [](QWidget* shown) {
                                         const QPointer<QWidget> dialog(shown);
                                         const QPointer<QListWidget> list = dialog->findChild<QListWidget*>(QStringLiteral("ListBox1"));
                                         ASSERT_TRUE(list);
                                         EXPECT_TRUE(waitUntil([&] { return Focus() == list; }, 5000))
                                             << "first focus: " << NameOf(Focus()).toStdString();
                                         for (int row = 1; row <= 3; ++row) {
                                             Key("Down");
                                             EXPECT_TRUE(waitUntil([&] { return list && list->currentRow() == row; }, 3000))
                                                 << "Down did not reach row " << row << "; focus on "
                                                 << NameOf(Focus()).toStdString();
                                         }
                                         CheckRound(dialog);
                                         CloseByEscape(dialog);
                                     });
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Insertar", "Tabla"}));
        EXPECT_TRUE(answer.answered());
    }
    {
        SCOPED_TRACE("Enlace a: arrows walk the page list");
        ASSERT_TRUE(tometest::showAndActivate(form.get()));
        Box()->setFocus();
        ASSERT_TRUE(waitUntil([&] { return Focus() == Box(); }, 3000));
        ASSERT_TRUE(KeysSelect(Box(), "ctrl+Home", "0:0-0:0"));
        ASSERT_TRUE(KeysSelect(Box(), "shift+End", "0:0-0:16")); // "Hola mundo claro"
        tometest::ModalAnswer answer([](QWidget* w) { return w->inherits("TFCollega"); },
                                     [](QWidget* shown) {
                                         const QPointer<QWidget> dialog(shown);
                                         const QPointer<QWidget> pages = dialog->findChild<QWidget*>(QStringLiteral("NXHListViewPag"));
                                         ASSERT_TRUE(pages);
                                         const QPointer<QAbstractItemView> list = qobject_cast<QAbstractItemView*>(pages);
                                         ASSERT_TRUE(list);
                                         // The dialog fills its page list again a moment after it
                                         // opens: the arrows are tried on the list it settles with.
                                         const QPointer<TFCollega> links = qobject_cast<TFCollega*>(shown);
                                         ASSERT_TRUE(links);
                                         ASSERT_TRUE(waitUntil([&] { return !links || !links->StartTimer().Pending(); }, 10000));
                                         for (int presses = 0; presses < 20 && Focus() != pages; ++presses)
                                             if (!KeyMovesFocus("Tab"))
                                                 break;
                                         ASSERT_EQ(Focus(), pages) << "Tab never reaches the page list";
                                         const int rows = list->model()->rowCount();
                                         ASSERT_GE(rows, 2);
                                         Key("Home");
                                         ASSERT_TRUE(waitUntil([&] { return list && list->currentIndex().row() == 0; }, 10000));
                                         for (int row = 1; row < rows; ++row) {
                                             Key("Down");
                                             EXPECT_TRUE(waitUntil([&] { return list && list->currentIndex().row() == row; }, 10000))
                                                 << "Down did not reach row " << row << "; focus on "
                                                 << NameOf(Focus()).toStdString();
                                             EXPECT_EQ(Focus(), pages);
                                         }
                                         CloseByEscape(dialog);
                                     });
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Insertar", "Enlace"}));
        EXPECT_TRUE(answer.answered());
    }
    {
        SCOPED_TRACE("Buscar / Remplazar: Return moves on, then replaces");
        ASSERT_TRUE(tometest::showAndActivate(form.get()));
        Box()->setFocus();
        ASSERT_TRUE(waitUntil([&] { return Focus() == Box(); }, 3000));
        ASSERT_TRUE(KeysSelect(Box(), "ctrl+Home", "0:0-0:0"));
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Editar", "Buscar / Remplazar"}));
        QWidget* find = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->inherits("TFcerca") && w->isVisible() && w->isActiveWindow())
                    find = w;
            return find != nullptr;
        }));
        auto* source = find->findChild<QComboBox*>(QStringLiteral("EsostSrc"));
        auto* target = find->findChild<QComboBox*>(QStringLiteral("EsostDest"));
        ASSERT_TRUE(source && target);
        ASSERT_TRUE(waitUntil([&] { return Focus() == source || (Focus() && source->isAncestorOf(Focus())); }, 3000))
            << NameOf(Focus()).toStdString();
        Type(QStringLiteral("mundo"));
        ASSERT_TRUE(waitUntil([&] { return source->currentText() == "mundo"; }, 3000));
        Key("Return");
        EXPECT_TRUE(waitUntil([&] { return Focus() == target || (Focus() && target->isAncestorOf(Focus())); }, 3000))
            << "Return in the search box left the focus on " << NameOf(Focus()).toStdString();
        Type(QStringLiteral("Chau"));
        ASSERT_TRUE(waitUntil([&] { return target->currentText() == "Chau"; }, 3000));
        Key("Return");
        EXPECT_TRUE(waitUntil([&] { return authtest::Texts(Box()).find("Hola Chau claro") != std::string::npos; }, 5000))
            << authtest::Texts(Box());
        // "Partir de:" is a choice of two: Tab enters it on the checked one.
        const QStringList choices = ChoiceProblems(find);
        EXPECT_TRUE(choices.isEmpty()) << choices.join(QStringLiteral("\n")).toStdString();
        find->close();
    }
}

// A page with a picture and a 2 x 2 table.
std::string WriteObjectsBook(const QString& file)
{
    TNXHset book;
    book.NewBook();
    QByteArray png;
    {
        QImage dot(40, 30, QImage::Format_RGB32);
        dot.fill(Qt::darkGreen);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        dot.save(&buffer, "PNG");
    }
    TNXHoggetto* image = book.NewObject(TOggettiHel::immagine);
    image->Rec().Set(RecImage::FileName, std::string("hoja.png"));
    image->Rec().Set(RecImage::Width, 40);
    image->Rec().Set(RecImage::Height, 30);
    image->SetMemoryData(std::make_unique<TMemoryStream>(png.toStdString()));
    TNXHoggetto* picture = authtest::AddPictureWithZone(book, -1);
    picture->Rec().Set(RecPicture::MainImage, image->Index());
    TNXHoggetto* table = authtest::AddTable2x2(book);
    TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
    page->SetMemoryData(std::make_unique<TMemoryStream>(
        "<Z S0 >foto " + authtest::MarkOf(*picture) + " fin<Z S0 >" + authtest::MarkOf(*table)
        + "<Z S0 >a1<T><Z S0 >b1<T><Z S0 >a2<T><Z S0 >b2<T><Z S0 >fin de la tabla" + std::string(1, '\0')));
    const std::string name = authtest::S(file);
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

// The choices of the dialogs of a selected picture ("Posición") and of a
// table: Tab enters each on its checked button, the arrows move the choice.
void DialogKeyboardTest::CheckObjectChoices()
{
    OpenWindowOn(WriteObjectsBook(env.dir + "/objetos.nxh"));
    ASSERT_TRUE(Box());
    const QList<TMyyImage*> pictures = form->Editor()->findChildren<TMyyImage*>();
    ASSERT_EQ(pictures.size(), 1);
    const QList<TMyyTable*> tables = form->Editor()->findChildren<TMyyTable*>();
    ASSERT_EQ(tables.size(), 1);
    struct Opening {
        const char* dialog;
        QStringList menu;
        std::function<void()> select;
    };
    const Opening openings[] = {
        {"TFPropImm", {"Imágen", "Propiedades de la Imágen"},
         [&] {
             QTest::mouseClick(pictures[0], Qt::LeftButton, {}, QPoint(pictures[0]->width() / 2, pictures[0]->height() / 2));
             waitUntil([&] { return form->Editor()->SelectedControl() == pictures[0]; }, 5000);
         }},
        {"TFtabelle", {"Tabla", "Propiedades de Tabla/celda"},
         [&] {
             TNXHbox* cell = tables[0]->CellBox(0, 0);
             ASSERT_NE(cell, nullptr);
             QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(4, cell->height() / 2));
             waitUntil([&] { return cell->hasFocus(); }, 5000);
         }},
    };
    for (const Opening& o : openings) {
        SCOPED_TRACE(o.dialog);
        ASSERT_TRUE(tometest::showAndActivate(form.get()));
        o.select();
        QStringList problems;
        tometest::ModalAnswer answer([&](QWidget* w) { return w->inherits(o.dialog); },
                                     [&](QWidget* shown) {
                                         const QPointer<QWidget> dialog(shown);
                                         waitUntil([&] { return !dialog || (Focus() && Focus()->window() == dialog); }, 5000);
                                         if (dialog)
                                             problems = ChoiceProblems(dialog);
                                         if (dialog)
                                             CloseByEscape(dialog);
                                     });
        ASSERT_TRUE(tometest::clickMenu(form.get(), o.menu)) << "the menu item is missing or disabled";
        EXPECT_TRUE(waitUntil([&] { return answer.answered(); }, 5000)) << "the dialog did not open";
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("\n")).toStdString();
    }
}

TEST_F(DialogKeyboardTest, TheChoicesOfThePictureAndTableDialogsAreMadeByKeys)
{
    if (!realPointer::Available())
        GTEST_SKIP() << "xdotool is not installed";
    CheckObjectChoices();
}

// The same under a window manager, which gives the dialog the keyboard
// back when a window that a choice opened closes.
TEST_F(DialogKeyboardTest, TheChoicesOfThePictureAndTableDialogsAreMadeByKeysUnderAWindowManager)
{
    if (!realPointer::Available())
        GTEST_SKIP() << "xdotool is not installed";
    std::string why;
    if (!tometest::WindowManager::shared(why))
        GTEST_SKIP() << "no window manager: " << why;
    CheckObjectChoices();
}

// The spelling dialog at an unknown word, before and after the user edits
// it: Tab goes from the word's line to the suggestions, then down the
// column of buttons, and round again; Shift+Tab goes back the same way.
TEST_F(DialogKeyboardTest, TheSpellingDialogIsGoneRoundByKeysFieldsFirstThenItsColumnOfButtons)
{
    if (!realPointer::Available())
        GTEST_SKIP() << "xdotool is not installed";
    // A Spanish dictionary of the user's own that knows the page's words.
    const QString folder = env.dir + "/diccionarios";
    QDir().mkpath(folder);
    tometest::writeFile(folder + "/es_ES.aff", "SET UTF-8\nTRY aloh\n");
    tometest::writeFile(folder + "/es_ES.dic", "2\nhola\nmundo\n");
    WriteOption("SpellPath", authtest::S(folder) + "/");
    WriteOption("SpellDisable", "0");
    WriteSetting("orto", "lang", "3082");
    WriteSetting("orto", "auto", "0");
    OpenWindowOn(authtest::WriteBook(env.dir + "/ortografia.nxh", {"holaa mundo"}));
    ASSERT_TRUE(Box());

    // The controls Tab meets, in the order the dialog shows them: the
    // field, the list, then the buttons shown, top to bottom.
    const auto expectedRound = [](TKoSpellerDialog* d) {
        std::vector<QWidget*> order;
        for (QWidget* w : std::initializer_list<QWidget*>{d->Misspelling, d->Variants, d->ChangeButton, d->ChangeAllButton,
                                                          d->SkipButton, d->SkipAllButton, d->AddButton, d->DelButton,
                                                          d->CancelEdit, d->StartButton, d->Bresume, d->BSalta,
                                                          d->CancelButton})
            if (w->isVisible() && w->isEnabled())
                order.push_back(w);
        return order;
    };
    // The round from the word's line, forward and back.
    const auto checkRound = [&](TKoSpellerDialog* d, const char* when) {
        SCOPED_TRACE(when);
        ASSERT_TRUE(TabOnto([d](const QWidget* w) { return w == d->Misspelling; })) << "Tab never reaches the word";
        const std::vector<QWidget*> expected = expectedRound(d);
        const std::vector<QWidget*> forward = GoRound(true);
        EXPECT_EQ(NamesOf(forward).toStdString(), NamesOf(expected).toStdString());
        std::vector<QWidget*> back{expected.front()};
        back.insert(back.end(), expected.rbegin(), expected.rend() - 1);
        EXPECT_EQ(NamesOf(GoRound(false)).toStdString(), NamesOf(back).toStdString());
    };
    QString edited;
    tometest::ModalAnswer speller(
        [](QWidget* w) {
            auto* d = qobject_cast<TKoSpellerDialog*>(w);
            return d && d->Variants->count() > 0 && d->ChangeButton->isEnabled();
        },
        [&](QWidget* w) {
            const QPointer<TKoSpellerDialog> d = static_cast<TKoSpellerDialog*>(w);
            waitUntil([&] { return !d || (Focus() && Focus()->window() == d); }, 5000);
            ASSERT_TRUE(d);
            checkRound(d, "at the unknown word");
            ASSERT_TRUE(d) << "the dialog went";
            // The user edits the word: "Cancelar Edición" shows.
            ASSERT_TRUE(TabOnto([&](const QWidget* f) { return f == d->Misspelling; }));
            for (const char* key : {"Home", "Right", "Right", "x"})
                Key(key);
            waitUntil([&] { return !d || d->CancelEdit->isVisible(); }, 5000);
            ASSERT_TRUE(d) << "the dialog went";
            ASSERT_TRUE(d->CancelEdit->isVisible()) << "the edit did not show Cancelar Edición";
            edited = d->Misspelling->toPlainText();
            checkRound(d, "after an edit");
            ASSERT_TRUE(d) << "the dialog went";
            // Cancelar ends the check.
            ASSERT_TRUE(TabOnto([&](const QWidget* f) { return f == d->CancelButton; }));
            Key("space");
            waitUntil([&] { return !d || !d->isVisible(); }, 5000);
            if (d && d->isVisible())
                d->close();
        });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Herramientas", "Control de ortografía de la página"}));
    ASSERT_TRUE(waitUntil([&] { return speller.answered(); })) << "no spelling dialog with a suggestion";
    EXPECT_TRUE(edited.startsWith(QStringLiteral("hoxlaa"))) << edited.toStdString();
    ASSERT_TRUE(waitUntil([&] { return !QApplication::activeModalWidget(); })) << "the dialog stayed open";
}

// The dialogs whose controls stand in columns (a list or a tree with its
// buttons under it, a preview with its own beside it), and the e-book's
// licence box: Tab and Shift+Tab go round them in screen order, each
// column read down before the next.
TEST_F(DialogKeyboardTest, DialogsInColumnsGoRoundInScreenOrder)
{
    if (!realPointer::Available())
        GTEST_SKIP() << "xdotool is not installed";
    env.env.set("XDG_DATA_HOME", env.dir + "/data");
    WriteOption("comprss", "0");
    // The e-book's parts, where the program finds them.
    const QString shipped = QFileInfo(QStringLiteral(TOMESCRIBE_PATH)).absolutePath() + "/EbookUtils/";
    QDir().mkpath(env.dir + "/prog/EbookUtils");
    for (const char* name : {"tomesfx", "tomeviewer", "!!licenseE.txt"})
        ASSERT_TRUE(QFile::copy(shipped + name, env.dir + "/prog/EbookUtils/" + name)) << name;
    // The printer chosen once in the printer setup is a PDF file.
    struct PrinterRunner {
        ~PrinterRunner() { SetPrinterDialogRunner(nullptr); }
    } const printerRunner;
    const QString pdf = env.dir + "/columnas.pdf";
    SetPrinterDialogRunner([pdf](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    OpenWindowOn(authtest::WriteBook(env.dir + "/columnas.nxh", {"Hola mundo claro", "segunda"}));
    ASSERT_TRUE(Box());
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Configuraci\u00f3n de la impresora"}));
    struct Opening {
        const char* dialog;
        QStringList menu;
    };
    const Opening openings[] = {
        {"TFprint", {"Archivo", "P\u00e1gina y orden predefinidos - TOC"}},
        {"TFprint", {"Archivo", "Imprimir"}},
        {"TFErr", {"Archivo", "Guardar ebook/elibro autoejecutable"}},
    };
    for (const Opening& o : openings) {
        SCOPED_TRACE(o.menu.join(QStringLiteral(" > ")).toStdString());
        ASSERT_TRUE(tometest::showAndActivate(form.get()));
        QStringList problems;
        tometest::ModalAnswer noLinks(tometest::messageBoxSaying(QString::fromUtf8("No se ha colocado ning\u00fan enlace")),
                                      [](QWidget* w) { tometest::clickBoxButton(w, QMessageBox::Ok); });
        tometest::ModalAnswer save(tometest::fileDialog(),
                                   [&](QWidget* w) { tometest::answerFileDialog(w, env.dir + "/columnas.exe"); });
        tometest::ModalAnswer answer([&](QWidget* w) { return w->inherits(o.dialog); },
                                     [&](QWidget* shown) { problems = DialogByKeysProblems(shown); });
        ASSERT_TRUE(tometest::clickMenu(form.get(), o.menu)) << "the menu item is missing or disabled";
        EXPECT_TRUE(waitUntil([&] { return answer.answered(); }, 20000)) << "the dialog did not open";
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("\n  ")).toStdString();
        waitUntil([] { return !QApplication::activeModalWidget(); }, 5000);
    }
}

// "Opciones de Hipertexto", whose pages stand in two columns with a tall
// field or a radio group in the first: Tab reads each page row by row as
// it stands on the screen. On "Información" the tall "Otros datos" under
// "Versión" comes before the rows of check boxes under it; on "Ventana del
// Lector" the check boxes beside the radio group come before the size row
// under it.
TEST_F(DialogKeyboardTest, TheHypertextOptionsPagesGoRoundRowByRow)
{
    if (!realPointer::Available())
        GTEST_SKIP() << "xdotool is not installed";
    OpenWindowOn(authtest::WriteBook(env.dir + "/opciones.nxh", {"Hola mundo claro", "segunda"}));
    struct TPage {
        const char* control; // one that stands on the page
        std::vector<const char*> rows; // as the page reads, the radio group as "CBallscreen"
    };
    const TPage pages[] = {
        {"Evers", {"Evers", "Memo1", "cbReadOnly", "Epass", "CBcopy", "CBprint", "CBdeleteNXH", "CBshowLic", "Echarset"}},
        {"CBfull",
         {"CBallscreen", "CBfull", "CBviewTOC", "CBsize", "EsizeX", "EsizeY", "EposX", "EposY", "CBnoMainMenu",
          "CBnoToolbars", "CBnoTopBar", "CBpagetitle"}},
    };
    std::vector<std::string> wrong;
    tometest::ModalAnswer answer([](QWidget* w) { return w->inherits("TFopzHyp"); }, [&](QWidget* shown) {
        for (const TPage& page : pages) {
            QWidget* control = shown->findChild<QWidget*>(QLatin1String(page.control));
            if (!control) {
                wrong.push_back(std::string("no ") + page.control);
                continue;
            }
            const QString shownPage = ShowPageOf(control, shown);
            if (!shownPage.isEmpty()) {
                wrong.push_back(shownPage.toStdString());
                continue;
            }
            QWidget* group = shown->findChild<QWidget*>(QStringLiteral("CBallscreen"));
            const auto name = [&](const QWidget* w) {
                return group && group->isAncestorOf(w) ? QStringLiteral("CBallscreen") : w->objectName();
            };
            // The rows that Tab should reach as the page stands.
            QStringList expected;
            for (const char* row : page.rows) {
                auto* w = shown->findChild<QWidget*>(QLatin1String(row));
                if (w && w->isVisible() && w->isEnabled())
                    expected << QLatin1String(row);
            }
            // Tab into the page, then round it; the rows as Tab met them.
            TabOnto([&](const QWidget* f) { return f && control->parentWidget()->isAncestorOf(f); });
            QStringList met;
            for (QWidget* w : GoRound(true))
                if (expected.contains(name(w)) && !met.contains(name(w)))
                    met << name(w);
            // Going round may start anywhere.
            const auto first = std::find(met.begin(), met.end(), expected.front());
            if (first != met.end())
                std::rotate(met.begin(), first, met.end());
            if (met != expected)
                wrong.push_back(std::string(page.control) + "'s page: Tab goes " + met.join(", ").toStdString()
                                + ", the page reads " + expected.join(", ").toStdString());
        }
        CloseByEscape(shown);
    });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Hipertexto", "Propiedades del corriente hipertexto..."}));
    ASSERT_TRUE(waitUntil([&] { return answer.answered(); }, 20000)) << "the dialog did not open";
    for (const std::string& w : wrong)
        ADD_FAILURE() << w;
}

// The chapter tree beside the page: what a double click on a node does,
// Return on that node chosen by keys does too, each time from the first
// page with the node of the last one chosen in the tree.
TEST_F(DialogKeyboardTest, ReturnOnAChapterTreeNodeDoesWhatItsDoubleClickDoes)
{
    if (!realPointer::Available())
        GTEST_SKIP() << "xdotool is not installed";
    const std::string file = authtest::S(env.dir + "/arbol.nxh");
    {
        TNXHset book;
        book.NewBook();
        book.Header().Set(BookHdr::ShowChapterTree, uint8_t(1));
        for (const char* name : {"Portada", "Segunda", "Tercera"}) {
            TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
            page->SetName(name);
            page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >" + std::string(name) + std::string(1, '\0')));
        }
        ASSERT_TRUE(SaveBook(book, file, 2, false));
    }
    OpenWindowOn(file);
    TNXHorderedTree* tree = form->ChapterTree();
    ASSERT_TRUE(tree && tree->isVisible());
    const auto nodeOf = [&](const char* name) -> QTreeWidgetItem* {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0) == QLatin1String(name))
                return *it;
        return nullptr;
    };
    ASSERT_TRUE(nodeOf("Tercera"));
    TableRules rules;
    rules.mainPlace = [&] { return QStringLiteral("the page ") + QString::number(form->Editor()->MainPageNumber()); };
    rules.restore = [&] {
        Reopen(0);
        if (QTreeWidgetItem* node = nodeOf("Tercera"))
            tree->setCurrentItem(node);
        EXPECT_TRUE(tometest::showAndActivate(form.get()));
    };
    QString notes;
    const QStringList problems = ListOfWindowProblems(form.get(), tree, rules, notes);
    std::cout << "[ tree ] " << notes.toStdString() << "\n";
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}

// The objects on page 5 of the examples book: what a double click on the
// picture, a zone of it, the table or the form's field does (a window it
// opens, the page it follows a link to), the keys do too. The object
// clicked has the keys; Shift+F10 opens its pop-up, and an entry of it that
// asks something (its caption ends with "...") or follows a link, reached
// by the arrows and chosen by Return, does the same. Each try starts from
// the book as saved, on page 5. Under a window manager, real pointer and
// keys.
TEST_F(DialogKeyboardTest, WhatADoubleClickOnAnObjectOfThePageDoesItsPopUpDoesByKeys)
{
    std::string why;
    if (!tometest::WindowManager::shared(why))
        GTEST_SKIP() << "no window manager: " << why;
    if (!realPointer::Available())
        GTEST_SKIP() << "xdotool is not installed";
    const std::string file = authtest::S(env.dir + "/ejemplos.nxh");
    {
        TNXHset examples;
        BuildExamplesBook(examples);
        ASSERT_TRUE(SaveBook(examples, file, 2, false));
    }
    OpenWindowOn(file);
    // The object and the point of it used, on page 5 shown afresh.
    using TFind = std::function<QWidget*()>;
    const TFind picture = [&]() -> QWidget* { return tometest::OnlyChild<TMyyImage>(form->Editor()); };
    const TFind zone = [&]() -> QWidget* {
        QWidget* p = picture();
        const QList<TMyyZona*> zones = p ? p->findChildren<TMyyZona*>() : QList<TMyyZona*>();
        return zones.isEmpty() ? nullptr : zones.front();
    };
    const TFind table = [&]() -> QWidget* { return tometest::OnlyChild<TMyyTable>(form->Editor()); };
    const TFind field = [&]() -> QWidget* {
        for (TMyyEdit* e : form->Editor()->findChildren<TMyyEdit*>())
            if (e->isVisible())
                return e;
        return nullptr;
    };
    struct TObject {
        const char* name;
        TFind find;
        std::function<QPoint(QWidget*)> at;
    };
    const std::vector<TObject> objects = {
        {"the picture", picture, [](QWidget* w) { return QPoint(w->width() / 2, w->height() - 6); }},
        {"a zone", zone, [](QWidget* w) { return w->rect().center(); }},
        {"the table", table, [](QWidget*) { return QPoint(2, 2); }},
        {"the field", field, [](QWidget* w) { return w->rect().center(); }},
    };
    const auto page = [&] { return form->Editor()->MainPageNumber(); };
    // Page 5 afresh; the point of the object on the screen.
    const auto fresh = [&](const TObject& o, QPoint& at) {
        Reopen(5);
        QWidget* w = nullptr;
        if (!tometest::showAndActivate(form.get()) || !waitUntil([&] { return (w = o.find()) && w->isVisible(); }, 10000))
            return false;
        at = w->mapToGlobal(o.at(w));
        return true;
    };
    const QPoint away = form->mapToGlobal(QPoint(form->width() - 4, form->height() - 4));
    for (const TObject& o : objects) {
        SCOPED_TRACE(o.name);
        QPoint at;
        ASSERT_TRUE(fresh(o, at)) << "page 5 does not show " << o.name;
        // What the double click does.
        QStringList did;
        {
            TWindowsOpened opened(nullptr);
            ASSERT_TRUE(pointergestures::DoubleClick(at));
            waitUntil([&] { return !opened.opened.isEmpty() || page() != 5; }, 5000);
            waitUntil([] { return !QApplication::activeModalWidget(); }, 5000);
            did = opened.opened;
        }
        if (page() != 5)
            did << QStringLiteral("takes the main window to the page ") + QString::number(page());
        std::cout << "[ objects ] " << o.name << ": a double click "
                  << (did.isEmpty() ? std::string("does nothing") : did.join(QStringLiteral(", ")).toStdString()) << "\n";
        if (did.isEmpty())
            continue;
        // The entries of the pop-up that ask something or follow a link,
        // tried one by one until one does the same.
        QStringList tried;
        bool same = false;
        for (int entry = 0; !same && entry < 40; ++entry) {
            ASSERT_TRUE(fresh(o, at));
            ASSERT_TRUE(pointergestures::Click(at));
            QWidget* object = o.find();
            ASSERT_TRUE(waitUntil([&] { return object && Focus() && (Focus() == object || object->isAncestorOf(Focus())); }, 10000))
                << "the click does not give the keys to " << o.name << ": they are on " << NameOf(Focus()).toStdString();
            ASSERT_TRUE(pointergestures::MoveTo(away));
            Key("shift+F10");
            QMenu* menu = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (menu = tometest::OpenPopupMenu()) != nullptr; }, 5000))
                << "Shift+F10 opens no pop-up on " << o.name;
            std::vector<QAction*> offered;
            for (QAction* a : menu->actions()) {
                const QString caption = a->text().remove(QLatin1Char('&')).trimmed();
                if (a->isVisible() && a->isEnabled() && !a->isSeparator() && !a->menu()
                    && (caption.endsWith(QLatin1String("...")) || caption.startsWith(QLatin1String("Seguir"))))
                    offered.push_back(a);
            }
            if (entry >= static_cast<int>(offered.size())) {
                Key("Escape");
                waitUntil([] { return tometest::OpenPopupMenu() == nullptr; }, 5000);
                break;
            }
            QAction* wanted = offered[static_cast<size_t>(entry)];
            for (int presses = 0; presses < 40 && menu->isVisible() && menu->activeAction() != wanted; ++presses) {
                QAction* before = menu->activeAction();
                Key("Down");
                waitUntil([&] { return menu->activeAction() != before; }, 5000);
            }
            ASSERT_EQ(menu->activeAction(), wanted) << "the arrows do not reach " << wanted->text().toStdString();
            tried << wanted->text().remove(QLatin1Char('&'));
            QStringList keyed;
            {
                TWindowsOpened opened(nullptr);
                Key("Return");
                waitUntil([&] { return !opened.opened.isEmpty() || page() != 5; }, 5000);
                waitUntil([] { return !QApplication::activeModalWidget(); }, 5000);
                keyed = opened.opened;
            }
            if (page() != 5)
                keyed << QStringLiteral("takes the main window to the page ") + QString::number(page());
            same = keyed == did;
        }
        EXPECT_TRUE(same) << "a double click on " << o.name << " " << did.join(QStringLiteral(", ")).toStdString()
                          << "; no entry of its pop-up does it by keys (tried: "
                          << tried.join(QStringLiteral(", ")).toStdString() << ")";
    }
}

// --- every dialog the menus open ------------------------------------------

// The book's bytes without its save counter, which every save counts up.
QByteArray WithoutSaveCounter(QByteArray bytes)
{
    constexpr int kSaveCounterAt = 1632;
    if (bytes.size() >= kSaveCounterAt + 4)
        bytes.replace(kSaveCounterAt, 4, QByteArray(4, '\0'));
    return bytes;
}

// Entries that end with "..." but that the table does not open, and why.
struct SkippedEntry {
    const char* name;
    const char* reason;
};
const SkippedEntry kSkippedEntries[] = {
    {"Trovafile1", "asks for a folder (a file dialog)"},
    {"Nuovoda1", "replaces the open book (its dialog passes the table when opened alone)"},
    {"Newebookimportingdocrtf1", "a file dialog that replaces the open book"},
    {"Openebook1", "a file dialog that replaces the open book"},
    {"Linktofollowingpage1", "links the selected text at once, no dialog"},
    {"DownloadImageEditingSoftware1", "opens the web browser"},
    {"Contactus1", "opens the mail program"},
    {"Mostrademo1", "starts the demo book in another program"},
    {"Esempiineditor1", "opens another book in this window"},
    {"Esempi1", "starts the reading program"},
    {"LealtreversionidiVorta1", "opens the web browser"},
};

const char* SkipReason(const QString& name)
{
    for (const SkippedEntry& e : kSkippedEntries)
        if (name == QLatin1String(e.name))
            return e.reason;
    return nullptr;
}

// A menu of the table, or one part of a long one: each part is a run of
// its own, which keeps a run short on a busy machine.
struct TablePart {
    const char* menu;
    int part = 0;
    int parts = 1;
};

void PrintTo(const TablePart& p, std::ostream* out)
{
    *out << '"' << p.menu << '"';
    if (p.parts > 1)
        *out << ", part " << p.part + 1 << " of " << p.parts;
}

class DialogTableTest : public DialogKeyboardTest, public ::testing::WithParamInterface<TablePart> {};

// Every dialog that an entry of the menu opens is checked by keys; the
// book saved at the end is the book saved at the start.
TEST_P(DialogTableTest, EveryDialogOfTheMenuGoesRoundByKeys)
{
    if (!realPointer::Available())
        GTEST_SKIP() << "xdotool is not installed";
    const QString bookFile = env.dir + "/tabla.nxh";
    OpenWindowOn(authtest::WriteBook(bookFile, {"Hola mundo claro", "segunda"}));
    ASSERT_TRUE(Box());
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
    const QByteArray savedBefore = FileBytes(bookFile);
    ASSERT_FALSE(savedBefore.isEmpty());

    QMenu* menu = nullptr;
    for (QAction* a : form->menuBar()->actions())
        if (a->menu() && a->menu()->objectName() == QLatin1String(GetParam().menu))
            menu = a->menu();
    ASSERT_TRUE(menu) << GetParam().menu;
    // A list whose double click chooses what the dialog offers changes the
    // book: the book saved at the start is opened again after, on its page.
    const int32_t startPage = form->Editor()->MainPageNumber();
    const std::vector<Outcome> outcomes = OpenEveryDialog(
        form.get(), menu,
        {[](const QAction* entry) { return SkipReason(entry->objectName()); }, GetParam().part, GetParam().parts,
         [this] { return QStringLiteral("the page ") + QString::number(form->Editor()->MainPageNumber()); },
         [this, startPage] {
             Reopen(startPage);
             EXPECT_TRUE(tometest::showAndActivate(form.get()));
         }});
    std::cout << "[ table ] " << ::testing::PrintToString(GetParam()) << "\n";
    for (const Outcome& o : outcomes)
        std::cout << "[ table ]   " << o.entry.toStdString() << ": " << o.what.toStdString() << "\n";

    ASSERT_TRUE(tometest::showAndActivate(form.get()));
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
    const QByteArray savedAfter = FileBytes(bookFile);
    if (WithoutSaveCounter(savedAfter) != WithoutSaveCounter(savedBefore)) {
        // Both books stay beside each other for a look at what changed.
        QFile before(bookFile + QStringLiteral(".before"));
        if (before.open(QIODevice::WriteOnly))
            before.write(savedBefore);
        ADD_FAILURE() << "the dialogs closed by Escape changed the book (" << savedBefore.size() << " bytes, now "
                      << savedAfter.size() << "): " << bookFile.toStdString() << " and .before";
    }
}

// Every window that an entry of the menu opens lies whole on the screen,
// its frame and title bar too, with its buttons in sight, under a window
// manager: on the usual screen, and on 1024 x 768 and 800 x 600 (the runs
// named after those screens).
TEST_P(DialogTableTest, EveryWindowOfTheMenuFitsTheScreen)
{
    std::string why;
    if (!tometest::WindowManager::shared(why))
        GTEST_SKIP() << "no window manager: " << why;
    if (!realPointer::Available())
        GTEST_SKIP() << "xdotool is not installed";
    OpenWindowOn(authtest::WriteBook(env.dir + "/pantalla.nxh", {"Hola mundo claro", "segunda"}));
    ASSERT_TRUE(Box());
    QMenu* menu = nullptr;
    for (QAction* a : form->menuBar()->actions())
        if (a->menu() && a->menu()->objectName() == QLatin1String(GetParam().menu))
            menu = a->menu();
    ASSERT_TRUE(menu) << GetParam().menu;
    TableRules rules{[](const QAction* entry) { return SkipReason(entry->objectName()); }, GetParam().part,
                     GetParam().parts, nullptr, nullptr};
    rules.placesOnly = true;
    rules.framed = true;
    const std::vector<Outcome> outcomes = OpenEveryDialog(form.get(), menu, rules);
    const QSize screen = form->screen()->size();
    std::cout << "[ table ] " << ::testing::PrintToString(GetParam()) << " on " << screen.width() << "x"
              << screen.height() << "\n";
    for (const Outcome& o : outcomes)
        std::cout << "[ table ]   " << o.entry.toStdString() << ": " << o.what.toStdString() << "\n";
}

INSTANTIATE_TEST_SUITE_P(Menus, DialogTableTest,
                         ::testing::Values(TablePart{"Ipertesto1", 0, 2}, TablePart{"Ipertesto1", 1, 2}, TablePart{"Formato1"}, TablePart{"Opzioni1"},
                                           TablePart{"Strumenti1"}, TablePart{"Inserisci1", 0, 2},
                                           TablePart{"Inserisci1", 1, 2}, TablePart{"EditMenu"},
                                           TablePart{"FileMenu", 0, 6}, TablePart{"FileMenu", 1, 6},
                                           TablePart{"FileMenu", 2, 6}, TablePart{"FileMenu", 3, 6},
                                           TablePart{"FileMenu", 4, 6}, TablePart{"FileMenu", 5, 6},
                                           TablePart{"HelpMenu"}, TablePart{"Visualizza1"}));

} // namespace dialogKeyboardTest
