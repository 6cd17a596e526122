#pragma once
// A link launcher that records what it was asked to open or start instead
// of doing it: "open <document>" and "start <program> [<argument>]... in
// <folder>".
#include "pageview/uLinkPolicy.h"

#include <string>
#include <vector>

namespace tometest {

class RecordingLinkLauncher : public TLinkLauncher {
public:
    bool OpenDocument(const std::string& pathOrUrl, const std::function<void(int)>& /*answered*/ = {}) override
    {
        calls.push_back("open " + pathOrUrl);
        return true;
    }
    long long StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& folder) override
    {
        std::string call = "start " + program;
        for (const std::string& a : arguments)
            call += " [" + a + "]";
        calls.push_back(call + " in " + folder);
        return 4242;
    }
    std::vector<std::string> calls;
};

} // namespace tometest
