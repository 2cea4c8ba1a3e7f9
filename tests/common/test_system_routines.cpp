// The system routines that talk to the user: the Persian locale at start and the registry
// reader.
#include "common/FormatSettings.h"
#include "common/SystemRoutines.h"
#include "tests/support/ScriptedAnswerer.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavrik;
using tavrik::test::ScriptedAnswerer;

TEST(SystemRoutines, SetPersianLocaleTellsWhenThereIsNoPersianLayout)
{
    QTemporaryDir xkb;
    // Points the layout lookup at an empty folder, so the result does not depend on the keyboard
    // layouts installed on the machine.
    win::setXkbSymbolsFolder(xkb.path());
    {
        ScriptedAnswerer answers;
        SetPersianLocale();
        EXPECT_EQ(answers.texts(), QStringList{SystemTexts::ErrMsgfarsiKeyboard});
    }
    // An empty file named ir is enough: its presence decides, not its content.
    QFile ir(xkb.filePath(QStringLiteral("ir")));
    ASSERT_TRUE(ir.open(QIODevice::WriteOnly));
    ir.close();
    {
        ScriptedAnswerer answers;
        SetPersianLocale();
        EXPECT_TRUE(answers.texts().isEmpty());
    }
    // The setting outlives this test while the temporary folder does not, so it must not keep
    // pointing there.
    win::setXkbSymbolsFolder(QString());
    const ProcessFormatSettings& f = processFormatSettings();
    EXPECT_EQ(f.shortDateFormat, QStringLiteral("YYYY/MM/DD"));
    EXPECT_EQ(f.decimalSeparator, u'.');
    EXPECT_EQ(f.thousandSeparator, u',');
    EXPECT_EQ(f.dateSeparator, u'/');
    // Amounts are shown without decimals, and further down without a currency sign.
    EXPECT_EQ(f.currencyDecimals, 0);
    EXPECT_EQ(f.currencyFormat, 3);
    EXPECT_TRUE(f.currencyString.isEmpty());
    EXPECT_EQ(f.timeAMString, QStringLiteral("پيش از ظهر"));
    EXPECT_EQ(f.timePMString, QStringLiteral("بعد از ظهر"));
}

TEST(SystemRoutines, ReadAppRegistryValue)
{
    QTemporaryDir root;
    // Keeps the test's keys in a temporary folder, apart from the user's own settings.
    win::RegistryKey::setRoot(root.path());
    const QString name = win::RegistryValue::LastManBakupDate;
    // A text no read below could produce, so any write to the variant shows.
    const QVariant untouched(QStringLiteral("untouched"));

    // No key, then no value: the variant stays as it was.
    QVariant v = untouched;
    ReadAppRegistryValue(name, RegistryValueKind::DateTime, v);
    EXPECT_EQ(v, untouched);
    {
        win::RegistryKey key;
        ASSERT_TRUE(key.openKey(win::kAppRegistryKey, true));
        // Writes a different name, so the key now exists but the wanted value does not. That is
        // the second way to find nothing.
        key.writeString(win::RegistryValue::Version, QStringLiteral("4.0"));
    }
    ReadAppRegistryValue(name, RegistryValueKind::DateTime, v);
    EXPECT_EQ(v, untouched);

    // The 120 milliseconds check that the stored form keeps fractions of a second.
    const QDateTime when(QDate(2024, 3, 20), QTime(18, 30, 5, 120));
    {
        win::RegistryKey key;
        ASSERT_TRUE(key.openKey(win::kAppRegistryKey, false));
        key.writeDateTime(name, when);
        key.writeInteger(QStringLiteral("Count"), 12);
        key.writeBool(win::RegistryValue::ShowTutorail, true);
        key.writeFloat(QStringLiteral("Rate"), 2.5);
    }
    {
        // The variant is reused for every kind, so each read must replace both value and type, and
        // none may show a message.
        ScriptedAnswerer answers;
        ReadAppRegistryValue(name, RegistryValueKind::DateTime, v);
        EXPECT_EQ(v.toDateTime(), when);
        ReadAppRegistryValue(win::RegistryValue::Version, RegistryValueKind::Text, v);
        EXPECT_EQ(v.toString(), QStringLiteral("4.0"));
        ReadAppRegistryValue(QStringLiteral("Count"), RegistryValueKind::Integer, v);
        EXPECT_EQ(v.toInt(), 12);
        ReadAppRegistryValue(win::RegistryValue::ShowTutorail, RegistryValueKind::Boolean, v);
        EXPECT_EQ(v.toBool(), true);
        ReadAppRegistryValue(QStringLiteral("Rate"), RegistryValueKind::Float, v);
        EXPECT_EQ(v.toDouble(), 2.5);
        EXPECT_TRUE(answers.texts().isEmpty());
    }
    {
        // A value of another kind is a read error: Null and the message.
        ScriptedAnswerer answers;
        // Set back first, so the Null below can only come from this call.
        v = untouched;
        ReadAppRegistryValue(win::RegistryValue::Version, RegistryValueKind::DateTime, v);
        EXPECT_TRUE(v.isNull());
        // Null yet valid sets this apart from a default QVariant, which is not valid. A caller can
        // thus tell a read error from a missing value, which leaves the variant alone.
        EXPECT_TRUE(v.isValid());
        EXPECT_EQ(answers.texts(), QStringList{SystemTexts::RegistryReadError});
    }
    win::RegistryKey::setRoot(QString());
}
