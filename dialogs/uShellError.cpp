/*
 * Maps a numeric open result to one of four message forms and shows it in an error box; a result
 * outside the listed ones gives an empty text, which suppresses the box.
 */
#include "dialogs/uShellError.h"

#include "platform/MessageBox.h"

std::string ShellExecuteErrorText(int result, const std::string& file)
{
    switch (result) {
    case 2:
    case 3:
        return "Error al abrir el archivo: " + file;
    case 5:
        return "Access Denied: " + file;
    case 8:
    case 11:
    case 26:
    case 28:
    case 29:
    case 30:
    case 32:
        // The number leads the text: 8 becomes "8 Error on " and the file.
        return std::to_string(result) + " Error on " + file;
    case 27:
    case 31:
        return "It seems the viewer for the file is not present. File: " + file;
    default:
        return {};
    }
}

void ReportShellExecuteError(int result, const std::string& file)
{
    const std::string text = ShellExecuteErrorText(result, file);
    if (!text.empty())
        ShowError(text);
}
