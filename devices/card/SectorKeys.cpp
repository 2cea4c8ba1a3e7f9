/*
 * Keeps the two sector keys in a small ini file and decides whether that file may be used. A
 * missing or exposed file is reported through empty keys and the optional problem text, while a
 * failed save throws. Loaded keys come back without a check of their form, so a caller asks
 * complete() before using them.
 */
#include "devices/card/SectorKeys.h"

#include "platform/station/ErrorLog.h"
#include "platform/station/IniFile.h"
#include "platform/station/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace tavrik::devices {

namespace {
// save() spells this section name out in its own text, so the two must change together.
const QString kMifareSection = QStringLiteral("Mifare");
}

// Empty text fails the pattern, so keys from a missing or refused file are never complete.
bool SectorKeys::isKeyText(const QString& key)
{
    static const QRegularExpression re(QStringLiteral("^[0-9A-Fa-f]{12}$"));
    return re.match(key).hasMatch();
}

bool SectorKeys::complete() const
{
    return isKeyText(SectorKeyA) && isKeyText(SectorKeyB);
}

QString SectorKeyFile::defaultPath()
{
    return QFileInfo(app::SettingsFilePath()).dir().filePath(QStringLiteral("MifareKeys.ini"));
}

SectorKeys SectorKeyFile::load(const QString& path, QString* problem)
{
    SectorKeys keys;
    if (!QFileInfo::exists(path)) {
        if (problem)
            *problem = QStringLiteral("no sector key file");
        return keys;
    }
    // Tested before the file is parsed, so keys from an exposed file never reach the caller.
    if (app::IniFile::othersCanRead(path)) {
        const QString text = QStringLiteral("The sector key file ") + path +
                             QStringLiteral(" may be read by other users; its keys are not used "
                                            "until its mode is 0600");
        if (problem)
            *problem = text;
        // A failing error log must not turn a refused file into an exception; problem already
        // holds the text.
        try {
            app::LogMessage(QStringLiteral("Mifare"), text);
        } catch (...) {
        }
        return keys;
    }
    app::IniFile ini(path);
    ini.load();
    // Trimmed because a stray space would make isKeyText() reject the key.
    keys.SectorKeyA = ini.value(kMifareSection, QStringLiteral("SectorKeyA")).trimmed();
    keys.SectorKeyB = ini.value(kMifareSection, QStringLiteral("SectorKeyB")).trimmed();
    if (problem)
        problem->clear();
    return keys;
}

void SectorKeyFile::save(const QString& path, const SectorKeys& keys)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        throw app::IniError(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") +
                            f.errorString());
    }
    // The mode is narrowed before the keys are written, not after.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray text = "[Mifare]\r\nSectorKeyA=" + keys.SectorKeyA.toLatin1() +
                            "\r\nSectorKeyB=" + keys.SectorKeyB.toLatin1() + "\r\n";
    // QSaveFile remembers a failed write and makes commit() return false, leaving the old file in
    // place.
    f.write(text);
    if (!f.commit()) {
        throw app::IniError(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") +
                            f.errorString());
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace tavrik::devices
