#pragma once

// TFNCAction: the unfinished temporary documents of one kind with their lines: the working
// invoices of every station, or the money receipts or payments of one party. The user deletes
// one (F3) or picks one to resume; after OK the caller reads Action_Id, the temporary
// header's id.

#include "platform/db/Connection.h"

#include <QDialog>
#include <QList>
#include <cstdint>

class QLabel;
class QPushButton;

namespace tavrik::ui {
class GridView;
class PagedTableModel;
} // namespace tavrik::ui

namespace tavrik::app {

namespace NCATexts {
inline const QString FactorCaption = QStringLiteral("انتخاب فاکتورهاي ناتمام");
inline const QString FactorHeading = QStringLiteral("انتخاب فاکتورهاي ناتمام جهت صدور فاکتور");
inline const QString ResidCaption = QStringLiteral("انتخاب رسيدهاي ناتمام");
inline const QString ResidHeading = QStringLiteral("انتخاب رسيدهاي ناتمام جهت صدور وجه");
inline const QString NothingToIssue = QStringLiteral("هيچ موردي براي صدور وجود ندارد");
inline const QString NoLines =
    QStringLiteral("بدليل عدم وجود جزئيات رکورد انتخاب شده،امکان انتقال نمي باشد.\r\n آيا مايل "
                   "به حذف اين رکورد مي باشيد.؟");
inline const QString DeleteSure = QStringLiteral(" آيا مطمئن به حذف هستيد؟");
inline const QString Deleted = QStringLiteral("رکورد مورد نظر بدرستي حذف شد.");
} // namespace NCATexts

class TFNCAction : public QDialog
{
    Q_OBJECT
public:
    enum TAction
    {
        NCA_Factor = 0,
        NCA_Resid = 1
    };
    explicit TFNCAction(QWidget* AOwner, db::Connection* connection = nullptr);

    TAction TypeNCA = NCA_Resid;
    qint64 Action_Id = 0;
    QString Taraf_AccCode;
    int TVajh = 0; // 0 receipt, 1 payment

    // Invoices: where the working invoices are, set before the window is shown. A sale
    // window in local mode lists its station's TmpDB, whose lines carry their goods names
    // and whose headers hold no reference number.
    void SetInvoiceStore(db::Connection& c, bool linesInTmpDB);
    // Invoices of the company-year tables: only this station's and cashier's when given.
    QString CashCode, CashierCode;
    // Working invoices open in windows of this program, never listed.
    QList<std::int64_t> ExcludeIds;

    QLabel* Lbl_Heading = nullptr;
    tavrik::ui::GridView* cxGridHeader = nullptr;
    tavrik::ui::GridView* cxGridLines = nullptr;
    QPushButton* Btn_Select = nullptr;
    QPushButton* Btn_Delete = nullptr;
    QPushButton* Btn_Cancel = nullptr;

    tavrik::ui::PagedTableModel* headerModel() const { return m_headers; }
    tavrik::ui::PagedTableModel* lineModel() const { return m_lines; }

public Q_SLOTS:
    void SelectClick();
    void DeleteClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OpenUnfinishedLists();
    void followHeader();
    std::optional<qint64> currentHeader() const;

    db::Connection* m_conn;
    bool m_linesInTmpDB = false;
    tavrik::ui::PagedTableModel* m_headers = nullptr;
    tavrik::ui::PagedTableModel* m_lines = nullptr;
    bool m_opened = false;
};

} // namespace tavrik::app
