#pragma once

// The installation's two sector keys. They close every customer card of the installation, so
// they live in a file of their own, readable by its owner only, outside the shared settings
// file, and are never logged or shown.

#include <QString>

namespace tavrik::devices {

struct SectorKeys
{
    QString SectorKeyA;
    QString SectorKeyB;

    // Both keys are 12 hex digits.
    bool complete() const;
    static bool isKeyText(const QString& key);
};

class SectorKeyFile
{
public:
    // "MifareKeys.ini" in the folder of the settings file.
    static QString defaultPath();
    // Reads [Mifare] SectorKeyA and SectorKeyB. A missing file gives no keys; a file that
    // users other than its owner may read gives no keys and a line in the error log (without
    // the keys), so that the installation fixes its mode.
    static SectorKeys load(const QString& path, QString* problem = nullptr);
    // Writes the file with mode 0600 (whole or not at all). Throws IniError.
    static void save(const QString& path, const SectorKeys& keys);
};

} // namespace tavrik::devices
