#pragma once

// The current user's registry keys of the program, kept as one QSettings (INI) file per key
// under the user's configuration folder: the key "SOFTWARE\Quorvant\Accounting system" is
// <root>/SOFTWARE/Quorvant/Accounting system.ini, its subkey PrintOption
// <root>/SOFTWARE/Quorvant/Accounting system/PrintOption.ini. Value names are kept as they are.

#include "platform/base/Error.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <memory>
#include <stdexcept>

class QSettings;

namespace tavrik::win {

inline const QString kAppRegistryKey = QStringLiteral("SOFTWARE\\Quorvant\\Accounting system");
inline const QString kPrintOptionKey =
    QStringLiteral("SOFTWARE\\Quorvant\\Accounting system\\PrintOption");

// Value names of the program's key and of its PrintOption subkey.
namespace RegistryValue {
inline const QString LastDateOfRunApp = QStringLiteral("LastDateOfRunApp");
inline const QString LastManBakupDate = QStringLiteral("LastManBakupDate");
inline const QString LastDataBackupName = QStringLiteral("LastDataBackupName");
inline const QString LastDataBackupPath = QStringLiteral("LastDataBackupPath");
inline const QString LastDataBackupFileName = QStringLiteral("LastDataBackupFileName");
inline const QString Version = QStringLiteral("Version");
inline const QString AssistanceIsEnable = QStringLiteral("AssistanceIsEnable");
inline const QString AssWork_Sanad = QStringLiteral("AssWork_Sanad");
inline const QString ShowTutorail = QStringLiteral("ShowTutorail");
inline const QString PrinterName = QStringLiteral("PrinterName");
inline const QString PrintNumOfCopy = QStringLiteral("PrintNumOfCopy");
inline const QString PrinterMode = QStringLiteral("PrinterMode");
inline const QString PrintOnSheet = QStringLiteral("PrintOnSheet");
} // namespace RegistryValue

// A value exists but does not hold the kind asked for, or the store cannot be read or written.
class RegistryError : public tavrik::Error
{
public:
    using tavrik::Error::Error;
};

// One open key of the current user.
class RegistryKey
{
public:
    RegistryKey();
    ~RegistryKey();
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // The folder that holds the keys: <user config>/tavrik/registry unless set (tests).
    static QString root();
    static void setRoot(const QString& folder);
    static bool keyExists(const QString& key);
    // The file that holds a key.
    static QString keyFile(const QString& key);

    // Opens the key; with `create` a missing key is made. False when it does not exist (and
    // was not to be made) or cannot be made.
    bool openKey(const QString& key, bool create);
    void closeKey();
    bool isOpen() const { return m_settings != nullptr; }

    bool valueExists(const QString& name) const;
    bool deleteValue(const QString& name);

    // Readers throw RegistryError when the value is missing or not of the kind asked.
    QString readString(const QString& name) const;
    QDateTime readDateTime(const QString& name) const;
    int readInteger(const QString& name) const;
    bool readBool(const QString& name) const;
    double readFloat(const QString& name) const;

    // Writers throw RegistryError when the key is not open or the store cannot be written.
    void writeString(const QString& name, const QString& value);
    void writeDateTime(const QString& name, const QDateTime& value);
    void writeInteger(const QString& name, int value);
    void writeBool(const QString& name, bool value);
    void writeFloat(const QString& name, double value);

private:
    QVariant raw(const QString& name) const;
    void write(const QString& name, const QVariant& v);
    std::unique_ptr<QSettings> m_settings;
};

} // namespace tavrik::win
