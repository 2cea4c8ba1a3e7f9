#pragma once

// TFBYearKala: the opening stock of one goods item in its warehouses with the totals over every
// warehouse row; F2 records it in a further warehouse (TFBYearKala_NE), F3 removes the current
// row's through Del_BY_M, F7 / F8 / Ctrl+F7 and the row's buttons in the detail column show its
// models, batches or serials (the documents' detail window, by class name). New entries and
// removals need the first year: in a later year the header bar is disabled and only Esc works.

#include "goods/list/OpeningStock.h"
#include "platform/db/Connection.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace tavrik::goods::ui {

class TFBYearKala : public QDialog
{
    Q_OBJECT
public:
    TFBYearKala(QWidget* owner, db::Connection& c, const QString& code, const QString& name);

    bool ThisYearIsFirst = true;
    QString WarehouseVisibility = QStringLiteral("ALL");
    QLabel *Label6 = nullptr, *Label9 = nullptr, *LblSumQty = nullptr, *LblSumValue = nullptr;
    QWidget* HeaderBar = nullptr;
    QPushButton *BtnNew = nullptr, *BtnDelete = nullptr, *BtnBack = nullptr, *BtnPrint = nullptr;
    QPushButton *BtnModel = nullptr, *BtnExp = nullptr, *BtnSerial = nullptr;
    QTableWidget* Grid = nullptr;
    // The column of the row's detail buttons ("طرح", "انقضا", "سريال": F7, F8, Ctrl+F7).
    static constexpr int DetailColumn = 4;

    void Refresh();
    void NewClick();
    void DeleteClick();
    // The current row's tracking of a kind in the detail window.
    void DetailClick(list::OpeningTracking kind);
    // Applies ThisYearIsFirst to the header bar.
    void ApplyYear();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    db::Connection& m_conn;
    QString m_code, m_name;
    QList<list::OpeningRow> m_rows;
};

} // namespace tavrik::goods::ui
