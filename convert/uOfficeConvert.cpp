/*
 * Converts documents by running the office program once, without a window, over a whole batch.
 * Sources are copied under numbered names into a temporary folder, the program writes its outputs
 * beside them, and these are then moved to their targets in order. Source, output and target are
 * tied together by position, which each step must preserve. While the program runs, the caller's
 * progress handler is called regularly and may end the run with an exception; a guard then stops
 * the process.
 */
#include "convert/uOfficeConvert.h"

#include "foundation/uMsgDir.h"
#include "foundation/u3Utils_settings.h"
#include "platform/FileFaults.h"
#include "platform/Folders.h"
#include "platform/QtText.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>


using tome::text::qs;
using tome::text::ss;

namespace {

// Keeps the closing slash; a path without a slash gives an empty folder.
std::string OfficeFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string OfficeBaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Only the last extension goes, which matches QFileInfo::suffix in Convert: "b.tar.gz" splits
    // into "b.tar" and "gz".
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Stops the office program when a run ends early (an exception from the
// progress handler, a time-out).
class TOfficeRunGuard {
public:
    explicit TOfficeRunGuard(QProcess& process) : m_process(process) {}
    ~TOfficeRunGuard()
    {
        // A run that ended normally is left alone. The wait after the kill is limited to five
        // seconds so that a stuck process cannot block the caller for good.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    TOfficeRunGuard(const TOfficeRunGuard&) = delete;
    TOfficeRunGuard& operator=(const TOfficeRunGuard&) = delete;

private:
    QProcess& m_process;
};

} // namespace

std::string OfficeProgram()
{
    // The stored path counts only while it names an executable file; otherwise soffice is searched
    // for in the PATH. An empty result means that no program was found.
    const std::string stored = ReadOption(kOfficeProgramOption);
    if (!stored.empty()) {
        const QFileInfo file(qs(stored));
        if (file.isFile() && file.isExecutable())
            return stored;
    }
    return ss(QStandardPaths::findExecutable(QStringLiteral("soffice")));
}

bool OfficeConversionAvailable() { return !OfficeProgram().empty(); }

std::string TSofficeConverter::ProfileFolder() { return platform::userCacheFolder() + "office-profile"; }

std::vector<std::string> TSofficeConverter::Arguments(const std::string& profileFolder, const std::string& format,
                                                      const std::string& outFolder,
                                                      const std::vector<std::string>& files)
{
    // The profile must be given as a file URL, hence the encoding. A profile of its own keeps the
    // run apart from an office window the user has open.
    std::vector<std::string> args{
        "-env:UserInstallation=" + ss(QUrl::fromLocalFile(qs(profileFolder)).toString(QUrl::FullyEncoded)),
        "--headless", "--norestore", "--nolockcheck", "--convert-to", format, "--outdir",
        platform::withoutSlash(outFolder)};
    args.insert(args.end(), files.begin(), files.end());
    return args;
}

// Returns how many targets were placed, counted from the front. If the second of three cannot be
// placed the result is 1, and the third is not tried.
int TSofficeConverter::Convert(const std::vector<std::string>& sources, const std::vector<std::string>& targets,
                               const std::string& format, const TMyExpProgressEvent& progress, int phase)
{
    // When the lists differ in length, the surplus entries of the longer one are ignored.
    const int n = static_cast<int>(std::min(sources.size(), targets.size()));
    if (n == 0)
        return 0;
    const std::string program = OfficeProgram();
    if (program.empty()) {
        ShowWarning(kOfficeUnavailableText);
        return 0;
    }
    auto report = [&](int i) {
        if (progress)
            progress(nullptr, i, n, phase);
    };
    report(0);

    // The office program names each output after its input, in the one
    // folder it is given: every source is copied into a private folder
    // under a name of its own first, so that two sources of one name never
    // meet. A target is replaced only by a finished conversion.
    QTemporaryDir work(qs(platform::withSlash(platform::temporaryFolder()) + "tome-office-XXXXXX"));
    // An invalid temporary folder is turned into an empty path, which the test below catches
    // before anything is created under "in/" or "out/". The folder object has to live until the
    // outputs are placed, as its destructor deletes them.
    const std::string workFolder = work.isValid() ? platform::withSlash(ss(work.path())) : std::string();
    const std::string inFolder = workFolder + "in/";
    const std::string outFolder = workFolder + "out/";
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    std::string reason;
    if (workFolder.empty() || !platform::makeFolderPath(inFolder) || !platform::makeFolderPath(outFolder))
        reason = "no se pudo crear la carpeta de trabajo";
    for (int i = 0; i < n && reason.empty(); ++i) {
        const std::string& source = sources[size_t(i)];
        const std::string suffix = ss(QFileInfo(qs(source)).suffix());
        // With format "rtf" the first source "Informe.v2.doc" is copied to "in/1-Informe.v2.doc"
        // and expected as "out/1-Informe.v2.rtf". The format must therefore be a bare file
        // extension, since it also forms the output's name.
        const std::string name = std::to_string(i + 1) + "-" + OfficeBaseName(source);
        const std::string input = inFolder + name + (suffix.empty() ? std::string() : "." + suffix);
        if (platform::copyFileReplacing(source, input))
            inputs.push_back(input);
        // Added even when the copy failed, so that outputs[i] still belongs to sources[i]. The
        // missing file is then noticed when its target is due.
        outputs.push_back(outFolder + name + "." + format);
    }

    const std::string profile = ProfileFolder();
    platform::makeFolderPath(profile);
    if (reason.empty() && !inputs.empty()) {
        QProcess process;
        QStringList args;
        for (const std::string& a : Arguments(profile, format, outFolder, inputs))
            args << qs(a);
        // Both output channels are joined so that the error text read below is complete, whichever
        // channel the program used.
        process.setProcessChannelMode(QProcess::MergedChannels);
        // Declared after the process, so it is destroyed first and still finds the process alive.
        TOfficeRunGuard guard(process);
        process.start(qs(program), args);
        if (!process.waitForStarted(10000)) {
            reason = "no se pudo iniciar " + program;
        } else {
            QElapsedTimer clock;
            clock.start();
            // The time allowed grows with the number of files really copied, since one process
            // converts them all.
            const qint64 limit = TimeoutBase + qint64(TimeoutPerFile) * qint64(inputs.size());
            // Waits in slices of 200 ms so that progress is reported between them.
            while (!process.waitForFinished(200)) {
                // waitForFinished also returns false for a process that is no longer running;
                // without this test the loop would go on until the time limit.
                if (process.state() == QProcess::NotRunning)
                    break;
                if (clock.elapsed() > limit) {
                    reason = "la conversión tardó demasiado";
                    break;
                }
                // The caller's progress report repaints and may cancel; the
                // conversion itself never runs the event loop.
                report(0);
            }
            // A failed run that printed nothing leaves the reason empty, and the placing loop then
            // supplies its own text.
            if (reason.empty() && (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0))
                reason = ss(QString::fromLocal8Bit(process.readAll()).trimmed());
        }
    }

    // Each finished output takes its target's place in one step.
    for (int i = 0; i < n; ++i) {
        const std::string& target = targets[size_t(i)];
        const std::string made = i < static_cast<int>(outputs.size()) ? outputs[size_t(i)] : std::string();
        bool placed = false;
        if (!made.empty() && QFileInfo(qs(made)).isFile()) {
            platform::makeFolderPath(OfficeFolderOf(target));
            // A rename cannot cross file systems, and the temporary folder may be on another one
            // than the target, so a copy is the second way.
            placed = platform::renameFile(made, target) == 0 || platform::copyFileReplacing(made, target);
        }
        if (!placed) {
            // An earlier reason does not stop this loop by itself; it words the warning for the
            // first target that cannot be placed.
            if (reason.empty())
                reason = "no se produjo " + target;
            ShowWarning("Errore - " + reason + "\r\n" + sources[size_t(i)]);
            return i;
        }
        report(i + 1);
    }
    return n;
}
