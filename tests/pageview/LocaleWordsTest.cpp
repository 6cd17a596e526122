// Link kinds and target names that books hold, read alike on a Turkish and
// a German desktop: the words compare in any case by the letters A to Z
// (the Turkish upper case of "i" is not "I").
#include "pageview/uLinkPlan.h"

#include "DesktopLocale.h"

#include <gtest/gtest.h>

#include <string>

namespace localeWordsTest {

class PageViewWordsInLocale : public ::testing::TestWithParam<tometest::TDesktopLocale> {};

TEST_P(PageViewWordsInLocale, NamedTargetsInAnyCase)
{
    TOME_USE_DESKTOP_LOCALE(GetParam().locale);
    const struct {
        const char* name;
        int kind;
        TNamedTargetStep step;
    } cases[] = {
        {"_SHOWPRINT", 9, TNamedTargetStep::PrintCommand}, {"_ShowPrint", 9, TNamedTargetStep::PrintCommand},
        {"_showprint", 9, TNamedTargetStep::PrintCommand}, {"_ROOT", 2, TNamedTargetStep::CloseMainWindow},
        {"_Root", 2, TNamedTargetStep::CloseMainWindow},   {"INDICE", 2, TNamedTargetStep::CloseWindow},
        {"_SHOWPRINT", 2, TNamedTargetStep::CloseWindow},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlanNamedTarget(c.name, c.kind), c.step) << c.name << " " << c.kind;
}

INSTANTIATE_TEST_SUITE_P(Desktops, PageViewWordsInLocale, ::testing::ValuesIn(tometest::desktopLocales()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace localeWordsTest
