#pragma once

// TFVajhNaghd: the cash line dialog of a money document. The user chooses a fund (F2) or a
// bank (F3) and one of its accounts, types the date, the amount, a bank's charge on a payment,
// the deposit number and the description, and saves (Ctrl+S, or Enter in the description):
// the checked line goes to the host as a value, and the dialog clears the amounts for the
// next line. Esc closes it. A new fund may be made from it by a user with the right.

#include "platform/db/Connection.h"
#include "treasury/MoneyDocument.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace tavrik::ui {
class MaskedDateEdit;
class NumberEdit;
} // namespace tavrik::ui

namespace tavrik::treasury::ui {

// What a window that takes lines offers its line dialogs: the line, checked, handed as a
// value; the answer of the line procedure (1 added), the window having shown any refusal.
class MoneyLineHost
{
public:
    virtual ~MoneyLineHost() = default;
    virtual int saveCashLine(const CashLine& line) = 0;
};

namespace CashTexts {
inline const QString NoAccount = QStringLiteral("حساب وجه نقد را انتخاب نماييد");
inline const QString Negative =
    QStringLiteral("خدايا ، به اين برنامه نويسهاي بيچاره صبر بيشتري عنايت فرما\r\rمبلغ نمي تونه "
                   "مقدار منفي داشته باشه!!!");
inline const QString NoAmount = QStringLiteral("لطفا\" مبلغ وجه نقد را مشخص فرماييد");
inline const QString NoDesc = QStringLiteral("لطفا\" توضيح لازم را وارد نماييد");
inline const QString DepositUsed =
    QStringLiteral("شماره فیش وارد شده ، قبلا در سیستم وارد شده است");
inline const QString BadDate = QStringLiteral("تاريخ را بصورت صحيح وارد نمائيد");
inline const QString NoAccounts =
    QStringLiteral("هيچ حسابي در سرفصل انتخاب شده وجود ندارد\r\rدر ابتدا بايد حسابهاي اين سرفصل "
                   "را در قسمت تعريف کدهاي حسابداري تعريف نماييد.");
inline const QString NoRight = QStringLiteral("کاربر محترم ، شما اختيار انجام اين عمل را "
                                              "نداريد\r\nلطفاً براي بررسي اختيارات خود با مدير "
                                              "برنامه تماس بگيريد");
} // namespace CashTexts

class TFVajhNaghd : public QDialog
{
    Q_OBJECT
public:
    TFVajhNaghd(QWidget* owner, db::Connection& c, bool receipt, MoneyLineHost* host);

    QString AccName_Taraf;

    QListWidget* RzListBox1 = nullptr;
    QComboBox* L_AccSelected = nullptr;
    QLabel *Label4 = nullptr, *Label5 = nullptr;
    tavrik::ui::MaskedDateEdit* EdTarikh = nullptr;
    tavrik::ui::NumberEdit *CxPrice = nullptr, *Cx_BCost = nullptr;
    QWidget* PBCost = nullptr;
    QLineEdit *CxFishNumber = nullptr, *cxVajhDesk = nullptr;
    QPushButton *BtnSaveInResidVajh = nullptr, *BitBtn2 = nullptr, *SB_New = nullptr;

    // The line as the fields hold it.
    CashLine line() const;
    bool ValidateCashLine();
    void LoadAccounts();
    void Save();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool bankChosen() const;
    void accountLeft();
    void writeDescription();
    void newFund();
    bool refuse(const QString& message, QWidget* focus);

    db::Connection& m_c;
    bool m_receipt;
    MoneyLineHost* m_host;
    QList<CashAccount> m_accounts;
    int m_loadedEntry = -1;
};

} // namespace tavrik::treasury::ui
