#pragma once

// A grid's column layout (order, widths, which columns show), kept per window and grid as a
// small settings file: <folder>/<window name><grid name>.ini. A saved file is read as hostile
// data: unknown or repeated columns are dropped, widths are held within bounds, and columns
// it does not name keep their defaults after the named ones.

#include "platform/ui/GridColumn.h"

#include <QString>
#include <optional>
#include <vector>

namespace tavrik::ui {

struct ColumnLayout
{
    QString name;
    int width = 100;
    bool visible = true;
    bool operator==(const ColumnLayout&) const = default;
};

// Columns in the order they show.
struct GridLayout
{
    std::vector<ColumnLayout> columns;
    bool operator==(const GridLayout&) const = default;
};

inline constexpr int kMinColumnWidth = 16;
inline constexpr int kMaxColumnWidth = 2000;

// The layout of the columns as defined.
GridLayout defaultLayout(const GridSource& source);
// `saved` fitted to the columns that exist (see above).
GridLayout fitLayout(const GridSource& source, const GridLayout& saved);

class GridLayoutStore
{
public:
    // `folder` empty: <user config>/tavrik/layouts.
    explicit GridLayoutStore(QString folder = {});
    QString folder() const { return m_folder; }
    // The storage name: the window's object name and the grid's, letters, digits and '_'.
    static bool isValidName(const QString& name);
    QString fileOf(const QString& name) const;

    // Writes the whole file or leaves the old one; false when the name is not valid or the
    // file cannot be written.
    bool save(const QString& name, const GridLayout& layout) const;
    // None when nothing was saved under the name (or the name is not valid).
    std::optional<GridLayout> load(const QString& name) const;

private:
    QString m_folder;
};

} // namespace tavrik::ui
