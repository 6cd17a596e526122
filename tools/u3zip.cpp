/*
 * Packs files into a deflated zip with libzip while the calling thread stays responsive. ZipFiles
 * first queues the entries, then a worker runs zip_close, which does the reading, compressing and
 * writing. libzip's callbacks run on that worker and touch only atomics: a progress count and the
 * stop flag. The calling thread polls the count and turns it into ZipCallback calls, which process
 * Qt events and step the bar. The state in ZipDriver is shared by the whole process, so zippings
 * must not overlap.
 */
#include "tools/u3zip.h"

#include <zip.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <thread>

namespace {

// What the worker's libzip callbacks share with the waiting thread.
struct TZipWork {
    std::atomic<int> progressCalls{0};
};

// Runs on the worker thread, so it only counts; the waiting thread catches up with the count and
// touches the interface itself.
void ZipProgressFromLibrary(zip_t*, double, void* state)
{
    static_cast<TZipWork*>(state)->progressCalls.fetch_add(1);
}

// A non-zero answer makes zip_close fail with ZIP_ER_CANCELLED, which ZipFiles reports as Stopped.
int ZipCancelFromLibrary(zip_t*, void*)
{
    return ZipDriver().Stop.load() ? 1 : 0;
}

std::string ZipBaseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ZipErrorText(zip_error_t* error)
{
    const char* text = zip_error_strerror(error);
    return text ? text : "unknown error";
}

[[noreturn]] void ZipFail(const std::string& libraryText, int cause = 0)
{
    throw EZipFailure("Fatal error in DLL: " + libraryText, cause);
}

// The system's error behind the library's, 0 when it is not one.
int ZipSystemCause(zip_error_t* error)
{
    return zip_error_system_type(error) == ZIP_ET_SYS ? zip_error_code_system(error) : 0;
}

// Clears the stop flag however ZipFiles ends.
struct TZipStopReset {
    ~TZipStopReset() { ZipDriver().Stop = false; }
};

// Adds one file as a deflated entry named by its file name, without any
// extra field.
void ZipAddFile(zip_t* archive, const std::string& path)
{
    zip_source_t* source = zip_source_file(archive, path.c_str(), 0, -1);
    if (!source)
        ZipFail(path + ": " + zip_strerror(archive));
    const std::string name = ZipBaseName(path);
    // A successful add hands the source to the archive, so it is freed here only on failure. Two
    // paths with the same file name fail too, as no overwrite flag is given.
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_GUESS);
    if (index < 0) {
        zip_source_free(source);
        ZipFail(name + ": " + zip_strerror(archive));
    }
    const auto entry = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive, entry, ZIP_CM_DEFLATE, 9) < 0)
        ZipFail(name + ": " + zip_strerror(archive));
    zip_file_extra_field_delete(archive, entry, ZIP_EXTRA_FIELD_ALL, ZIP_FL_CENTRAL | ZIP_FL_LOCAL);
}

} // namespace

TZipDriverState& ZipDriver()
{
    static TZipDriverState state;
    return state;
}

int ZipCallback(int action)
{
    TZipDriverState& driver = ZipDriver();
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    if (action == kZipActionProgress && driver.StepProgress) {
        ++driver.ProgressCalls;
        // With the 0.01 precision set in ZipFiles the library reports about a hundred times, so
        // the bar steps about five times.
        if (driver.ProgressCalls % 20 == 0) {
            try {
                driver.StepProgress();
            } catch (...) {
                // A bar that cannot step does not stop the zipping.
            }
        }
    }
    return driver.Stop.load() ? -1 : 0;
}

TZipOutcome ZipFiles(const std::string& archiveName, const std::vector<std::string>& files)
{
    TZipStopReset stopReset;
    ZipDriver().ProgressCalls = 0;

    int errorCode = 0;
    zip_t* archive = zip_open(archiveName.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &errorCode);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, errorCode);
        // Text and cause are copied out before zip_error_fini releases the error.
        const std::string text = archiveName + ": " + ZipErrorText(&error);
        const int cause = ZipSystemCause(&error);
        zip_error_fini(&error);
        ZipFail(text, cause);
    }
    try {
        for (const std::string& file : files)
            ZipAddFile(archive, file);
    } catch (...) {
        zip_discard(archive);
        throw;
    }

    // The writing itself, on a worker; this thread waits and keeps the
    // events flowing, turning the worker's progress into callback calls.
    auto work = std::make_unique<TZipWork>();
    zip_register_progress_callback_with_state(archive, 0.01, ZipProgressFromLibrary, nullptr, work.get());
    zip_register_cancel_callback_with_state(archive, ZipCancelFromLibrary, nullptr, nullptr);
    std::promise<int> closed;
    std::future<int> result = closed.get_future();
    // The promise is captured by reference, so the worker must be joined before `closed` leaves
    // scope.
    std::thread worker([archive, &closed] { closed.set_value(zip_close(archive)); });
    int handled = 0;
    bool stopped = false;
    while (result.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        const int calls = work->progressCalls.load();
        // Without new progress, action 0 still processes events and reads the stop flag.
        if (handled == calls)
            stopped = ZipCallback(0) < 0 || stopped;
        for (; handled < calls; ++handled)
            stopped = ZipCallback(kZipActionProgress) < 0 || stopped;
    }
    worker.join();
    for (const int calls = work->progressCalls.load(); handled < calls; ++handled)
        ZipCallback(kZipActionProgress);

    if (result.get() == 0)
        return TZipOutcome::Done;
    // A failed zip_close leaves the archive open, so its error is read first and zip_discard then
    // frees it.
    const int code = zip_error_code_zip(zip_get_error(archive));
    const int cause = ZipSystemCause(zip_get_error(archive));
    const std::string text = zip_strerror(archive);
    zip_discard(archive);
    std::remove(archiveName.c_str());
    if (code == ZIP_ER_CANCELLED || stopped)
        return TZipOutcome::Stopped;
    ZipFail(text, cause);
}
