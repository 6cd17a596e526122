#pragma once
// What a printed PDF holds, read by poppler's tools (pdfinfo, pdftotext):
// an oracle of its own for the print tests.
#include <QString>

namespace tometest {

// Whether pdfinfo and pdftotext are installed.
bool HasPdfTools();
// What pdfinfo prints of the file.
QString PdfInfo(const QString& path);
// The number of pages pdfinfo finds (0 when it finds none).
int PdfPageCount(const QString& path);
// The text of one page (from 1), or of every page when page is 0; with
// layout, pdftotext keeps the text's places on the sheet.
QString PdfText(const QString& path, int page = 0, bool layout = false);

} // namespace tometest
