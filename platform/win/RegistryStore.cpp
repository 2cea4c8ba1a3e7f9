/*
 * Keeps registry-like keys as INI files, with one QSettings object for the open key. A key name is
 * turned into a path below root(), openKey() prepares that file and its permissions, and the
 * readers and writers then work on the open store through raw() and write(), which check it and
 * raise the errors. Values are written as text and parsed on reading, so a wrong kind shows up
 * when a value is read. Changes are synced to disk at each write or delete.
 */
#include "platform/win/RegistryStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace tavrik::win {

namespace {

QString& rootOverride()
{
    static QString r;
    return r;
}

QString kindError(const QString& name, const char* kind)
{
    return QStringLiteral("Invalid data type for '%1' (%2 expected)")
        .arg(name, QLatin1String(kind));
}

} // namespace

RegistryKey::RegistryKey() = default;
// Defined here, where QSettings is a complete type: the header just forward-declares it, and
// unique_ptr needs the full type to delete it.
RegistryKey::~RegistryKey() = default;

QString RegistryKey::root()
{
    if (!rootOverride().isEmpty())
        return rootOverride();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tavrik/registry");
}

void RegistryKey::setRoot(const QString& folder)
{
    rootOverride() = folder;
}

QString RegistryKey::keyFile(const QString& key)
{
    QString path = key;
    path.replace(u'\\', u'/');
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    while (path.endsWith(u'/'))
        path.chop(1);
    // A key name never climbs out of the store.
    QStringList parts;
    // Empty, "." and ".." parts are dropped rather than resolved, so "A\..\B" becomes A/B.ini.
    for (const QString& p : path.split(u'/', Qt::SkipEmptyParts)) {
        if (p != u"." && p != u"..")
            parts << p;
    }
    return root() + u'/' + parts.join(u'/') + QStringLiteral(".ini");
}

bool RegistryKey::keyExists(const QString& key)
{
    return QFileInfo(keyFile(key)).isFile();
}

bool RegistryKey::openKey(const QString& key, bool create)
{
    // One object holds one key at a time, so the previous key is saved and released even if this
    // open then fails.
    closeKey();
    const QString file = keyFile(key);
    // The store holds the installation's settings: its folders are the user's alone (0700)
    // and its files 0600. Saving keeps a file's permissions, so a key file is made with them.
    constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    if (!QFileInfo(file).isFile()) {
        if (!create)
            return false;
        const QString folder = QFileInfo(file).absolutePath();
        if (!QDir().mkpath(folder))
            return false;
        // mkpath() makes folders with the default mode, so the levels from the key's folder up to
        // the root are tightened one by one; the root is included and its parents are left alone.
        for (QString d = folder; d.startsWith(root()) && d.size() >= root().size();
             d = QFileInfo(d).absolutePath()) {
            QFile::setPermissions(d, ownerOnly | QFile::ExeOwner);
            if (d == root())
                break;
        }
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly, ownerOnly))
            return false;
    } else if (QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther)) {
        // A file that group or others can read is brought back to 0600 before it is loaded.
        QFile::setPermissions(file, ownerOnly);
    }
    m_settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    return m_settings->status() == QSettings::NoError;
}

void RegistryKey::closeKey()
{
    if (m_settings)
        m_settings->sync();
    m_settings.reset();
}

bool RegistryKey::valueExists(const QString& name) const
{
    return m_settings && m_settings->contains(name);
}

bool RegistryKey::deleteValue(const QString& name)
{
    // Also covers a closed key, since valueExists() is false then.
    if (!valueExists(name))
        return false;
    m_settings->remove(name);
    m_settings->sync();
    return true;
}

QVariant RegistryKey::raw(const QString& name) const
{
    if (!m_settings)
        throw RegistryError(QStringLiteral("The registry key is not open"));
    if (m_settings->status() != QSettings::NoError)
        throw RegistryError(QStringLiteral("The registry key cannot be read"));
    if (!m_settings->contains(name))
        throw RegistryError(QStringLiteral("The value '%1' does not exist").arg(name));
    return m_settings->value(name);
}

QString RegistryKey::readString(const QString& name) const
{
    return raw(name).toString();
}

QDateTime RegistryKey::readDateTime(const QString& name) const
{
    const QVariant v = raw(name);
    // A date stored by QSettings in its own form comes back as a QDateTime; one written by
    // writeDateTime() comes back as text.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    const QString s = v.toString();
    QDateTime d = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!d.isValid())
        d = QDateTime::fromString(s, Qt::ISODate);
    if (!d.isValid())
        throw RegistryError(kindError(name, "date-time"));
    return d;
}

int RegistryKey::readInteger(const QString& name) const
{
    bool ok = false;
    // toInt() fails on empty text, on "12.5" and on numbers beyond the range of int; ok turns
    // these into an error instead of a silent 0.
    const int v = raw(name).toString().toInt(&ok);
    if (!ok)
        throw RegistryError(kindError(name, "integer"));
    return v;
}

bool RegistryKey::readBool(const QString& name) const
{
    const QString s = raw(name).toString().trimmed().toLower();
    if (s == u"true" || s == u"1")
        return true;
    if (s == u"false" || s == u"0")
        return false;
    throw RegistryError(kindError(name, "Boolean"));
}

double RegistryKey::readFloat(const QString& name) const
{
    bool ok = false;
    const double v = raw(name).toString().toDouble(&ok);
    if (!ok)
        throw RegistryError(kindError(name, "floating point"));
    return v;
}

void RegistryKey::write(const QString& name, const QVariant& v)
{
    if (!m_settings)
        throw RegistryError(QStringLiteral("The registry key is not open"));
    m_settings->setValue(name, v);
    // The status tells about the file only after sync(), so a failed save is reported to the
    // caller that made the change.
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError)
        throw RegistryError(QStringLiteral("Failed to set data for '%1'").arg(name));
}

void RegistryKey::writeString(const QString& name, const QString& value)
{
    write(name, value);
}

void RegistryKey::writeDateTime(const QString& name, const QDateTime& value)
{
    write(name, value.toString(Qt::ISODateWithMs));
}

void RegistryKey::writeInteger(const QString& name, int value)
{
    write(name, QString::number(value));
}

void RegistryKey::writeBool(const QString& name, bool value)
{
    write(name, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void RegistryKey::writeFloat(const QString& name, double value)
{
    // Seventeen significant digits bring back the same double: 0.1 is stored as
    // 0.10000000000000001.
    write(name, QString::number(value, 'g', 17));
}

} // namespace tavrik::win
