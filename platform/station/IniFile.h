#pragma once

// A settings file in the Windows ini layout: "[Section]" lines and "Key=Value" lines, names
// compared without regard to case as Windows does, comments (';') and unknown lines kept when
// the file is written back.

#include "platform/base/Error.h"

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace tavrik::app {

class IniFile
{
public:
    IniFile() = default;
    explicit IniFile(QString path) : m_path(std::move(path)) {}

    // Reads the file; a missing file reads as empty and answers false.
    bool load();
    const QString& path() const { return m_path; }
    bool existed() const { return m_existed; }
    // Why the last load could not read a file that exists; empty when it could.
    const QString& readError() const { return m_readError; }

    bool contains(const QString& section, const QString& key) const;
    QString value(const QString& section, const QString& key, const QString& def = {}) const;
    void setValue(const QString& section, const QString& key, const QString& value);

    // Writes the file. A new file is made readable by its owner only; an existing one keeps
    // its permissions. Throws IniError when it cannot be written.
    void save() const;

    // Whether users other than the owner may read the file (group or other read bits).
    static bool othersCanRead(const QString& path);

private:
    struct Line
    {
        QString text;    // as read, for comments and blank lines
        QString section; // lower case, for key lines
        QString key;     // as written
        QString value;
        bool isKey = false;
        bool isSection = false;
    };
    int find(const QString& section, const QString& key) const;
    QString m_path;
    bool m_existed = false;
    QString m_readError;
    QList<Line> m_lines;
};

class IniError : public tavrik::Error
{
public:
    using tavrik::Error::Error;
};

} // namespace tavrik::app
