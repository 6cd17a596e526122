#pragma once
// Drop-down lists of the installed fonts (with a mark before the scalable
// outline fonts) and of the 16 basic colours plus one of the user's choice.
// GUI thread only.
#include <QComboBox>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <string>

// The display name of a colour for lists and captions: the name is left as
// it is, so the basic entries carry no text and the colour captions end
// with their fixed words.
void GetColorName(uint32_t color, std::string& name);

enum TFontListOption : uint8_t {
    foAnsiOnly = 1,
    foTrueTypeOnly = 2,
    foFixedPitchOnly = 4,
    foNoOEMFonts = 8,
    foOEMFontsOnly = 16,
    foScalableOnly = 32,
};

class TFFontComboBox : public QComboBox {
public:
    explicit TFFontComboBox(QWidget* parent = nullptr);

    // The shown name. Writing selects the first entry equal to the name
    // without regard to case; a name that no installed font has selects no
    // entry, but the box still shows it (the text names a font this machine
    // lacks) and reading gives it back.
    QString FontName() const;
    void SetFontName(const QString& name);
    // Kept, but the list always holds every installed font.
    uint8_t Options() const { return m_options; }
    void SetOptions(uint8_t options);
    bool TrueTypeOnly() const { return m_options & foTrueTypeOnly; }
    void SetTrueTypeOnly(bool on);

    // Refills the list with the installed fonts and shows the name again;
    // the change fires when the font of the entry shown went away.
    virtual void Reset(const QString& name);
    // Whether the font is an outline font (it gets the mark).
    static bool IsTrueType(const QString& family);

    std::function<void(TFFontComboBox*)> OnChange;
    std::function<void(TFFontComboBox*)> OnClick;

protected:
    // The installed font families, in any order.
    virtual QStringList ScreenFonts() const;

private:
    void Click();
    void Change();

    bool m_updating = false;
    uint8_t m_options = 0;
};

class TFColorComboBox : public QComboBox {
public:
    explicit TFColorComboBox(QWidget* parent = nullptr);

    // Colours as 32-bit values with red in the low byte.
    uint32_t ColorValue() const { return m_colorValue; }
    void SetColorValue(uint32_t color);
    bool DisplayNames() const { return m_displayNames; }
    void SetDisplayNames(bool on);
    // The colour an entry holds.
    uint32_t EntryColor(int index) const;
    // The 16 basic colours and the custom entry ("§ Custom / +").
    virtual void PopulateList();

    // Where an entry draws its swatch.
    static QRect SwatchRect(const QRect& entry, bool displayNames);

    std::function<void(TFColorComboBox*)> OnChange;
    std::function<void(TFColorComboBox*)> OnClick;
    // Fires when the custom entry is chosen, before the colour is taken: its
    // handler lets the user pick a colour and writes ColorValue.
    std::function<void(TFColorComboBox*)> OnCustomColor;

    static const uint32_t kBasicColors[16];

protected:
    virtual void Click();

private:
    void Change();

    uint32_t m_colorValue = 0;
    bool m_displayNames = true;
};

// A colour as Qt shows it, and back.
QColor ColorOf(uint32_t color);
uint32_t ColorValueOf(const QColor& color);
