#pragma once
// Helpers of the book file tests: a scratch folder per test, byte access to
// files, a book holding objects of every type, and hand-made old books.
#include "BookFakes.h"
#include "book/uNXHfile.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bookfiletest {

std::string ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);
int32_t I32(const std::string& f, size_t at);
int16_t I16(const std::string& f, size_t at);
void SetI16(std::string& f, size_t at, int16_t v);
void SetI32(std::string& f, size_t at, int32_t v);
// The ShortString at an offset.
std::string Name(const std::string& f, size_t at);
std::string WithoutCounter(std::string f);
// -1 when equal, else the first offset where the two differ.
long FirstDifference(const std::string& a, const std::string& b);
std::string Lines(const std::vector<std::string>& lines);

// The types that FillEveryType makes, and the data each gets.
std::vector<int> EveryType();
std::string DataOf(int type);
// Adds to the book a live object of every stored type with data and
// attribute blobs where the type has them, a page protected with slot 3
// (at page index 1) whose password the fake store knows, and a free page.
void FillEveryType(TNXHset& book, FakePasswords& passwords);

// A record of `size` stored bytes made from a $FF-filled record.
std::string Record(int type, int size, const std::function<void(TObjectRecord&)>& fill);

// A book file made by hand: header, any number of entries, records.
struct OldBook {
    int version = 2;
    int entries = 26;
    std::vector<std::vector<std::string>> records = std::vector<std::vector<std::string>>(27);
    std::vector<int> sizes = std::vector<int>(27, 0);
    std::string blobs;
    void Add(int type, const std::string& record);
    std::string Bytes() const;
};

class BookFileTest : public ::testing::Test, public BookTestBase {
protected:
    void SetUp() override;
    std::string Path(const std::string& name) const { return m_dir + name; }
    const std::string& Dir() const { return m_dir; }
    // Files of the folder whose names hold the text.
    std::vector<std::string> FilesLike(const std::string& text) const;

private:
    std::string m_dir;
};

// A page view that remembers the pages it was asked to show.
class FakeView : public TNXHbookView {
public:
    int32_t page = -1;
    std::vector<int32_t> asked;
    int cleared = 0;
    void ClearView() override { ++cleared; }
    QObject* FindFrame(const std::string&) override { return nullptr; }
    int32_t MainPageNumber() const override { return page; }
    void SetMainPageNumber(int32_t p) override
    {
        page = p;
        asked.push_back(p);
    }
};

// Runs `work` in a child process and gives its wait status. A child that
// has not ended within two minutes is stuck: it is killed, and the test
// fails naming `what` the child was.
template <class F>
int InChild(F work, const char* what)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 99;
        try {
            code = work();
        } catch (...) {
            code = 98;
        }
        ::_exit(code);
    }
    int status = 0;
    for (int waited = 0; waited < 120000; waited += 10) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return status;
        ::usleep(10000);
    }
    ADD_FAILURE() << what << " did not end within two minutes";
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return status;
}

} // namespace bookfiletest
