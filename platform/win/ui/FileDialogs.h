#pragma once

// The program's file dialogs. Qt's own dialog (the same on every desktop) that never reads the
// files it lists: Qt's default icons and types look inside a file whose name does not say its
// kind, and the open and close of that look drops every POSIX lock the process holds on the
// file. Shown over the data folder, it dropped the database's locks, so another process took
// the database for unused and removed its write-ahead log while this one was writing into it.
// A name without a folder starts in the user's home folder, never in the working (data)
// folder.

#include <QString>

class QWidget;

namespace tavrik::win::ui {

// The file chosen; empty when cancelled. `filter` is Qt's ("Text files (*.txt);;…").
QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& proposed,
                        const QString& filter, QString* selectedFilter = nullptr);
QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                        const QString& filter);

// Where a dialog given `proposed` starts: an absolute path as it is, a bare or relative name in
// the home folder.
QString DialogStartPath(const QString& proposed);

} // namespace tavrik::win::ui
