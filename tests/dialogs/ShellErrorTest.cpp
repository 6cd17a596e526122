// The texts of a file or address the desktop could not open, by the
// result of the open operation.
#include "dialogs/uShellError.h"

#include <gtest/gtest.h>

namespace shellErrorTest {

// The results fall into groups: 2 and 3 share one text, 5 has its own, 27 and 31 share the one
// about the viewer, and the other failures put their number first, as in "8 Error on" and the
// path. For 0, 1, 4, 33 and 42 the text is empty.
TEST(ShellError, EachResultHasItsText)
{
    const struct {
        int result;
        const char* text;
    } cases[] = {
        {2, "Error al abrir el archivo: /libros/falta.txt"},
        {3, "Error al abrir el archivo: /libros/falta.txt"},
        {5, "Access Denied: /libros/falta.txt"},
        {8, "8 Error on /libros/falta.txt"},
        {11, "11 Error on /libros/falta.txt"},
        {26, "26 Error on /libros/falta.txt"},
        {28, "28 Error on /libros/falta.txt"},
        {29, "29 Error on /libros/falta.txt"},
        {30, "30 Error on /libros/falta.txt"},
        {32, "32 Error on /libros/falta.txt"},
        {27, "It seems the viewer for the file is not present. File: /libros/falta.txt"},
        {31, "It seems the viewer for the file is not present. File: /libros/falta.txt"},
        {0, ""},
        {1, ""},
        {4, ""},
        {33, ""},
        {42, ""},
    };
    // The result is added to the failure message because several rows expect the same text.
    for (const auto& c : cases)
        EXPECT_EQ(ShellExecuteErrorText(c.result, "/libros/falta.txt"), c.text) << c.result;
}

} // namespace shellErrorTest
