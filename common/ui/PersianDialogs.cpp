/*
 * Gives Qt's own file dialogs solar dates and loads Persian texts for Qt's standard windows.
 * InstallPersianDialogs puts one event filter on the application; when a QFileDialog is shown, the
 * filter calls UseSolarDates, which slips a SolarDateFileModel in front of the file list, and that
 * model replaces the text of the date column.
 */
#include "common/ui/PersianDialogs.h"

#include "common/SolarCalendar.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tavrik::ui {

namespace {

// The column QFileSystemModel shows the modification time in.
constexpr int kModifiedColumn = 3;

class FileDialogWatcher : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* d = qobject_cast<QFileDialog*>(watched))
                UseSolarDates(*d);
        // The event is only observed; returning true would keep the dialog from being shown
        // properly.
        return false;
    }
};

} // namespace

QString FileDialogDateText(const QDateTime& time)
{
    if (!time.isValid())
        return QString();
    // Date and clock time must come from the same local moment: 22:00 UTC is 01:30 of the next day
    // at +03:30.
    const QDateTime local = time.toLocalTime();
    const QString date = DateTimeToSolarText(local.date());
    if (date.isEmpty())
        return QString();
    // U+2066 LEFT-TO-RIGHT ISOLATE ... U+2069 POP DIRECTIONAL ISOLATE.
    return QChar(0x2066) + date + u' ' + local.time().toString(QStringLiteral("HH:mm")) +
           QChar(0x2069);
}

QVariant SolarDateFileModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::DisplayRole && index.column() == kModifiedColumn)
        if (auto* fs = qobject_cast<QFileSystemModel*>(sourceModel()))
            return FileDialogDateText(fs->lastModified(mapToSource(index)));
    return QIdentityProxyModel::data(index, role);
}

bool UseSolarDates(QFileDialog& dialog)
{
    // A dialog shown a second time already has the model and is left as it is.
    if (qobject_cast<SolarDateFileModel*>(dialog.proxyModel()))
        return true;
    // A native dialog has no file system model inside, so there is no list to put a proxy on.
    if (!dialog.testOption(QFileDialog::DontUseNativeDialog) &&
        !dialog.findChild<QFileSystemModel*>())
        return false;
    if (dialog.proxyModel())
        return false; // the dialog's owner has a model of its own
    dialog.setProxyModel(new SolarDateFileModel(&dialog));
    return true;
}

bool InstallPersianDialogs(QApplication& app)
{
    const QString watcherName = QStringLiteral("tavrikPersianDialogs");
    // A repeated call adds no second filter and returns the first outcome; the property is unset,
    // and so false, if no catalogue was loaded.
    if (QObject* done = app.findChild<QObject*>(watcherName, Qt::FindDirectChildrenOnly))
        return done->property("translated").toBool();
    auto* watcher = new FileDialogWatcher(&app);
    watcher->setObjectName(watcherName);
    // Solar dates work even when no translation is found below.
    app.installEventFilter(watcher);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QLocale persian(QLocale::Persian, QLocale::Iran);
    auto* t = new QTranslator(&app);
    // qt_fa gathers the catalogues of every Qt module; an installation may have only qtbase.
    if (t->load(persian, QStringLiteral("qt"), QStringLiteral("_"), folder) ||
        t->load(persian, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        QCoreApplication::installTranslator(t);
        watcher->setProperty("translated", true);
        return true;
    }
    delete t;
    return false;
}

} // namespace tavrik::ui
