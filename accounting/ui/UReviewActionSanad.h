#pragma once

// TFReviewActionSanad: the voucher articles one operation produced (the articles whose
// Act_Code is the operation's link id), read only, with the voucher number, the accounts'
// names and the debit and credit totals. Esc or the button closes it. Enter, a double click or
// the keypad's plus on an article follows its document link: a counter invoice opens in the
// retail invoice viewer (modal).

#include "common/Money.h"
#include "platform/db/Connection.h"

#include <QDialog>

#include <functional>

class QLabel;
class QTableWidget;

namespace tavrik::app::ui {

struct ActionArticle
{
    int voucher = 0; // M_Num, the number users see
    QString accCode, accName, note;
    Currency debit, credit;
    int retailNu = 0; // the counter invoice the article's operation link names, 0 when none
};

// The articles of operation `linkId`, in voucher and article order.
QList<ActionArticle> ReadActionArticles(db::Connection& c, qint64 linkId);

class TFReviewActionSanad : public QDialog
{
    Q_OBJECT
public:
    TFReviewActionSanad(QWidget* owner, db::Connection& c);

    QTableWidget* Grid = nullptr;
    QLabel* LblTitle = nullptr;
    QLabel* LblBedeh = nullptr;
    QLabel* LblBestan = nullptr;

    // Loads the articles and shows the window modally. ActionKind names the operation's kind
    // in the title (9 sale services, 10 purchase services) and ActionNu its number.
    void Show_ReViewActionSanad(qint64 LinkId, int ActionKind, int ActionNu);
    // Loads without showing.
    int load(qint64 LinkId, int ActionKind, int ActionNu);
    const QList<ActionArticle>& articles() const { return m_rows; }
    // Opens the document the current article links to; false when it links to none this window
    // opens.
    bool ViewDocument();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    db::Connection& m_conn;
    QList<ActionArticle> m_rows;
};

// Shows counter invoice `rNu` read only and modally, owned by `owner`, on connection `c`. The
// retail invoice viewer's library installs it when it registers its windows.
using RetailInvoiceViewer = std::function<void(QWidget* owner, db::Connection& c, int rNu)>;
void SetRetailInvoiceViewer(RetailInvoiceViewer viewer);

// The name of an operation kind in the window's title.
QString ActionKindName(int kind);

} // namespace tavrik::app::ui
