#pragma once

// TFEditVajh: the correction of one cash or cheque line of a money document being prepared.
// The host fills the page of the line's kind from the line, shows it, and on OK writes the
// dialog's value (cashLine() or chequeEdit()) into that line. The dialog checks the line as
// the line dialogs do: a deposit number or a paid cheque's number of one bank account that
// another line or the register already holds is refused, the line itself left out.

#include "platform/db/Connection.h"
#include "treasury/MoneyDocument.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace tavrik::ui {
class MaskedDateEdit;
class NumberEdit;
} // namespace tavrik::ui

namespace tavrik::treasury::ui {

namespace EditTexts {
inline const QString NoChequeNumber = QStringLiteral("شماره چک را حتما\" بايد وارد کنيد.");
inline const QString BadDueDate = QStringLiteral("تاريخ سررسيد چک را بصورت صحيح وارد نمائيد");
inline const QString NoBank = QStringLiteral("بانکي را که چک پرداختي از آن صادر شده انتخاب نماييد");
inline const QString NoChequeDesc = QStringLiteral("لطفا\" توضيح لازم براي چک را وارد نماييد");
inline const QString PaidNumberUsed =
    QStringLiteral("قبلاً چکي با اين شماره در کامپيوتر ثبت شده است.\r\nاز يک بانک امکان داشتن 2 "
                   "شماره چک يکسان وجود ندارد");
} // namespace EditTexts

class TFEditVajh : public QDialog
{
    Q_OBJECT
public:
    TFEditVajh(QWidget* owner, db::Connection& c, bool receipt);

    // "Ed_Naghdi" a cash line, "Ed_Modati" a cheque line.
    QString Ed_Type;
    qint64 SelectedEditRecordNumber = 0; // the line's V_SysNo
    qint64 ResidVajhID = 0;              // its document
    QString AccName_Taraf, AccName_Hesab;
    std::optional<int> NuVajh; // the issued document under edit, none in the receipt window

    QStackedWidget* Pages = nullptr;
    QWidget *PNaghdi = nullptr, *PModati = nullptr;
    tavrik::ui::MaskedDateEdit *EdTarikhNaghdi = nullptr, *EdTarikh = nullptr;
    tavrik::ui::NumberEdit *CxPricenaghdi = nullptr, *Cx_BCost = nullptr, *CxPrice = nullptr;
    QWidget* PBCost = nullptr;
    QLineEdit *CxFishNumber = nullptr, *cxVajhDesk = nullptr;
    QLineEdit *CxCheqeNo = nullptr, *CxCheqeUserCode = nullptr, *Cx_Sayad = nullptr;
    QWidget *P_D_Check = nullptr, *P_P_Check = nullptr;
    QLineEdit *CxBankName = nullptr, *CxJary = nullptr, *cxCheqeDesk = nullptr;
    QComboBox* cxExtLookupComboBox1 = nullptr;
    QLabel* Label13 = nullptr;
    QPushButton *dxButton2 = nullptr, *dxButton1 = nullptr;

    // The host fills the page from a line.
    void fillFrom(const MoneyLine& l);
    CashLine cashLine() const;
    ChequeEdit chequeEdit() const;
    bool ValidateEditedLine();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool cash() const { return Ed_Type == QLatin1String("Ed_Naghdi"); }
    bool refuse(const QString& message, QWidget* focus);
    void confirm();
    void bankLeft();

    db::Connection& m_c;
    bool m_receipt;
    QList<CashAccount> m_banks;
};

} // namespace tavrik::treasury::ui
