#pragma once
#include "book/uNXHobjectIO.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "platform/Streams.h"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Fakes of the services the book model uses, installed for one test.
class FakeMessages : public TBookMessages {
public:
    std::vector<std::string> shown; // "I:", "W:", "E:", "Q:" + text
    std::deque<int> answers;         // answers to the questions, in order
    int defaultAnswer = idYes;
    // Called with each question before it is answered.
    std::function<void(const std::string&)> whenAsked;
    void ShowInfo(const std::string& t) override { shown.push_back("I:" + t); }
    void ShowWarning(const std::string& t) override { shown.push_back("W:" + t); }
    void ShowError(const std::string& t) override { shown.push_back("E:" + t); }
    int AskYesNo(const std::string& t) override { return Answer("Q:" + t); }
    int AskYesNoAll(const std::string& t) override { return Answer("A:" + t); }
    int Answer(const std::string& t)
    {
        shown.push_back(t);
        if (whenAsked)
            whenAsked(t);
        if (answers.empty())
            return defaultAnswer;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    int Count(char kind) const
    {
        int n = 0;
        for (const auto& s : shown)
            n += s[0] == kind;
        return n;
    }
};

class FakeEnvironment : public TBookEnvironment {
public:
    std::string user = "autor";
    int ppi = 96;
    int codePage = 1252;
    std::map<std::string, std::string> registry;
    bool folderChosen = false;
    std::string folderAnswer;
    std::vector<std::string> folderPrompts;
    std::string tempPath;
    std::string UserName() override { return user; }
    int ScreenPixelsPerInch() override { return ppi; }
    int LocaleAnsiCodePage() override { return codePage; }
    std::string ReadRegString(const std::string& k, const std::string& n) override
    {
        auto it = registry.find(k + "|" + n);
        return it == registry.end() ? std::string() : it->second;
    }
    void WriteRegString(const std::string& k, const std::string& n, const std::string& v) override
    {
        registry[k + "|" + n] = v;
    }
    bool SelectFolder(const std::string& status, std::string& folder) override
    {
        folderPrompts.push_back(status);
        folder = folderAnswer;
        return folderChosen;
    }
    std::string SystemTempPath() override;
};

// Page codec stand-in: XOR with the password's first byte, fails on request.
class FakePasswords : public TPagePasswords {
public:
    std::map<int, std::string> passwords;
    bool failDecode = false;
    bool failEncode = false;
    std::vector<int> cleared;
    bool GetPagePassword(TNXHset&, int slot, std::string& pw) override
    {
        auto it = passwords.find(slot);
        if (it == passwords.end())
            return false;
        pw = it->second;
        return true;
    }
    void ClearPagePassword(TNXHset&, int slot) override
    {
        cleared.push_back(slot);
        passwords.erase(slot);
    }
    static std::string Xor(const std::string& s, const std::string& pw)
    {
        std::string r = s;
        for (char& c : r)
            c = static_cast<char>(c ^ (pw.empty() ? 0x5A : pw[0]));
        return r;
    }
    bool EncodeProtectedPage(TMemoryStream& data, const std::string& pw) override
    {
        if (failEncode)
            return false;
        const std::string r = Xor(data.Bytes(), pw);
        data.Clear();
        data.WriteBytes(r);
        return true;
    }
    bool DecodeProtectedPage(TMemoryStream& data, const std::string& pw) override
    {
        if (failDecode) {
            data.WriteBytes("garbage"); // a codec may scribble before failing
            return false;
        }
        const std::string r = Xor(data.Bytes(), pw);
        data.Clear();
        data.WriteBytes(r);
        return true;
    }
};

// Installs the fakes for the lifetime of a test.
class BookTestBase {
public:
    BookTestBase();
    ~BookTestBase();
    FakeMessages messages;
    FakeEnvironment environment;
    FakePasswords passwords;
};

// A loose object of a type in the free state, as a loader or a command
// makes it before registering.
std::unique_ptr<TNXHoggetto> MakeObject(TNXHset* book, int type);

// Writes the objects with WriteObject and reads them back with
// ReadObjectRecord from an in-memory book file owned by `target`.
// Returns the objects read (owned by the caller), in order.
std::vector<std::unique_ptr<TNXHoggetto>> RoundTrip(const std::vector<TNXHoggetto*>& objects, TNXHset& target,
                                                     std::vector<std::string>* errors = nullptr);
