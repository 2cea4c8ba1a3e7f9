#pragma once

// TFReviewActionSanad: the voucher articles one operation produced (the articles whose
// Act_Code is the operation's link id), read only, with the voucher number, the accounts'
// names and the debit and credit totals. Esc or the button closes it.

#include "common/Money.h"
#include "platform/db/Connection.h"

#include <QDialog>

class QLabel;
class QTableWidget;

namespace tavrik::app::ui {

struct ActionArticle
{
    int voucher = 0; // M_Num, the number users see
    QString accCode, accName, note;
    Currency debit, credit;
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

private:
    db::Connection& m_conn;
};

// The name of an operation kind in the window's title.
QString ActionKindName(int kind);

} // namespace tavrik::app::ui
