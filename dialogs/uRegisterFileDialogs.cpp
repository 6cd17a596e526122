/*
 * Registers the dialogs that deal with outside files, split in two functions so that a program can
 * enter the embedded-file dialog alone.
 */
#include "dialogs/uRegisterFileDialogs.h"

#include "dialogs/uEditImg.h"
#include "dialogs/uFiles.h"
#include "dialogs/uImgFromClip.h"
#include "dialogs/uTrovaFile.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"

#include <memory>

void RegisterFileDialogs()
{
    DialogFactories::Register("TFTrovaFile", [](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFTrovaFile>(parent);
    });
    DialogFactories::Register("TFimgFromClip", [](QWidget* parent, QObject* view) -> std::unique_ptr<QDialog> {
        auto* editor = qobject_cast<TInsiemeCornici*>(view);
        // This dialog gets the book, not the view; with no usable view it is still built, with a
        // null book.
        return std::make_unique<TFimgFromClip>(parent, editor ? editor->LinkedNXHset() : nullptr);
    });
    DialogFactories::Register("TFeditImg", [](QWidget* parent, QObject* view) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFeditImg>(parent, qobject_cast<TInsiemeCornici*>(view));
    });
    // The full set includes the reader's, so a program that calls this function does not need to
    // call the other one too.
    RegisterReaderFileDialogs();
}

void RegisterReaderFileDialogs()
{
    DialogFactories::Register("TFFiles", [](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFFiles>(parent);
    });
}
