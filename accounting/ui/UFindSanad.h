#pragma once

// TFFindSanad: the voucher search and picker, one of five pages shown by its name: every
// voucher with a month filter and an optional multiple choice ("find_kol_sanad"), the empty
// vouchers to delete ("find_clear_sanad"), the open vouchers to pick ("find_open_sanad"), the
// vouchers that do not balance ("find_NotBalanced_Sanad") and the open substitute vouchers
// ("find_open_sanad2"). A number typed in the page's search box moves to that voucher; Ctrl+S
// (or a double click) chooses, F3 deletes the ticked empty vouchers, Esc cancels.

#include "accounting/Voucher.h"
#include "documents/LineTableModel.h"
#include "platform/db/Connection.h"

#include <QDialog>
#include <QSet>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavrik::documents::ui {
class LineTableView;
}

namespace tavrik::accounting::ui {

namespace FindSanadTexts {
inline const QString Caption = QStringLiteral("جستجوي سند حسابداري");
inline const QString NoOpen = QStringLiteral("هيچ سند غير قطعي در سيستم وجود ندارد");
inline const QString NothingToDelete = QStringLiteral("سندي براي حذف وجود ندارد!!");
inline const QString DeleteQuestion = QStringLiteral("آيا مطمئن به حذف سند هاي انتخابي هستيد ؟");
inline const QString Deleted = QStringLiteral("همگي اسناد انتخاب شده به درستي حذف شدند");
inline const QString SelectAll = QStringLiteral("انتخاب همه اسناد جهت حذف ");
inline const QString UnselectAll = QStringLiteral("عدم انتخاب همه اسناد جهت حذف ");
inline const QString NoDeleteRight =
    QStringLiteral("کاربر محترم ، شما اختيار انجام اين عمل را نداريد\r\nلطفاً براي بررسي اختيارات "
                   "خود با مدير برنامه تماس بگيريد");
} // namespace FindSanadTexts

class TFFindSanad : public QDialog
{
    Q_OBJECT
public:
    TFFindSanad(QWidget* owner, db::Connection& c);
    ~TFFindSanad() override;

    // Shows the page of that name and reads its list.
    void showPage(const QString& name);
    QString pageName() const { return m_page; }
    // The tick column of the first page (no caller of the system shows it).
    void setTickColumnVisible(bool visible);

    // The choice: the current voucher's number (0 with an empty list) and, for a multiple
    // choice, "M_Num,A_Num#" per ticked voucher in list order.
    int chosenNumber() const;
    QString find_kol_sanad_Selected;

    // The first page's month (1-12) fills the date boxes of this solar year; the filter button
    // applies them (or removes the filter when either is not a valid date).
    void chooseMonth(int month);
    void applyDateFilter();
    void removeDateFilter();
    // Page 1: ticks every row or none; deletes the ticked vouchers (after the question).
    void toggleSelectAll();
    void deleteTicked();
    // Chooses on pages 0, 2 and 4.
    void choose();

    QLineEdit* EdNumber = nullptr;
    QComboBox* CbMonth = nullptr;
    QLineEdit *EdFrom = nullptr, *EdTo = nullptr;
    QPushButton *BtnFilter = nullptr, *BtnNoFilter = nullptr, *BtnChoose = nullptr,
                *BtnSelectAll = nullptr, *BtnDelete = nullptr, *BtnReturn = nullptr;
    QLabel* LblHeading = nullptr;
    QLineEdit* NoteBox = nullptr;
    QLabel *LblDebit = nullptr, *LblCredit = nullptr;
    documents::ui::LineTableView* Grid = nullptr;
    documents::LineTable<VoucherListRow>* rows() const { return m_rows; }
    void setTicked(int mNum, bool on);
    bool isTicked(int mNum) const { return m_ticked.contains(mNum); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void reload();
    void showTotals();
    VoucherList list() const;
    db::Connection& m_c;
    QString m_page;
    documents::LineTable<VoucherListRow>* m_rows = nullptr;
    QSet<int> m_ticked;
    bool m_tickVisible = false;
    bool m_selectedAll = false;
    QString m_from, m_to; // the applied date filter
};

// The shared dialog's picker of a voucher that is not issued: the open-voucher page (the
// substitute vouchers' with kind 2); the chosen number as text, empty when cancelled.
QString PickOpenVoucher(QWidget* owner, db::Connection& c, int sanadKind);

} // namespace tavrik::accounting::ui
