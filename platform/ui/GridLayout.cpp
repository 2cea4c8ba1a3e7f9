/*
 * Holds the order, width and visibility of a list's columns and keeps them in one ini file per
 * layout name. load() gives back what was stored, which may no longer suit the list; fitLayout()
 * reconciles it with the current source. defaultLayout() supplies the columns that the stored
 * layout does not mention.
 */
#include "platform/ui/GridLayout.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>

namespace tavrik::ui {

namespace {
constexpr int kMaxSavedColumns = 500;
const QString kGroup = QStringLiteral("Columns");
} // namespace

GridLayout defaultLayout(const GridSource& source)
{
    GridLayout l;
    for (const GridColumn& c : source.columns)
        l.columns.push_back(
            {c.name, std::clamp(c.width, kMinColumnWidth, kMaxColumnWidth), c.visible});
    return l;
}

// Saved order comes first: with source columns A, B, C and saved C, X, A, c the result is C, A, B.
// X is unknown, c repeats C since columnIndex() ignores case, and B is added at the end with its
// defaults.
GridLayout fitLayout(const GridSource& source, const GridLayout& saved)
{
    GridLayout out;
    QStringList used;
    for (const ColumnLayout& s : saved.columns) {
        const int i = source.columnIndex(s.name);
        if (i < 0 || used.contains(source.columns[size_t(i)].name))
            continue;
        const QString& name = source.columns[size_t(i)].name;
        used << name;
        out.columns.push_back(
            {name, std::clamp(s.width, kMinColumnWidth, kMaxColumnWidth), s.visible});
    }
    for (const ColumnLayout& d : defaultLayout(source).columns)
        if (!used.contains(d.name))
            out.columns.push_back(d);
    return out;
}

GridLayoutStore::GridLayoutStore(QString folder) : m_folder(std::move(folder))
{
    if (m_folder.isEmpty())
        m_folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                   QStringLiteral("/tavrik/layouts");
}

// The name becomes part of a file path, so it may hold no separator or dot.
bool GridLayoutStore::isValidName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]{1,120}$"));
    return re.match(name).hasMatch();
}

QString GridLayoutStore::fileOf(const QString& name) const
{
    return QDir(m_folder).filePath(name + QStringLiteral(".ini"));
}

bool GridLayoutStore::save(const QString& name, const GridLayout& layout) const
{
    if (!isValidName(name) || !QDir().mkpath(m_folder))
        return false;
    QSettings s(fileOf(name), QSettings::IniFormat);
    // Removes the rows of an earlier, longer layout, which would otherwise stay in the file.
    s.clear();
    s.beginWriteArray(kGroup, int(layout.columns.size()));
    for (int i = 0; i < int(layout.columns.size()); ++i) {
        const ColumnLayout& c = layout.columns[size_t(i)];
        s.setArrayIndex(i);
        s.setValue(QStringLiteral("Name"), c.name);
        s.setValue(QStringLiteral("Width"), c.width);
        s.setValue(QStringLiteral("Visible"), c.visible);
    }
    s.endArray();
    // Writes now, so that the status read next covers the write itself.
    s.sync();
    return s.status() == QSettings::NoError;
}

std::optional<GridLayout> GridLayoutStore::load(const QString& name) const
{
    if (!isValidName(name) || !QFileInfo::exists(fileOf(name)))
        return std::nullopt;
    QSettings s(fileOf(name), QSettings::IniFormat);
    if (s.status() != QSettings::NoError)
        return std::nullopt;
    GridLayout l;
    // The count comes from the file, so it is bounded before the loop relies on it.
    const int n = std::clamp(s.beginReadArray(kGroup), 0, kMaxSavedColumns);
    for (int i = 0; i < n; ++i) {
        s.setArrayIndex(i);
        ColumnLayout c;
        c.name = s.value(QStringLiteral("Name")).toString().left(200);
        bool ok = false;
        c.width = s.value(QStringLiteral("Width")).toInt(&ok);
        if (!ok)
            c.width = 100;
        const QVariant v = s.value(QStringLiteral("Visible"), true);
        // The ini format gives booleans back as text, so the words are compared; a missing entry
        // counts as visible.
        c.visible = v.toString() != QStringLiteral("false") && v.toString() != u"0";
        l.columns.push_back(c);
    }
    s.endArray();
    return l;
}

} // namespace tavrik::ui
