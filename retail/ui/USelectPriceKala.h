#pragma once

// TFSelectPriceKala: the cashier picks one of the prices defined for a goods item as it is
// added to a sale.

#include "common/Money.h"
#include "platform/db/Connection.h"
#include "retail/AddGoods.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace tavrik::retail::ui {

class TFSelectPriceKala : public QDialog
{
    Q_OBJECT
public:
    TFSelectPriceKala(QWidget* owner, db::Connection& server);

    QString KCode, K_Name, GuyCodeTarafHesab;
    qint64 GroupID = 0;
    Currency SelectedPrice; // the caller's default price in, the chosen price out
    int businessKind = 8;

    void Forminit();
    const QList<PriceChoice>& rows() const { return m_rows; }

private:
    void acceptRow();

    db::Connection& m_server;
    QList<PriceChoice> m_rows;
    QLabel* LbKalaName = nullptr;
    QTableWidget* cxGrid1 = nullptr;
    QPushButton* BtnOk = nullptr;
};

} // namespace tavrik::retail::ui
