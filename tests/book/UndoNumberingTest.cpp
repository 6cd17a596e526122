// Control numbering: numbers are positions, emptied entries stay, and a
// control made again goes back under its old number.
#include "book/uNXHundo.h"

#include <QObject>
#include <gtest/gtest.h>

#include <memory>

namespace undoNumberingTest {

TEST(UndoNumberingTest, NumbersArePositionsAndSurviveTheirControls)
{
    TNXHundoIndiciList list;
    EXPECT_EQ(list.LastNumber(), -1);
    QObject a, b;
    auto c = std::make_unique<QObject>();
    EXPECT_EQ(list.AddControl(&a), 0);
    EXPECT_EQ(list.AddControl(c.get()), 1);
    EXPECT_EQ(list.AddControl(&b), 2);
    EXPECT_EQ(list.GetControl(1), c.get());

    // A destroyed control leaves an empty number; the next number is still 3.
    c.reset();
    EXPECT_EQ(list.GetControl(1), nullptr);
    QObject again;
    list.PutControl(&again, 1);
    EXPECT_EQ(list.GetControl(1), &again);
    EXPECT_EQ(list.AddControl(nullptr), 3);

    for (int32_t outside : {-1, 4, 1000})
        EXPECT_EQ(list.GetControl(outside), nullptr) << outside;

    // Putting beyond the end grows the list with empty entries.
    list.PutControl(&a, 7);
    EXPECT_EQ(list.Count(), 8);
    EXPECT_EQ(list.LastNumber(), 7);
    EXPECT_EQ(list.GetControl(5), nullptr);
    EXPECT_EQ(list.AddControl(&b), 8);
    list.PutControl(&b, -2);
    EXPECT_EQ(list.Count(), 9);
}

} // namespace undoNumberingTest
