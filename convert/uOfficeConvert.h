#pragma once
// Word-processor documents converted by an office suite run headless
// (LibreOffice's soffice): RTF written by the program into .doc files on
// export, word-processor documents into RTF on import. The suite is an
// outside program: it is found on PATH or at the path the user stored, and
// is run with an argument list, a time limit and a private profile folder in
// the user's cache, so that it never touches the user's own office profile.
#include "convert/uNXHexp.h"

#include <string>
#include <vector>

// The option that keeps the path of the office program when it is not on
// PATH (empty: look it up on PATH).
inline constexpr const char* kOfficeProgramOption = "MsWordAppBas";

// The office program to run: the stored path when it names an executable
// file, else "soffice" found on PATH; empty when there is none.
std::string OfficeProgram();
// Whether documents can be converted at all.
bool OfficeConversionAvailable();

// The text shown when no office program is there.
inline constexpr const char* kOfficeUnavailableText =
    "La conversión de documentos no está disponible: no se encuentra LibreOffice (soffice).";

// Converts Sources[i] into Targets[i] in the format named by its extension
// for the office suite ("doc", "rtf"). Progress goes to the handler with the
// given phase; a handler that throws ends the conversion (the office program
// is stopped) and the exception goes on. The result is how many targets, in
// list order, were made before the first missing one: that one is reported
// with a "Errore - " warning naming its source, and it and the later files
// count as not converted. A target is replaced, in one step, only by a
// finished conversion: one that failed leaves the target as it was, and two
// sources of one name never take each other's output. No office program:
// the unavailable text is shown and the result is 0.
class TOfficeConverter {
public:
    virtual ~TOfficeConverter() = default;
    virtual bool Available() const = 0;
    virtual int Convert(const std::vector<std::string>& sources, const std::vector<std::string>& targets,
                        const std::string& format, const TMyExpProgressEvent& progress, int phase) = 0;
};

class TSofficeConverter : public TOfficeConverter {
public:
    // Milliseconds one run may take: a start-up of some 15 s, then each file.
    int TimeoutBase = 120000;
    int TimeoutPerFile = 20000;

    bool Available() const override { return OfficeConversionAvailable(); }

    int Convert(const std::vector<std::string>& sources, const std::vector<std::string>& targets,
                const std::string& format, const TMyExpProgressEvent& progress, int phase) override;

    // The arguments of one run that converts the files into one folder.
    static std::vector<std::string> Arguments(const std::string& profileFolder, const std::string& format,
                                              const std::string& outFolder, const std::vector<std::string>& files);
    // The private profile folder in the user's cache.
    static std::string ProfileFolder();
};
