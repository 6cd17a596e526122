#pragma once
// The two ways the test's print server says no to a print, for the tests
// that run once for each: its queue rejects new jobs, or the server is
// down.
#include "PrintServer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tometest {

enum class PrintRefusal { Rejecting, Stopped };

inline std::string RefusalName(PrintRefusal how) { return how == PrintRefusal::Stopped ? "Stopped" : "Rejecting"; }
inline void PrintTo(PrintRefusal how, std::ostream* out) { *out << RefusalName(how); }

// Each way once, and the name of each case.
inline auto EachRefusal() { return ::testing::Values(PrintRefusal::Rejecting, PrintRefusal::Stopped); }
inline std::string RefusalCaseName(const ::testing::TestParamInfo<PrintRefusal>& info) { return RefusalName(info.param); }

// Makes the server say no that way; false when its queue could not be
// set to reject.
inline bool Refuse(PrintServer& server, PrintRefusal how)
{
    if (how == PrintRefusal::Stopped) {
        server.Stop();
        return true;
    }
    bool ok = false;
    server.Admin(QStringLiteral("cupsreject"), {PrintServer::Queue()}, &ok);
    return ok;
}

// Nothing came out of the refused print, and a queue that rejected it
// holds nothing to print later.
inline void ExpectNothingPrinted(const PrintServer& server, PrintRefusal how)
{
    if (how == PrintRefusal::Rejecting) {
        EXPECT_EQ(server.PendingJobs(), 0);
    }
    EXPECT_TRUE(server.OutputFiles().isEmpty());
}

} // namespace tometest
