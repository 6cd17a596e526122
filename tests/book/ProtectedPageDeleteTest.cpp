// Deleting a page with a password that was never shown: the objects its
// text holds are found in the deciphered text and deleted with it, as for
// any other page.
#include "BookFakes.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "foundation/u3Utils_text.h"
#include "platform/Streams.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace protectedPageDeleteTest {

namespace {

class ProtectedPageDeleteTest : public ::testing::Test, public BookTestBase {
protected:
    ProtectedPageDeleteTest() { book.NewBook(); }
    TNXHset book;
};

} // namespace

TEST_F(ProtectedPageDeleteTest, TheObjectsOfItsTextGoWithIt)
{
    passwords.passwords[2] = "clave";
    TNXHoggetto* table = book.NewObject(TOggettiHel::tabellaHtml);
    table->Rec().Set(RecTable::Rows, 1);
    table->Rec().Set(RecTable::Columns, 1);
    TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
    const std::string markup = "<Z S0 >antes<Z S0 ><$" + IntToHexLower(static_cast<uint32_t>(table->GetId()), 8) +
                               "><Z S0 >celda<T><Z S0 >despu\xE9s" + std::string(1, '\0');
    page->SetMemoryData(std::make_unique<TMemoryStream>(FakePasswords::Xor(markup, "clave")));
    page->Rec().Set(RecPage::PasswordSlot, 2);
    ASSERT_FALSE(table->IsFree());

    page->Delete();
    EXPECT_TRUE(table->IsFree()) << "the table of the protected page outlived it";
}

} // namespace protectedPageDeleteTest
