#pragma once

// Qt's own dialogs (file, colour, font, print, the buttons of message boxes) in Persian: the
// Qt translations of the system for Persian, and a file dialog whose "date modified" column
// reads as a solar date that keeps its order in a right-to-left window.

#include <QIdentityProxyModel>
#include <QString>

class QApplication;
class QDateTime;
class QFileDialog;

namespace tavrik::ui {

// Loads Qt's Persian translations (qt_fa, else qtbase_fa) from QLibraryInfo's translations
// folder into the application and makes every file dialog the application shows afterwards
// use `SolarDateFileModel`. False when no translation could be read (the dialogs then stay in
// English); calling it again changes nothing. The program's file dialogs are asked for with
// QFileDialog::DontUseNativeDialog, so that a desktop's own dialog does not take their place.
bool InstallPersianDialogs(QApplication& app);

// "1405/09/25 14:30" as one left-to-right isolate, so that in a right-to-left row the time
// stays after the date; empty for an invalid time.
QString FileDialogDateText(const QDateTime& time);

// The file system model of a file dialog, its modified column shown by `FileDialogDateText`.
class SolarDateFileModel : public QIdentityProxyModel
{
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override;
};

// Gives a widget-based file dialog the solar-date model (once); false for a dialog drawn by
// the platform, which has no model of ours.
bool UseSolarDates(QFileDialog& dialog);

} // namespace tavrik::ui
