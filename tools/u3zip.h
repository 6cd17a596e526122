#pragma once
// ZipFiles: a list of files deflated into one zip archive by libzip, each
// entry named by its file name alone and carrying no extra field, so that
// the self-extracting stub can read it. The work runs on a worker thread
// while the calling (GUI) thread keeps processing events, so that a stop
// button stays live; progress and stop pass through ZipCallback.
#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// A zipping that failed; the text ends with libzip's own. Where the
// system refused the archive's writing, Cause() is its errno (else 0).
class EZipFailure : public std::runtime_error {
public:
    explicit EZipFailure(const std::string& text, int cause = 0) : std::runtime_error(text), m_cause(cause) {}
    int Cause() const { return m_cause; }

private:
    int m_cause;
};

// The process-wide driver state: the stop flag that the e-book dialog's
// "&Parar" raises, the progress step it hands in, and the progress call
// counter.
struct TZipDriverState {
    std::atomic<bool> Stop{false};
    // Called once every 20 progress calls; none when no bar is shown.
    std::function<void()> StepProgress;
    int ProgressCalls = 0;
};
TZipDriverState& ZipDriver();

// One call of the library during its work: action 2 is one step of
// progress. 0 to go on, -1 to stop.
constexpr int kZipActionProgress = 2;
int ZipCallback(int action);

enum class TZipOutcome { Done, Stopped };

// Zips the listed files (full paths) into the archive, which is replaced.
// Stopped when the stop flag was raised during the work: no archive is
// left then. Raises EZipFailure ("Fatal error in DLL: " and libzip's text)
// when the archive cannot be made; a failed archive is not left either.
// The stop flag is cleared at the end in every case.
TZipOutcome ZipFiles(const std::string& archiveName, const std::vector<std::string>& files);
