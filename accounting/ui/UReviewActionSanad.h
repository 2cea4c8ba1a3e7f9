#pragma once

// TFReviewActionSanad: the voucher articles one operation produced (the articles whose
// Act_Code is the operation's link id), by side and then account code: account, description,
// debit, credit, date and time, with the debit and credit totals and the date and number of the
// voucher that holds them. A caller that sets CanEditSanad lets the user correct an article's
// description (the column's button or F2). The print button prints the report "FactorSanad";
// "مشاهده سند  F9" closes the window and opens the whole voucher read only in the voucher
// window. Esc or the button closes it. Enter, a double click or the keypad's plus on an article
// follows its document link: a counter invoice opens in the retail invoice viewer (modal).

#include "common/Money.h"
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace tavrik::app::ui {

struct ActionArticle
{
    int voucher = 0; // M_Num, the number users see
    QString accCode, accName, note;
    Currency debit, credit;
    int retailNu = 0;      // the counter invoice the article's operation link names, 0 when none
    qint64 rowId = 0;      // Sanad.ID
    int aNum = 0;          // Sanad.Num, the voucher header's A_Num
    QDateTime entered;     // Sanad.tarikh; invalid when none
    QDateTime voucherDate; // the header's User_Date; invalid when none
};

// The articles of operation `linkId`, by side (debit first) and then account code.
QList<ActionArticle> ReadActionArticles(db::Connection& c, qint64 linkId);

class TFReviewActionSanad : public QDialog
{
    Q_OBJECT
public:
    TFReviewActionSanad(QWidget* owner, db::Connection& c);

    // The user may correct article descriptions; false at creation. Set before showing.
    bool CanEditSanad = false;

    QTableWidget* Grid = nullptr;
    QLabel* LblTitle = nullptr;
    QLabel* LblDate = nullptr;    // the voucher's date, beside "تاريخ سند :"
    QLabel* LblVoucher = nullptr; // the voucher's number, beside "شماره سند :"
    QLabel* LblBedeh = nullptr;
    QLabel* LblBestan = nullptr;
    QPushButton* BtnPrint = nullptr;
    QPushButton* BtnVoucher = nullptr;

    // Loads the articles and shows the window modally. ActionKind names the operation's kind
    // in the heading (ActionHeading) and ActionNu its number. When the user asked for the whole
    // voucher, it opens read only once this window has closed.
    void Show_ReViewActionSanad(qint64 LinkId, int ActionKind, int ActionNu);
    // Loads without showing; the number of articles.
    int load(qint64 LinkId, int ActionKind, int ActionNu);
    const QList<ActionArticle>& articles() const { return m_rows; }
    // Opens the document the current article links to; false when it links to none this window
    // opens.
    bool ViewDocument();
    // Asks for the current article's new description and stores it (CanEditSanad only); true
    // when a description was stored.
    bool EditNote();
    // Prints the articles with the report "FactorSanad"; false when the list is empty or no
    // report was shown.
    bool PrintArticles();
    // Closes the window and remembers the voucher to open; false when the list is empty.
    bool AskVoucher();
    // The voucher number AskVoucher remembered, 0 when none.
    int voucherToShow() const { return m_showVoucher; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void applyEditRight();

    db::Connection& m_conn;
    QList<ActionArticle> m_rows;
    qint64 m_linkId = 0;
    int m_kind = 0;
    int m_number = 0;
    int m_showVoucher = 0;
};

// Shows counter invoice `rNu` read only and modally, owned by `owner`, on connection `c`. The
// retail invoice viewer's library installs it when it registers its windows.
using RetailInvoiceViewer = std::function<void(QWidget* owner, db::Connection& c, int rNu)>;
void SetRetailInvoiceViewer(RetailInvoiceViewer viewer);

// The name of an operation kind (1..15), as the heading shows it.
QString ActionKindName(int kind);
// The heading of kind `kind` for document `number`; empty for kind 0 or an unknown kind.
QString ActionHeading(int kind, int number);

} // namespace tavrik::app::ui
