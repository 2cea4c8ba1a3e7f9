#pragma once

// The two file formats' readers behind ReadSheet.

#include "platform/workbook/Workbook.h"

namespace tavrik::workbook {

Sheet ReadXlsx(const QString& path, const ReadOptions& options);
Sheet ReadXls(const QString& path, const ReadOptions& options);

} // namespace tavrik::workbook
