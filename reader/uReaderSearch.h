#pragma once
// The reading program's search commands: they open the find window
// ("TFcerca" from the dialog factory registry, its reading build, which
// finds without replacing) on the right tab, repeat the last search from
// the keyboard and run the toolbar's quick-search box. The window is made
// once and shown without waiting. It is reached through its properties
// "ActivePage" ("TSkey", "TSparola", "TSsost"), "Edit2" (the word),
// "BCNellaPaginaCaption" and "StatusText" (read), and its operations
// "BCNellaPaginaClick" and "BContinuaNellIpertestoClick". Without the
// registered window the commands stay disabled.
#include <QObject>

#include <memory>

class QAction;
class QDialog;
class QLineEdit;
class TMainForm;

class TReaderSearch : public QObject {
public:
    explicit TReaderSearch(TMainForm& form);
    ~TReaderSearch() override;

    void OpenFind(const char* tab);
    // The keyword search: the word tab instead when the toolbar button
    // asks and the book has no keywords.
    void KeywordSearch(bool toolbar);
    void FindAgainInPage();
    void FindAgainInBook();
    // Enter in the quick-search box: true when the key is used up.
    bool QuickSearchKeyPress(QLineEdit* box);
    // The toolbar's box, enabled when the find window is there.
    void AttachQuickSearch(QLineEdit* box);

    QDialog* FindDialog() const { return m_find.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool EnsureDialog();
    // Shows the dialog restored and in front, the keyboard in its search
    // box.
    void Present();
    QString ActivePage() const;
    void Call(const char* operation);

    TMainForm& m_form;
    std::unique_ptr<QDialog> m_find;
    // From a search of the quick-search box until the next key in it: the
    // page view, which takes the keyboard whenever it shows a page, gives
    // it back to the box.
    bool m_boxKeepsKeys = false;
};
