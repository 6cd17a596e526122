#pragma once
// Handing a finished document to a queue of the print server, and what the
// server answered: a queue that does not take it (the server stopped, the
// queue refusing jobs, the server's job limit reached, the printer gone,
// the user not allowed) raises EPrintRefused with the cause in the
// program's words; a cause it does not know, in the server's own. A queue
// that only holds the job for later takes it.
#include <string>

class QPrinter;
class QString;

// The printer is a queue of the print server, not a file.
bool PrintsToQueue(const QPrinter& printer);

// Whether the print server takes a connection now.
bool PrintServerAnswers();

// The queue the printer stands for: the one it prints to, or the one
// remembered for it while the server does not list it; empty for a file
// printer.
QString StoredPrinterQueue(const QPrinter& printer);

// Sets the printer to print to the queue of that name; a file it wrote to
// before is no longer its own. The toolkit takes only a queue that the
// server lists at that moment: a queue named while the server is down, or
// one it no longer has, is remembered for the printer instead, and each
// print reaches for it again (ReachPrinterQueue) while the printer stays a
// file printer without a file name.
void SetPrinterQueue(QPrinter& printer, const QString& queue);
// Before a document starts: a printer with a remembered queue prints to it
// once the server lists it. Raises EPrintRefused with the cause (the server
// not answering, the queue not on the server) while it does not.
void ReachPrinterQueue(QPrinter& printer);
// The printer was set otherwise (the user chose a printer or a file): its
// remembered queue is no longer wanted.
void ForgetPrinterQueue(const QPrinter& printer);
// The queue remembered for the printer; empty when none.
QString WantedPrinterQueue(const QPrinter& printer);

// Sends the file (the document that the printer's engine wrote for its
// queue) to the printer's queue with the choices the printer holds: the
// paper, copies, sides, orientation and the options of the printer
// dialog. Returns the server's number of the job.
int SubmitToQueue(const QPrinter& printer, const QString& file, const std::string& title);
