#pragma once
#include <QString>

namespace tometest {

// A folder private to this test process, removed when it ends.
QString scratchDir();

// Makes a fresh, empty folder under scratchDir() and returns its path.
QString newScratchSubdir(const QString& name);

// Writes bytes to a file, creating folders on the way.
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

} // namespace tometest
