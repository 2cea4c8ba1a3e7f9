#pragma once

// TFExportToDataTarazo: gives weighed and counted goods six-digit technical codes and copies
// them into the Dibal scale software's Items table, or empties its tables; every transfer and
// the emptying go through the one configured scale connection (DibalExport.h).

#include "platform/db/Connection.h"

#include <QDialog>
#include <functional>

class QListWidget;
class QMenu;
class QPushButton;
class QSqlDatabase;

namespace tavrik::devices::ui {

class TFExportToDataTarazo : public QDialog
{
    Q_OBJECT
public:
    TFExportToDataTarazo(QWidget* AOwner, db::Connection& connection);

    QListWidget* LstKind = nullptr;
    QPushButton* Btn_Generate = nullptr;
    QPushButton* Btn_Transfer = nullptr; // a menu button; its click does the first item
    QPushButton* Btn_TextFile = nullptr; // always disabled
    QPushButton* Btn_Back = nullptr;
    QMenu* TransferMenu = nullptr;

    // The ODBC text of the scale database; the settings file's unless a caller sets another.
    std::function<QString()> ConnectString;

    QString GetDibalConnectString() const;

public Q_SLOTS:
    void CreateDibalKalaCodes();
    void TransferWeighed();
    void TransferCounted();
    void DeleteScaleData();

private:
    // Opens the scale connection and runs `work` on it; false (after the message) when the
    // connection fails.
    bool withScaleDatabase(const std::function<void(QSqlDatabase&)>& work);
    void transfer(bool weighed);

    db::Connection& m_conn;
};

} // namespace tavrik::devices::ui
