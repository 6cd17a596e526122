// The file commands' tables: what opening or dropping a file does by its
// extension, which writer a save uses, and the names of restored backups
// and emergency copies.
#include "authoring/uFileKinds.h"

#include "authoring/u3Start.h"

#include "TestEnv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace fileKindsTest {

namespace {

// One path is put to both functions, so a row also shows where opening and dropping the same file
// part ways.
struct OpenCase {
    const char* file;
    TOpenKind open;
    TDropKind drop;
};

// The two columns differ for some extensions: ".bak" is a backup when opened but Other when
// dropped, ".htm" and ".html" are a page when opened but a plain document when dropped, and ".avi"
// and ".mpg" are Media only when dropped. Rows in capitals, such as "LIBRO.NXH", must give the
// same answer as their small-letter twins. A new extension needs a value in both columns.
const OpenCase kCases[] = {
    {"/home/ana/libro.nxh", TOpenKind::Book, TDropKind::Book},
    {"/home/ana/LIBRO.NXH", TOpenKind::Book, TDropKind::Book},
    {"/home/ana/libro.bak", TOpenKind::Backup, TDropKind::Other},
    {"/home/ana/server.ftpc", TOpenKind::Settings, TDropKind::Settings},
    {"/home/ana/x.WZZ", TOpenKind::Settings, TDropKind::Settings},
    {"/home/ana/lib.cus", TOpenKind::Settings, TDropKind::Settings},
    {"/home/ana/foto.jpg", TOpenKind::Picture, TDropKind::Picture},
    {"/home/ana/foto.JPEG", TOpenKind::Picture, TDropKind::Picture},
    {"/home/ana/dib.bmp", TOpenKind::Picture, TDropKind::Picture},
    {"/home/ana/dib.gif", TOpenKind::Picture, TDropKind::Picture},
    {"/home/ana/dib.wmf", TOpenKind::Picture, TDropKind::Picture},
    // Dropped, a PNG file is a picture as every file the picture dialog takes.
    {"/home/ana/hoja.PNG", TOpenKind::Other, TDropKind::Picture},
    {"/home/ana/notas.txt", TOpenKind::Document, TDropKind::Document},
    {"/home/ana/carta.rtf", TOpenKind::Document, TDropKind::Document},
    {"/home/ana/prog.cpp", TOpenKind::Document, TDropKind::Document},
    {"/home/ana/prog.c", TOpenKind::Document, TDropKind::Document},
    {"/home/ana/unit.pas", TOpenKind::Document, TDropKind::Document},
    {"/home/ana/win.ini", TOpenKind::Document, TDropKind::Document},
    {"/home/ana/doc.doc", TOpenKind::Document, TDropKind::Document},
    {"/home/ana/w.wri", TOpenKind::Document, TDropKind::Document},
    {"/home/ana/a.asc", TOpenKind::Document, TDropKind::Document},
    {"/home/ana/pagina.htm", TOpenKind::HtmlPage, TDropKind::Document},
    {"/home/ana/pagina.HTML", TOpenKind::HtmlPage, TDropKind::Document},
    {"/home/ana/video.avi", TOpenKind::Other, TDropKind::Media},
    {"/home/ana/video.mpg", TOpenKind::Other, TDropKind::Media},
    {"/home/ana/hoja.xls", TOpenKind::Other, TDropKind::Other},
    {"/home/ana/sin_extension", TOpenKind::Other, TDropKind::Other},
    // A dot in a folder name is no extension.
    {"/home/ana.nxh/leeme", TOpenKind::Other, TDropKind::Other},
};

TEST(FileKindsTest, OpenAndDropDecideByTheLowerCasedExtension)
{
    for (const OpenCase& c : kCases) {
        // EXPECT lets the loop go on after a wrong row, and the streamed path tells which row it
        // was.
        EXPECT_EQ(OpenKindOf(c.file), c.open) << c.file;
        EXPECT_EQ(DropKindOf(c.file), c.drop) << c.file;
    }
}

// The extension wins over the kind passed in for some names only: ".nxh" gives 1, and ".txt",
// ".c", ".pas", ".asc" and ".ini" give 5. Other names hand the passed kind back untouched, even
// -1: "/d/a.c" with 2 becomes 5, while "/d/carta.rtf" with 2 stays 2 and with -1 stays -1.
TEST(FileKindsTest, TheNameOverridesTheSaveKind)
{
    struct Case {
        const char* name;
        int kind;
        int expected;
    } cases[] = {
        {"/d/libro.nxh", 2, 1},   {"/d/libro.NXH", -1, 1}, {"/d/notas.txt", 1, 5}, {"/d/a.c", 2, 5},
        {"/d/a.pas", 2, 5},       {"/d/a.asc", 1, 5},      {"/d/a.ini", -1, 5},    {"/d/carta.rtf", 2, 2},
        {"/d/carta.rtf", -1, -1}, {"/d/p.htm", 2, 2},      {"/d/x.doc", 6, 6},     {"/d/sin", 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SaveKindOf(c.name, c.kind), c.expected) << c.name << " " << c.kind;
}

TEST(FileKindsTest, NamesOfRestoredBackupsAndEmergencyCopies)
{
    // 1 January 2000, 12:00 is day 36526.5; times 3600 = 131495400.
    const QDateTime noon(QDate(2000, 1, 1), QTime(12, 0));
    EXPECT_EQ(RestoredBackupName("/d/libro.bak", noon), "/d/libro-restored-backup131495400.nxh");
    // 24 seconds are 24/86400 of a day, which times 3600 is exactly 1, so the number in the name
    // moves from 131495400 to 131495401. The number therefore grows by one for each 24 seconds.
    const QDateTime later(QDate(2000, 1, 1), QTime(12, 0, 24));
    EXPECT_EQ(RestoredBackupName("/d/libro.bak", later), "/d/libro-restored-backup131495401.nxh");

    EXPECT_EQ(EmergencyName("/d/libro.nxh"), "/d/libro-(EmergencySaving).nxh");
    // The copy is the whole book, whatever the current file was.
    EXPECT_EQ(EmergencyName("/d/notas.txt"), "/d/notas-(EmergencySaving).nxh");
    // The name has no extension, and the dot in the folder "d.x" must not be taken for one: the
    // suffix goes after "sin", not after "/d".
    EXPECT_EQ(EmergencyName("/d.x/sin"), "/d.x/sin-(EmergencySaving).nxh");
}

TEST(FileKindsTest, ExamplesAndTemplateFoldersBesideTheProgram)
{
    // The four nested folders are there for the fallback below: three levels up from "a/b/c/bin"
    // is "a", still inside the scratch folder.
    const QString root = tometest::newScratchSubdir("progfolders");
    const std::string program = (root + "/a/b/c/bin/").toStdString();
    QDir().mkpath(QString::fromStdString(program));
    // The path set here includes the program's own file name; the functions under test work from
    // the folder that holds it.
    SetProgramPathForTests(program + "tomescribe");

    // None of these files or their folder is created, so the answer comes from the path alone.
    // Letter case does not matter, and subfolders count as inside.
    EXPECT_TRUE(IsInExamplesFolder(program + "es_nxh/index.nxh"));
    EXPECT_TRUE(IsInExamplesFolder(program + "ES_NXH/sub/x.nxh"));
    EXPECT_FALSE(IsInExamplesFolder(program + "otro/index.nxh"));

    // Without "HypTemplates" beside the program, the one three levels up.
    EXPECT_EQ(TemplatesFolder(), (root + "/a/HypTemplates/").toStdString());
    // The folder is looked for again on each call: once this one exists, the next call gives it
    // instead of the one three levels up, which was returned although nobody had created it.
    QDir().mkpath(QString::fromStdString(program + "HypTemplates"));
    EXPECT_EQ(TemplatesFolder(), program + "HypTemplates/");

    // Both "Templates" and "HypTemplates" beside the program count, and so does the folder three
    // levels up, even now that TemplatesFolder no longer returns it.
    EXPECT_TRUE(IsInTemplatesFolder(program + "Templates/t.nxh"));
    EXPECT_TRUE(IsInTemplatesFolder(program + "HypTemplates/t.nxh"));
    EXPECT_TRUE(IsInTemplatesFolder((root + "/a/HypTemplates/t.nxh").toStdString()));
    EXPECT_FALSE(IsInTemplatesFolder(program + "t.nxh"));
    // The program path is kept outside the test object, so it is set again here; otherwise later
    // tests would still work from this scratch folder.
    SetProgramPathForTests("");
}

TEST(FileKindsTest, ProgramsAreRecognisedByExtensionOrExecuteBit)
{
    const QString dir = tometest::newScratchSubdir("exec");
    const QString plain = dir + "/hoja.ods";
    const QString script = dir + "/hoja.dat";
    tometest::writeFile(plain, "x");
    tometest::writeFile(script, "#!/bin/sh\n");
    // The owner's execute bit is added to the permissions the file already has, so that it stays
    // readable and writable.
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);

    EXPECT_FALSE(IsExecutableFile(plain.toStdString()));
    EXPECT_TRUE(IsExecutableFile(script.toStdString()));
    // These three paths are not created by the test, so the extension has to be enough, in
    // capitals too.
    EXPECT_TRUE(IsExecutableFile("/d/setup.EXE"));
    EXPECT_TRUE(IsExecutableFile("/d/app.desktop"));
    EXPECT_TRUE(IsExecutableFile("/d/run.sh"));
}

} // namespace

} // namespace fileKindsTest
