/*
 * Splits UTF-8 texts into words and checks that the words of one text occur, in order, among those
 * of another. Both sides go through the same steps (soft hyphens removed, lines split, list
 * markers cut, letters composed), so that differences of form alone don't count as lost words.
 */
#include "CorpusWords.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace tometest {

std::vector<std::string> LetterWords(const std::string& utf8)
{
    std::vector<std::string> words;
    QString w;
    // Composed form, with the marks that belong to letters kept in their
    // word: a letter written as a base and a combining mark is one letter.
    for (const QChar c : QString::fromStdString(utf8).normalized(QString::NormalizationForm_C)) {
        if (c.isLetterOrNumber() || c.isMark()) {
            w += c;
        } else if (!w.isEmpty()) {
            words.push_back(w.toStdString());
            w.clear();
        }
    }
    // A text that ends in a letter has no separator after its last word to store it.
    if (!w.isEmpty())
        words.push_back(w.toStdString());
    return words;
}

std::vector<std::string> TextWords(const std::string& utf8)
{
    std::vector<std::string> words;
    for (QString line : QString::fromStdString(utf8).split(QRegularExpression(QStringLiteral("[\\r\\n]+")))) {
        // "12. Text" loses its "12.", while "3.5 kg" stays whole because no space follows the full
        // stop.
        line.remove(QRegularExpression(QStringLiteral("^\\s*([0-9]+\\.|[^\\w\\s])\\s+")));
        const std::vector<std::string> more = LetterWords(line.toStdString());
        words.insert(words.end(), more.begin(), more.end());
    }
    return words;
}

bool KeepsEveryWord(const std::string& read, const std::string& reference, std::string& missing)
{
    QString shown = QString::fromStdString(read);
    shown.remove(QChar(0x00AD));
    const std::vector<std::string> got = TextWords(shown.toStdString());
    QString cleaned = QString::fromStdString(reference);
    cleaned.remove(QChar(0x00AD));
    size_t at = 0;
    // The position only moves forward: with "a b c" read, the reference "a c" passes by skipping
    // "b", but "c a" fails with "a" missing, since matching "c" used up the list.
    for (const std::string& w : TextWords(cleaned.toStdString())) {
        while (at < got.size() && got[at] != w)
            ++at;
        if (at == got.size()) {
            missing = w;
            return false;
        }
        ++at;
    }
    return true;
}

std::string WithoutBom(std::string text)
{
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    return text;
}

} // namespace tometest
