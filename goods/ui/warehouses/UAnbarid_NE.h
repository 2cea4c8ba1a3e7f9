#pragma once

// TFAnbarId_NE: the name, stock-control choice and keeper of a new or edited warehouse. OK (1)
// after the checks of Ctrl+S, Cancel (2) from the cancel button, Abort (3) from Esc, which asks
// first when a name is typed. A keeper can be created on the spot through the personnel
// editor (TFPersonnel_NE) and New_Personnel.

#include "platform/db/Connection.h"

#include <QDialog>

class QComboBox;
class QKeyEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tavrik::goods::ui {

class TFAnbarId_NE : public QDialog
{
    Q_OBJECT
public:
    TFAnbarId_NE(QWidget* owner, db::Connection& c);

    QLineEdit* Edit1 = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    QRadioButton* RbNoControl = nullptr; // item 0
    QRadioButton* RbControl = nullptr;   // item 1
    QComboBox* LookupPersonnel = nullptr;
    QPushButton* BtnNewPersonnel = nullptr;
    QPushButton* BtnOk = nullptr;
    QPushButton* BtnCancel = nullptr;

    // An edit's values.
    void SetValues(const QString& name, bool ctrlMojodi, const QString& keeper);
    QString Name() const;
    bool Control() const;
    QString Keeper() const; // empty: none

    // The active personnel in the keeper box, the current choice kept.
    void OpenPersonnel();
    void ConfirmClick();
    // The keeper created from the dialog; answers whether a member was created.
    bool NewPersonnelClick();
    void reject() override; // Esc

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    db::Connection& m_conn;
};

namespace AnbarDialogTexts {
inline const QString Caption = QStringLiteral("ايجاد و اصلاح انبار");
inline const QString EnterName = QStringLiteral("نام انبار را وارد نماييد");
inline const QString ChooseControl = QStringLiteral("نوع کنترل بر روي انبار جديد را مشخص نماييد");
inline const QString AskKeeper = QStringLiteral(
    "نام مسئول انبار انتخاب نشده است!\r\nبا انتخاب مسئول انبار امکاناتي از قبيل موارد ذيل در "
    "اختيار شما قرار مي گيرد: \r\nپايين رسيد انبارها نام مسئول انبار چاپ مي شود.\r\nدر هنگام ثبت "
    "کسري موجودي مي توانيد مبلغ کسري انبار را به حساب مسئول انبار بگذاريد.\r\n...\r\n\r\nآيا مي "
    "خواهيد مسئول انبار را مشخص نماييد؟");
inline const QString DefineKeeperFirst = QStringLiteral("در ابتدا مسئول انبار خود را تعريف نماييد");
inline const QString Unsaved =
    QStringLiteral("تغييرات شما اعمال نشده است.\r\nآيا واقعاً مي خواهيد از اين قسمت خارج شويد");
inline const QString PersonnelCreated = QStringLiteral("پرسنل جديد به درستي ايجاد شد");
// New_Personnel's refusals; empty for none.
QString NewPersonnelAnswer(int returnValue);
// A database error of New_Personnel by the constraint it names.
QString NewPersonnelError(const QString& constraint);
} // namespace AnbarDialogTexts

} // namespace tavrik::goods::ui
