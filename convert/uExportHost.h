#pragma once
// What the export dialog needs of the main window: its book, its converters,
// the page its page view shows, the page-choice dialog, the office converter,
// the shell and the help. The program gives the main window's; tests give a
// fake.
#include "book/uNXHoggetto.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;
class TNXHset;
class TNXHtoHtml;
class TNXHtortf;
class TNXHtoTxt;
class TOfficeConverter;

class TExportHost {
public:
    virtual ~TExportHost() = default;

    virtual TNXHset* Book() = 0;
    virtual TNXHtoHtml& HtmlConverter() = 0;
    virtual TNXHtortf& RtfConverter() = 0;
    virtual TNXHtoTxt& TextConverter() = 0;
    virtual TOfficeConverter& OfficeConverter() = 0;

    // The page shown by the main page view (-1: none); an export sets -1
    // while it runs and puts the old value back.
    virtual int32_t MainPageNumber() = 0;
    virtual void SetMainPageNumber(int32_t page) = 0;

    // The page-choice dialog: the ids of the pages chosen there, empty when
    // it was cancelled.
    virtual std::vector<int32_t> ChoosePages(QWidget* parent) = 0;
    // Opens a folder or address with the desktop.
    virtual void OpenDocument(const std::string& pathOrUrl) = 0;
    virtual void OpenHelp() = 0;

    // --- what the e-book tabs open; a dialog that is not there leaves its
    // button disabled.
    virtual bool DialogAvailable(const std::string& /*dialogName*/) { return false; }
    // The tool download window: the path of the compiler it unpacked and
    // checked, empty when it was left or gave none.
    virtual std::string DownloadMobiCompiler(QWidget* /*parent*/) { return {}; }
    // The picture dialog for the cover: a picture of the book's album
    // (`registered`) or one made from a file on disk that the book does not
    // hold yet (`loose`); neither when it was cancelled.
    struct TPictureChoice {
        TNXHoggetto* registered = nullptr;
        std::unique_ptr<TNXHoggetto> loose;
    };
    virtual TPictureChoice ChoosePicture(QWidget* /*parent*/, int32_t /*preselectId*/) { return {}; }
    // The link dialog as a page picker: the id of the page chosen, none
    // when it was cancelled.
    virtual std::optional<int32_t> ChoosePage(QWidget* /*parent*/, int32_t /*initialPageId*/) { return std::nullopt; }
    // The book options dialog.
    virtual void ShowBookOptions(QWidget* /*parent*/) {}
    // The predefined page order, edited in the print dialog; the main
    // window's chapter tree shows it again afterwards.
    virtual void EditPageOrder(QWidget* /*parent*/) {}
};
