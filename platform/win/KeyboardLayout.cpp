/*
 * Builds Windows-style layout names and finds out whether the matching XKB symbols file is
 * installed. A name is looked up in a small fixed table, and the file it gives is sought in the
 * symbols folder, which setXkbSymbolsFolder() can redirect for the whole process. No layout is
 * switched here.
 */
#include "platform/win/KeyboardLayout.h"

#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>

namespace tavrik::win {

namespace {

Q_LOGGING_CATEGORY(lcKeyboard, "tavrik.keyboard")

QString& xkbFolderOverride()
{
    static QString f;
    return f;
}

// The XKB symbols file of a Windows layout name.
QString xkbSymbolsOf(const QString& layoutName)
{
    static const QHash<QString, QString> known = {
        {QStringLiteral("00000429"), QStringLiteral("ir")}, // Persian
        {QStringLiteral("00000409"), QStringLiteral("us")}, // English (United States)
    };
    return known.value(layoutName.toUpper());
}

} // namespace

QString LanguageLayoutName(int primary, int sub)
{
    // The sub-language sits above the low 10 bits: 0x29 and 1 give 0x29 | 0x400 = 0x429, padded to
    // "00000429".
    const unsigned id = unsigned(primary) | (unsigned(sub) << 10);
    return QStringLiteral("%1").arg(id, 8, 16, QChar(u'0')).toUpper();
}

QString PersianLayoutName()
{
    return LanguageLayoutName(0x29, 1);
}

QString xkbSymbolsFolder()
{
    return xkbFolderOverride().isEmpty() ? QStringLiteral("/usr/share/X11/xkb/symbols")
                                         : xkbFolderOverride();
}

void setXkbSymbolsFolder(const QString& folder)
{
    xkbFolderOverride() = folder;
}

bool ActivateKeyboardLayout(const QString& layoutName)
{
    const QString symbols = xkbSymbolsOf(layoutName);
    // A name that is not in the table maps to an empty string and is answered false without
    // touching the disk.
    const bool exists =
        !symbols.isEmpty() && QFileInfo(xkbSymbolsFolder() + u'/' + symbols).isFile();
    qCDebug(lcKeyboard) << "keyboard layout" << layoutName
                        << (exists ? "available; the desktop's layout switcher selects it"
                                   : "not installed");
    return exists;
}

bool ActivateNextKeyboardLayout()
{
    qCDebug(lcKeyboard) << "next keyboard layout requested; the desktop's layout switcher cycles";
    return true;
}

} // namespace tavrik::win
