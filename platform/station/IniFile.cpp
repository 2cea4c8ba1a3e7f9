/*
 * Keeps an ini file as a list of lines, each with its original text and, for keys, the parsed
 * section, key and value. load() fills that list, value() and contains() look keys up through
 * find(), and setValue() edits the list in memory. Nothing reaches the disk until save() writes
 * the lines back. A line whose text is still present is written as it was read; a key line with
 * empty text is composed anew from key and value.
 */
#include "platform/station/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <sys/stat.h>

namespace tavrik::app {

namespace {
// Trims, then removes one matching pair of quotes, so "a b" in quotes gives a b. The size check
// keeps a lone quote, which both starts and ends with itself, as it is.
QString unquote(QString v)
{
    v = v.trimmed();
    if (v.size() >= 2 &&
        ((v.startsWith(u'"') && v.endsWith(u'"')) || (v.startsWith(u'\'') && v.endsWith(u'\''))))
        v = v.mid(1, v.size() - 2);
    return v;
}
} // namespace

bool IniFile::load()
{
    m_lines.clear();
    QFile f(m_path);
    m_existed = f.exists();
    m_readError.clear();
    if (!f.open(QIODevice::ReadOnly)) {
        // A missing file leaves the error empty, which lets callers tell it from one that exists
        // but cannot be opened.
        if (m_existed)
            m_readError = f.errorString();
        return false;
    }
    QString text = QString::fromUtf8(f.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QString section;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString raw = lines[i];
        if (raw.endsWith(u'\r'))
            raw.chop(1);
        if (i == lines.size() - 1 && raw.isEmpty())
            break; // the newline that ends the last line
        Line l;
        l.text = raw;
        const QString t = raw.trimmed();
        if (t.startsWith(u'[') && t.endsWith(u']')) {
            section = t.mid(1, t.size() - 2).trimmed().toLower();
            l.isSection = true;
            l.section = section;
        } else if (!t.startsWith(u';') && !t.startsWith(u'#') && t.contains(u'=')) {
            const qsizetype eq = t.indexOf(u'=');
            l.isKey = true;
            l.section = section;
            l.key = t.left(eq).trimmed();
            l.value = unquote(t.mid(eq + 1));
        }
        m_lines << l;
    }
    return true;
}

// The first match wins when a key is repeated.
int IniFile::find(const QString& section, const QString& key) const
{
    const QString s = section.toLower();
    for (int i = 0; i < m_lines.size(); ++i) {
        const Line& l = m_lines[i];
        if (l.isKey && l.section == s && l.key.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool IniFile::contains(const QString& section, const QString& key) const
{
    return find(section, key) >= 0;
}

QString IniFile::value(const QString& section, const QString& key, const QString& def) const
{
    const int i = find(section, key);
    return i < 0 ? def : m_lines[i].value;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    const int i = find(section, key);
    if (i >= 0) {
        m_lines[i].value = value;
        // Empty text makes save() compose the line; left in place, the old text would be written
        // instead.
        m_lines[i].text.clear();
        return;
    }
    const QString s = section.toLower();
    // After the last line of the section, or a new section at the end.
    int insertAt = -1;
    bool inSection = false;
    for (int j = 0; j < m_lines.size(); ++j) {
        if (m_lines[j].isSection)
            inSection = m_lines[j].section == s;
        // Blank lines and comments do not move the insertion point, so a new key lands straight
        // after the section's last key, before any trailing blank line.
        if (inSection && (m_lines[j].isKey || m_lines[j].isSection))
            insertAt = j + 1;
    }
    Line l;
    l.isKey = true;
    l.section = s;
    l.key = key;
    l.value = value;
    if (insertAt < 0) {
        Line head;
        head.isSection = true;
        head.section = s;
        head.text = u'[' + section + u']';
        m_lines << head << l;
    } else {
        m_lines.insert(insertAt, l);
    }
}

void IniFile::save() const
{
    QString out;
    for (const Line& l : m_lines) {
        if (l.isKey && l.text.isEmpty())
            out += l.key + u'=' + l.value;
        else
            out += l.text;
        out += QStringLiteral("\r\n");
    }
    const bool isNew = !QFileInfo::exists(m_path);
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        throw IniError(QStringLiteral("cannot write %1: %2").arg(m_path, f.errorString()));
    if (isNew)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    else
        f.setPermissions(QFileInfo(m_path).permissions());
    // A failed write is remembered by QSaveFile and makes commit() fail, leaving the old file
    // untouched.
    f.write(out.toUtf8());
    if (!f.commit())
        throw IniError(QStringLiteral("cannot write %1: %2").arg(m_path, f.errorString()));
}

// Mode 0640 answers true and 0600 false; a file that cannot be examined also answers false.
bool IniFile::othersCanRead(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return (st.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

} // namespace tavrik::app
