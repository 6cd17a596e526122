#pragma once
// Run-time localisation of a form. Every form carries one TKoLanguager; the
// form's creation code hands it the form's localisation text and the
// languager replaces captions, hints, texts and list contents of the form and
// of the components below it by the values of that text.
//
// Localisation text (code page 1252 bytes), lines in pairs:
//   *_*label1_caption            key: "*" section "*" item, any case
//    Abrir                       value: one leading blank, then a one-line text
// Text properties use section "_" and item component + "_" + property;
// string lists section "_." + component + "_" + property with items "count",
// "item0", "item1", ...; collections (columns) the same section with items
// "item" + number + "_" + the item's property.
//
// Components are found by objectName (compared without case). A property is
// taken from the component's own Qt property of that name when it has one
// (QString for a text, QStringList for a list, QVariantList of QVariantMap
// for a collection); stock Qt widgets get their usual equivalents (see
// uKoLangs.cpp).
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <string>
#include <vector>

class TKoLanguagesStore;

class TKoLanguager : public QObject {
    Q_OBJECT
public:
    // The languager belongs to its form (the owner); the form is localised.
    explicit TKoLanguager(QObject* owner);
    ~TKoLanguager() override;

    TKoLanguagesStore* LanguagesStore() const { return m_languagesStore.data(); }
    // Cleared by itself when the store is destroyed.
    void SetLanguagesStore(TKoLanguagesStore* store) { m_languagesStore = store; }

    // Builds the property list unless it is built, keeps the text as lines
    // and applies it to the owner form. Never raises.
    void SetLocalizationString(const std::string& text);

    // The localisable properties: lower-case component name, "." and
    // lower-case property name. Built on the first read.
    const std::vector<std::string>& PropertiesList();

    // One localisable property of one component.
    struct TLocalizable {
        enum Kind { Text, List, Collection };
        std::string name;          // "label1.caption"
        std::string componentName; // "label1"
        std::string propertyName;  // "caption"
        Kind kind = Text;
        QPointer<QObject> component;
        std::function<QVariant()> get;
        std::function<void(const QVariant&)> set;
    };

private:
    void BuildPropertiesList();
    void Apply();
    void ApplyProperty(TLocalizable& entry);
    // The value line that follows the key "*section*item", without its
    // leading character and decoded; nothing when the key is missing or is
    // the last line.
    bool ReadValue(const std::string& section, const std::string& item, std::string& value) const;

    QPointer<TKoLanguagesStore> m_languagesStore;
    std::vector<TLocalizable> m_properties;
    std::vector<std::string> m_propertyNames;
    std::vector<std::string> m_lines;
    bool m_built = false;
};

// Keeps the list of languages of a form and the strings file from which the
// localisation texts are taken; a design aid that does nothing while the
// programs run.
class TKoLanguagesStore : public QObject {
    Q_OBJECT
public:
    explicit TKoLanguagesStore(QObject* owner);

    const std::string& DefaultLang() const { return m_defaultLang; }
    void SetDefaultLang(const std::string& value) { m_defaultLang = value; }

    const std::vector<std::string>& LanguagesDefines() const { return m_languagesDefines; }
    // Takes the codes (an empty list gets DefaultLang) and adds a block for
    // every code that the strings file lacks, writing the file anew when it
    // is missing or damaged. Raises EFCreateError when it cannot be written.
    void SetLanguagesDefines(const std::vector<std::string>& codes);

    const std::string& LanguagesPasUnit() const { return m_languagesPasUnit; }
    void SetLanguagesPasUnit(const std::string& path) { m_languagesPasUnit = path; }

private:
    void UpdateStringsFile();

    std::string m_defaultLang = "eng";
    std::vector<std::string> m_languagesDefines{"eng"};
    std::string m_languagesPasUnit = "c:\\FormLocalizations1.pas";
};
