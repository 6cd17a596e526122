#pragma once
// The printer setup ("Configuración de la impresora") over the toolkit's
// print dialog: it chooses the printer, its paper and the file a PDF goes
// to, confirmed with "Aceptar", and prints nothing. While the print server
// does not answer, the toolkit lists none of its queues: the setup says so,
// offers the queue the printer stands for, chosen, and keeps it unless the
// user chooses another printer.
class QPrinter;
class QWidget;

// Runs the setup over the printer; true for "Aceptar".
bool ExecPrinterSetup(QPrinter& printer, QWidget* parent);

// What the setup says while the print server does not answer: the first
// line, then whether the queue stored for the printer is kept ("%1" its
// name) or only a file can be chosen.
inline constexpr const char* kPrintServerSilentText =
    "El servidor de impresión no responde: sus impresoras no se pueden elegir ahora.";
inline constexpr const char* kStoredQueueKeptText = "Se mantiene la impresora guardada, \"%1\", salvo que elija otra.";
inline constexpr const char* kOnlyFilePrinterText = "Solo se puede imprimir a un archivo.";
