/*
 * Shows Qt's own open and save dialogs with icons and type names taken from file names, so listed
 * files need not be opened to recognise them. Both public functions turn the proposal into a full
 * path with DialogStartPath() and pass it to run(), which sets up the dialog, waits for the user
 * and returns the choice, or an empty string when cancelled.
 */
#include "platform/win/ui/FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QMimeDatabase>

namespace tavrik::win::ui {

namespace {

// Icons and types from the name alone.
class NameOnlyIconProvider : public QFileIconProvider
{
public:
    // Overriding one icon() overload hides the other, so this one is passed on to the base class.
    QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QFileIconProvider::icon(Folder);
        const QMimeType mime =
            QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
        return QIcon::fromTheme(mime.iconName(), QFileIconProvider::icon(File));
    }
    QString type(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QFileIconProvider::type(info);
        return QMimeDatabase()
            .mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension)
            .comment();
    }
};

NameOnlyIconProvider& provider()
{
    // The dialog does not take ownership of its provider, so one static object serves them all and
    // outlives each run().
    static NameOnlyIconProvider p;
    return p;
}

// The dialog is made over the home folder, given the provider, and only then sent where it
// starts, so no listing is ever read with Qt's own provider.
QString run(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
            QFileDialog::AcceptMode mode, QString* selectedFilter)
{
    QFileDialog d(parent, caption, QDir::homePath(), filter);
    // A native dialog would not use the icon provider set below.
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setIconProvider(&provider());
    d.setAcceptMode(mode);
    d.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                  : QFileDialog::ExistingFile);
    const QFileInfo at(start);
    if (at.isDir())
        d.setDirectory(at.absoluteFilePath());
    else {
        // A file or a path that does not exist starts the dialog in its parent folder; saving also
        // fills in the name.
        d.setDirectory(at.absolutePath());
        if (mode == QFileDialog::AcceptSave)
            d.selectFile(at.fileName());
    }
    if (selectedFilter && !selectedFilter->isEmpty())
        d.selectNameFilter(*selectedFilter);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return {};
    // Written back only after acceptance, so a cancelled dialog leaves the caller's filter as it
    // was.
    if (selectedFilter)
        *selectedFilter = d.selectedNameFilter();
    return d.selectedFiles().first();
}

} // namespace

QString DialogStartPath(const QString& proposed)
{
    if (proposed.isEmpty())
        return QDir::homePath();
    if (QDir::isAbsolutePath(proposed))
        return proposed;
    // A relative "a.txt" is taken from the home folder, not from the process's current folder.
    return QDir(QDir::homePath()).filePath(proposed);
}

QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& proposed,
                        const QString& filter, QString* selectedFilter)
{
    return run(parent, caption, DialogStartPath(proposed), filter, QFileDialog::AcceptSave,
               selectedFilter);
}

QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                        const QString& filter)
{
    return run(parent, caption, DialogStartPath(folder), filter, QFileDialog::AcceptOpen, nullptr);
}

} // namespace tavrik::win::ui
