// The reading program started where there is no display: one line that
// says so and how to run anyway, and a failure code instead of an abort.
#include "ProgramWithoutDisplay.h"

#include <gtest/gtest.h>

namespace programWithoutDisplayTest {

namespace {

#ifdef TOMEVIEWER_PATH
TEST(ProgramWithoutDisplayTest, SaysSoInOneLineAndEndsWithAFailureCode)
{
    tometest::ExpectOneLineWithoutDisplay(QStringLiteral(TOMEVIEWER_PATH), QStringLiteral("tomeviewer"));
}
#endif

} // namespace

} // namespace programWithoutDisplayTest
