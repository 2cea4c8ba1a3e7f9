#pragma once

// TFTelPhone_NE: the card of one phone-book entry, typed and checked. It stores nothing: after
// OK the caller reads the boxes and stores the card.

#include "platform/db/Connection.h"

#include <QDialog>
#include <QHash>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tavrik::app {

namespace TelTexts {
inline const QString Caption = QStringLiteral("مشخصات اشخاص ");
inline const QString NoName = QStringLiteral("نام شخص را وارد کنيد");
inline const QString DuplicateName =
    QStringLiteral("نام شخص وارد شده تکراري مي باشد.لطفا دوباره وارد نمائيد.");
inline const QString BadBirthDate = QStringLiteral("تاريخ تولد را درست وارد کنيد");
inline const QString NoPhone = QStringLiteral("تلفن را وارد کنيد");
inline const QString DuplicatePhone =
    QStringLiteral("شماره تلفن وارد شده تکراري است.لطفا دوباره وارد نمائيد.");
inline const QString BadMail = QStringLiteral("پست الکترونيک را درست وارد کنيد");
inline const QString NoJobGroup = QStringLiteral("گروه شغلي را درست انتخاب نماييد");
} // namespace TelTexts

class TFTelPhone_NE : public QDialog
{
    Q_OBJECT
public:
    explicit TFTelPhone_NE(QWidget* AOwner, db::Connection* connection = nullptr);

    int GuyCode = 0; // the card being changed (RowId of Telephone); 0 for a new card

    QLineEdit *E_NAME = nullptr, *E_DATE_TAVALOD = nullptr, *E_TEL_1 = nullptr, *E_MOBIL = nullptr,
              *E_TEL_2 = nullptr, *E_FAX = nullptr, *E_WEB = nullptr, *E_MAIL = nullptr,
              *E_NAME_SHERKAT = nullptr, *E_SHOGHL = nullptr, *E_TEL_SHERKAT = nullptr,
              *E_ADRESS_SHERKAT = nullptr, *E_TEL_HOME = nullptr, *E_ADRESS_HOME = nullptr,
              *E_NOTE = nullptr;
    QComboBox* ComboBox = nullptr;
    QPushButton* Btn_Ok = nullptr;
    QPushButton* Btn_Cancel = nullptr;

    // The chosen job group's ID of Defined_Value; 0 when none.
    qint64 jobGroup() const;
    // Reads the person-group list again (keeping the text shown when it is still there).
    void refreshJobGroups();

    // The lookup window on the person-group list; answers the picked text (empty when
    // cancelled). Replaceable (tests).
    static std::function<QString(QWidget* owner, db::Connection& c)> PickJobGroup;
    // Switches the keyboard to the next installed layout, as entering and leaving the web and
    // e-mail boxes do. Replaceable (tests).
    static std::function<void()> NextKeyboardLayout;

public Q_SLOTS:
    void ConfirmClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refuse(const QString& message, QWidget* focus);
    db::Connection& m_conn;
    QHash<QWidget*, QWidget*> m_next;
};

} // namespace tavrik::app
