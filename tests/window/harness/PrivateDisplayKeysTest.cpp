// The test's display repeats no key held down: a key that a busy machine
// releases late still arrives once.
#include "ServerKeyboard.h"

#include <gtest/gtest.h>

namespace privateDisplayKeysTest {

TEST(PrivateDisplayKeysTest, TheDisplayRepeatsNoKeyHeldDown)
{
    const std::optional<bool> repeats = tometest::serverRepeatsHeldKeys();
    if (!repeats)
        GTEST_SKIP() << "the X server's keyboard settings cannot be read here";
    EXPECT_FALSE(*repeats) << "the display repeats a key held down";
}

} // namespace privateDisplayKeysTest
