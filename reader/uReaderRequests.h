#pragma once
// Requests from other programs of the same user: a local socket named after
// the program and the topic "NeedHelp" takes a macro as text, one line,
// "SHOW" or "VISUALIZZA", a blank and a book link without "vorta://"
// (file, "|", page).
#include <QObject>
#include <QString>

#include <functional>
#include <string>

class QLocalServer;
class QLocalSocket;

// The book link a macro asks to show ("vorta://" + the text after the
// blank, at most 127 characters of it); empty when the verb is neither word
// or the link does not name an existing ".nxh" file by its full path, with
// an optional page number.
std::string ReaderRequestLink(const std::string& macro);

class TReaderRequestServer : public QObject {
    Q_OBJECT
public:
    explicit TReaderRequestServer(QObject* parent = nullptr);
    ~TReaderRequestServer() override;

    // "<runtime folder>/tomeviewer-NeedHelp": the user's runtime folder, or
    // a folder of the user's own in the temporary folder without one.
    static QString DefaultName();
    // Listens under the name (a full socket path). Another program that
    // already listens there keeps it: false. A socket left by a program
    // that ended is replaced.
    bool Listen(const QString& name);
    QString ServerName() const;

    // Each macro that arrived, first line only.
    std::function<void(const std::string& macro)> OnMacro;

private:
    void Accept();
    void Read(QLocalSocket* socket, bool ended);

    QLocalServer* m_server = nullptr;
};
