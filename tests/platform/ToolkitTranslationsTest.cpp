// The toolkit's own buttons and titles speak the programs' language.
#include "platform/TomeApplication.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

namespace toolkitTranslationsTest {

namespace {

TEST(ToolkitTranslationsTest, TheToolkitsButtonsAreSpanish)
{
    ASSERT_TRUE(platform::TomeApplication::loadToolkitTranslations(QStringLiteral("es")))
        << "the toolkit's translations (qt6-translations-l10n) are not installed";
    QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Yes | QDialogButtonBox::No);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Cancelar"));
    EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text().remove(QLatin1Char('&')), QString::fromUtf8("S\xC3\xAD"));
    EXPECT_FALSE(platform::TomeApplication::loadToolkitTranslations(QStringLiteral("xx")));
    // Later tests see the toolkit as it was.
    for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>())
        QCoreApplication::removeTranslator(t);
}

} // namespace

} // namespace toolkitTranslationsTest
