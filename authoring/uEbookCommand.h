#pragma once
// The main window's command that saves the open book as a stand-alone
// e-book: one executable holding the reading program, the book and the
// licence, which installs the book wherever it is run.
class TMainForm;

class TEbookCommand {
public:
    // "Guardar ebook/elibro autoejecutable..." and the toolbar's "Ebook".
    static void SaveSFXebook1Click(TMainForm& form);
};
