#pragma once

// TFDraftGuys_NE: the small window in which the cashier types a new customer (name, national
// code, phone, mobile, postal code, address, e-mail, web address, club membership). It checks
// what was typed (ValidateDraftGuy) and closes with OK; the sale window then creates the person
// (retail::CreateDraftGuy). F2 in the address box offers the list of city names.

#include "platform/db/Connection.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace tavrik::retail::ui {

class TFDraftGuys_NE : public QDialog
{
    Q_OBJECT
public:
    TFDraftGuys_NE(QWidget* owner, db::Connection& c);

    bool CreateGuysContinuous = false;

    // The checks of the typed person; the first failure shows its message, focuses its box and
    // answers false.
    bool ValidateDraftGuy();
    bool FindGuyByName(const QString& name, QString& code);
    bool FindGuyByMobile(const QString& mobile, QString& code);

    QLineEdit* EdGName = nullptr;
    QLineEdit* EdMeliCode = nullptr;
    QLineEdit* EdHomeTel = nullptr;
    QLineEdit* EdMobile = nullptr;
    QLineEdit* EdPostalCode = nullptr;
    QLineEdit* EdAddress = nullptr;
    QLineEdit* EdMail = nullptr;
    QLineEdit* EdWWW = nullptr;
    QCheckBox* chkbIsLoyalGuys = nullptr;
    QPushButton* BtnOk = nullptr;
    QPushButton* BtnCancel = nullptr;

    // Confirm: the checks, then OK.
    void ConfirmClick();
    // Esc: asks before throwing a typed name away; closes with Abort.
    void EscapeClick();

public Q_SLOTS:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    bool filterKey(QObject* watched, QKeyEvent* k);
    void openCityList();
    // Sets the tab order: by top edge, then right to left.
    void ArrangeTabOrder();

    db::Connection& m_conn;
    quint8 NumOfKeyUp = 0;
};

namespace DraftGuyTexts {
inline const QString Caption = QStringLiteral("تعريف شخص يا شرکت جديد");
inline const QString CounterCaption = QStringLiteral(" ايجاد اشخاص ");
inline const QString NoName = QStringLiteral("نام مشتری را مشخص نماييد");
inline const QString NoMobile = QStringLiteral("تلفن همراه مشتری را مشخص نماييد");
inline const QString BadMobile = QStringLiteral("شماره تلفن همراه مشترک را با دقت وارد نمایید");
inline const QString Duplicate = QStringLiteral("اطلاعات مشترک وارد شده تکراری میباشد\r\n");
inline const QString DuplicateCode = QStringLiteral("کد مشترک عبارت است از : %s ");
inline const QString NextYearCreated = QStringLiteral(
    "سال مالي آتي ايجاد شده است\r\nجهت جلوگيري از بروز هرگونه ايراد در هنگام انتقال اطلاعات به "
    "سال مالي آتي\r\nايجاد حساب در اين سال غير ممکن مي باشد");
inline const QString AskLeave =
    QStringLiteral("تغييرات شما اعمال نشده است.\r\nآيا واقعاً مي خواهيد از اين قسمت خارج شويد");
inline const QString Club = QStringLiteral("  آیا شخص مورد نظر عضو باشگاه مشتریان می باشد؟");
inline const QString Confirm = QStringLiteral("  تاييد      Ctrl+S");
inline const QString Cancel = QStringLiteral("  انصراف    Esc");
} // namespace DraftGuyTexts

} // namespace tavrik::retail::ui
