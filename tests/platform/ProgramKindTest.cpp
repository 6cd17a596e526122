/*
 * Checks that the program kind starts as Authoring and follows each switch; the setting outlives
 * the test, so Authoring is put back.
 */
#include "platform/ProgramKind.h"

#include <gtest/gtest.h>

namespace programKindTest {

TEST(ProgramKind, DefaultsToAuthoringAndCanBeSwitched)
{
    EXPECT_EQ(platform::programKind(), platform::ProgramKind::Authoring);
    platform::setProgramKind(platform::ProgramKind::Reading);
    EXPECT_TRUE(platform::isReadingProgram());
    platform::setProgramKind(platform::ProgramKind::Authoring);
    EXPECT_FALSE(platform::isReadingProgram());
}

} // namespace programKindTest
