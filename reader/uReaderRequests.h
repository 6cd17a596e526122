#pragma once
// Requests from other programs of the same user: a local socket named after
// the program and the topic "NeedHelp" takes a macro as text, one line,
// "SHOW" or "VISUALIZZA", a blank and a book link without "vorta://"
// (file, "|", page).
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <string>

#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

// The book link a macro asks to show ("vorta://" + the text after the
// blank, at most 127 characters of it); empty when the verb is neither word
// or the link does not name an existing ".nxh" file by its full path, with
// an optional page number.
std::string ReaderRequestLink(const std::string& macro);

// Why a folder may not hold the request socket (empty when it may): it
// must be a real folder, not a link, owned by `owner`, and closed to
// everybody else.
std::string ReaderRequestFolderFault(const QString& folder, uid_t owner);

class TReaderRequestServer : public QObject {
    Q_OBJECT
public:
    explicit TReaderRequestServer(QObject* parent = nullptr);
    ~TReaderRequestServer() override;

    // "<runtime folder>/tomeviewer-NeedHelp": the user's runtime folder, or
    // a folder of the user's own in the temporary folder without one
    // (made private; empty when that folder is not the user's alone).
    static QString DefaultName();
    // Listens under the name (a full socket path). Another program that
    // already listens there keeps it: false. A socket left by a program
    // that ended is replaced. An empty name: false.
    bool Listen(const QString& name);
    QString ServerName() const;

    // Each macro that arrived, first line only; called from the event loop
    // once the client was let go.
    std::function<void(const std::string& macro)> OnMacro;

private:
    void Accept();
    void Read(const QPointer<QLocalSocket>& socket, bool ended);

    QLocalServer* m_server = nullptr;
};
