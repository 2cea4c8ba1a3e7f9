#pragma once

// TFPos_ShiftVajh: the cashier counts the money of the station at the shift close and types
// the amount of each cash box; "صدور" hands the amounts to the main window, which closes the
// shift on the server.

#include "app/ShiftClose.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;

namespace tavrik::app {

class TFPos_ShiftVajh : public QDialog
{
    Q_OBJECT
public:
    TFPos_ShiftVajh(QWidget* AOwner, const QString& ChrCode, const QString& ChCode, int ShiftID,
                    db::Connection* connection = nullptr);

    // The counted amounts for the server, empty until confirmed.
    QString CashSayByCashier;

    QTableWidget* TableView = nullptr;
    QLineEdit* Ed_Mandeh = nullptr;
    QLabel* lblNum2Str = nullptr;
    QLabel* lbl1 = nullptr;
    QLabel* cxclck1 = nullptr;
    QPushButton* btnExit = nullptr;
    QPushButton* btnSodor = nullptr;
    QLabel* LblShift = nullptr;
    QLabel* LblCash = nullptr;
    QLabel* LblCashier = nullptr;

    // The grid's rows with what was typed.
    QList<TShiftVajhRow> rows() const;
    // Sets a row's amount as typed text ("" reads 0); an unreadable text shows its message and
    // becomes 0.
    void setAmountText(int row, const QString& text);
    Currency total() const;
    // What the grid's editor hands over: as setAmountText, with the message for an
    // unreadable text shown once the grid is done with the editor.
    void takeTypedAmount(int row, const QString& text);

public Q_SLOTS:
    void btnSodorClick();
    void btnExitClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void fillRows();
    void showTotal();
    void setAmount(int row, Currency amount);
    void enterOnRow(int row);
    bool showPendingBadEntry();

    int FShiftId = 0;
    QString FChCode, FChrCode;
    db::Connection& m_conn;
    QList<TShiftVajhRow> m_rows;
    QTimer* m_clock = nullptr;
    bool m_filled = false;
    bool m_badEntryPending = false;
};

} // namespace tavrik::app
