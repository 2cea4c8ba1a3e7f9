#pragma once

// TFNVoucher: the article dialog of the voucher window, for a new article (F2, Ctrl+F2) and
// for a change of the current one (F4): the account code with its name, the side, the amount,
// the expense centre, the accountant's description and the article text. Enter moves on,
// Ctrl+S confirms, Esc cancels. A change of an automatic article (Can_Edit_Record false)
// leaves its account, side and amount as they are.

#include "common/Money.h"
#include "platform/db/Connection.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace tavrik::ui {
class NumberEdit;
}

namespace tavrik::accounting::ui {

class TFNVoucher : public QDialog
{
    Q_OBJECT
public:
    TFNVoucher(QWidget* owner, db::Connection& c);

    QString Ftype = QStringLiteral("New"); // "New" or "Edit"
    bool Can_Edit_Record = true;
    QString Last_Note;

    QLineEdit* SEdit1 = nullptr;              // account code
    QLabel* Label3 = nullptr;                 // account name
    QComboBox* ListBox1 = nullptr;            // 0 debit, 1 credit
    tavrik::ui::NumberEdit* OEdit1 = nullptr; // amount
    QLineEdit* ExtLookup1 = nullptr;          // expense centre
    QPlainTextEdit* Edit2 = nullptr;          // description
    QLineEdit* Edit1 = nullptr;               // article text

    // Prepares the boxes for the fields set; call before exec().
    void prepare();
    Currency amount() const;
    bool creditSide() const;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void lookUpCode();
    void confirm();
    db::Connection& m_c;
};

} // namespace tavrik::accounting::ui
