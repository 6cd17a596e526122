// The reading program's window text: fields read one by one, the reading
// order that stops at the first field that is no number, and the text
// written back with all nine fields.
#include "book/uRdWindow.h"

#include <gtest/gtest.h>

namespace rdWindowTextTest {

TEST(RdWindowText, FieldsReadInOrderAndWrittenWhole)
{
    struct Case {
        const char* text;
        int inOrder;
    };
    const Case cases[] = {
        {"1,0,1,0,640,480,10,20,1,", 9}, {"1,0,1,0,640,480,10,20,", 8}, {"1,0,1,0,640,x,10,20,1,", 5},
        {"", 0}, {"1,0,1,0,640,480,10,20,1", 9}, {",1,", 0}, {"-3,", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseRdWindowText(c.text).ReadInOrder(), c.inOrder) << c.text;
    const TRdWindowText t = ParseRdWindowText("1,0,1,0,640,x,10,-20,1,");
    EXPECT_EQ(t.fields[4], 640);
    EXPECT_FALSE(t.fields[5].has_value());
    EXPECT_EQ(t.fields[7], -20) << "later fields are still read for the reading program";
    EXPECT_EQ(FormatRdWindowText({1, 0, 1, 0, 640, 480, 10, 20, 0}), "1,0,1,0,640,480,10,20,0,");
}

} // namespace rdWindowTextTest
