#pragma once
// What the export dialog needs of the main window: its book, its converters,
// the page its page view shows, the page-choice dialog, the office converter,
// the shell and the help. The program gives the main window's; tests give a
// fake.
#include <cstdint>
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
};
