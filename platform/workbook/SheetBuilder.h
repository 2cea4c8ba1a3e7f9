#pragma once

// The bounded filling of a Sheet that the three readers share.

#include "platform/workbook/Workbook.h"

namespace tavrik::workbook {

class SheetBuilder
{
public:
    SheetBuilder(Sheet& sheet, const ReadOptions& options) : m_sheet(sheet), m_options(options) {}

    // Refuses a row (from 0) past the bound.
    void checkRow(qint64 row) const;
    // Row `row` (from 0) is held, empty if nothing is put into it.
    void touchRow(qint64 row);
    // Puts a cell; an empty one only extends the row. Past the kept columns nothing is kept.
    void put(qint64 row, qint64 column, Cell cell);
    // Refuses a text longer than a cell may hold.
    void checkLength(qsizetype chars) const;

private:
    Sheet& m_sheet;
    const ReadOptions& m_options;
    qint64 m_cells = 0;
};

} // namespace tavrik::workbook
