#pragma once
// The style preview of the styles dialogs: a read-only page view over a
// private book that holds one working style and a sample page written in
// that style, with link runs so that the style's link formatting shows.
#include "pageview/uNXHCornice.h"

#include <functional>
#include <memory>

class TNXHset;
class TNXHoggetto;

class TNXHstyleView : public TNXHCustomFrameSet {
public:
    explicit TNXHstyleView(QWidget* owner = nullptr);
    ~TNXHstyleView() override;

    // The text of the sample page: three paragraphs in the working style.
    static const char* const kSampleText;

    // Copies a style of another book into the working style and shows the
    // sample in it; nil shows nothing. OnStyleChange fires either way.
    void ShowStyle(TNXHoggetto* style);
    // Copies the working style into a style object.
    void StoreStyle(TNXHoggetto* style);
    // Starts a new working style with a generated name; shows nothing.
    void NewStyle();

    TNXHset& PrivateBook() const { return *m_book; }
    TNXHoggetto* WorkingStyle() const { return m_style; }

    std::function<void(QObject* sender)> OnStyleChange;

private:
    void MakeWorkingStyle();

    std::unique_ptr<TNXHset> m_book;
    TNXHoggetto* m_style = nullptr; // the private book's
    int32_t m_samplePage = -1;
};
