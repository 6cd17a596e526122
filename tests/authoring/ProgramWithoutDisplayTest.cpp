// The authoring program started where there is no display: one line that
// says so and how to run anyway, and a failure code instead of an abort.
#include "ProgramWithoutDisplay.h"

#include <gtest/gtest.h>

namespace programWithoutDisplayTest {

namespace {

#ifdef TOMESCRIBE_PATH
TEST(ProgramWithoutDisplayTest, SaysSoInOneLineAndEndsWithAFailureCode)
{
    tometest::ExpectOneLineWithoutDisplay(QStringLiteral(TOMESCRIBE_PATH), QStringLiteral("tomescribe"));
}
#endif

} // namespace

} // namespace programWithoutDisplayTest
