// The export and import dialogs of the program ask for help through the
// one help handler that the main window sets, like every other window.
#include "convert/u3expF.h"
#include "convert/uExportHost.h"
#include "foundation/uHelpRequest.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace exportHelpTest {

TEST(ExportHelp, TheProgramsExportHostAsksTheHelpHandler)
{
    std::vector<QWidget*> asked;
    int requests = 0;
    HelpRequest::SetHandler([&](QWidget* asker) {
        asked.push_back(asker);
        ++requests;
    });
    std::unique_ptr<TExportHost> host = MakeViewExportHost(nullptr);
    host->OpenHelp();
    host->OpenHelp();
    EXPECT_EQ(requests, 2);
    EXPECT_EQ(asked, (std::vector<QWidget*>{nullptr, nullptr}));
    // Without a handler a request does nothing.
    HelpRequest::SetHandler({});
    host->OpenHelp();
    EXPECT_EQ(requests, 2);
}

} // namespace exportHelpTest
