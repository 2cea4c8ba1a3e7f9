#pragma once

// TFAccCode_NE: composes a new account of the chart level by level. One page per level: the
// group page takes the account type and the balance nature, the others the parents from lists
// (group, then general account, then subsidiary), show the last code made under the chosen
// parent and propose the next; the code box holds the parent's code fixed and takes only the
// level's own digits. Enter in the code box tests the length, the subsidiary that takes
// details and whether the code exists; Ctrl+S confirms, Esc cancels. The window writes
// nothing: CreateAccountCode() is the callers' protocol, New_Acc_Code with its answers, the
// window shown again after each refusal.

#include "accounting/AccountCodes.h"
#include "common/Money.h"
#include "platform/db/Connection.h"

#include <QDialog>
#include <QHash>
#include <optional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace tavrik::accounting::ui {

namespace AccCodeTexts {
inline const QString Caption = QStringLiteral("ايجاد / اصلاح کدهاي حسابداري");
inline const QString Created = QStringLiteral("کد جديد ايجاد شد");
inline const QString BadLength = QStringLiteral("طول کد صحيح نمي باشد . لطفا\" دوباره سعي فرماييد");
inline const QString ParentPosted = QStringLiteral(
    "سطح قبلي اين حساب داراي کارکرد است و نمي توان براي اين سطح حساب جديدي ايجاد کرد");
inline const QString Error100 = QStringLiteral("خطا 100");
inline const QString NoParent = QStringLiteral("براي کد حساب شما والدي ايجاد نگرديده");
inline const QString ParentNoChild = QStringLiteral("براي اين کد داشتن زير سطح تعريف نشده است");
inline const QString Duplicate =
    QStringLiteral("کد حساب نمي توان تکراري باشد.لطفا\" دوباره سعي فرماييد ");
inline const QString InsertError = QStringLiteral("خطا در درج مقدار جديد در بانک اطلاعاتي");
inline const QString NoRight = QStringLiteral(
    "کاربر محترم ، شما اختيار انجام اين عمل را نداريد\r\nلطفاً براي بررسي اختيارات خود با مدير "
    "برنامه تماس بگيريد");
inline const QString SubsidiaryNoDetail =
    QStringLiteral("براي معيني که انتخاب نموده ايد امکان ايجاد تفصيل وجود ندارد\rلطفاً معين "
                   "ديگري را انتخاب نماييد");
inline const QString CodeNoDetail = QStringLiteral(
    "حسابي  معيني را که شما خواهان ايجاد تقضيل براي آن هستيد \rنمي توان داراي تفصيل باشد");
inline const QString AskType = QStringLiteral(
    "تغيير ناصحيح در نوع حساب باعث خرابي هاي غير قابل جبران در اطلاعات شما ميگردد\rدر ضمن نوع "
    "حسابها بر اساس آخرين استانداردهاي حسابداري به سيستم شما معرفي شده است\rبنابراين آيا مايل "
    "به تغيير نوع حساب ميباشيد؟");
inline const QString AskNature = QStringLiteral(
    "تغيير ناصحيح در ماهيت مانده حساب حساب باعث خرابي هاي غير قابل جبران در اطلاعات شما "
    "ميگردد\rدر ضمن ماهيت مانده حسابها بر اساس آخرين استانداردهاي حسابداري به سيستم شما معرفي "
    "شده است\rبنابراين آيا مايل به تغيير ماهيت مانده حساب ميباشيد؟");
// The text of an answer of New_Acc_Code other than 0.
QString RefusalText(int message);
} // namespace AccCodeTexts

enum TFormKind
{
    NewAccCode,
    EditAccCode
};

// The window's result.
struct TFormValue
{
    QString SelectedAccCode;
    QString SelectedAccName;
    quint16 SelectedAcc_Type = 0;
    QString SelectedStatus;
    bool SelectedCan_Child = false;
    Currency SelectedL_Bedeh;
    Currency SelectedL_Bestan;
    QString SelectedSanadDest;
    bool SeletedReadOnly = false;
};

// The level an account is composed on.
enum class AccPage
{
    Group,      // TbGrouh
    General,    // TbKoll
    Subsidiary, // TbMoein
    Detail      // TbTafzil
};

class TFAccCode_NE : public QDialog
{
    Q_OBJECT
public:
    TFAccCode_NE(QWidget* owner, db::Connection& c);
    ~TFAccCode_NE() override;

    TFormKind FormKind = NewAccCode;
    // The parents put into the lists at each showing (empty: none).
    QString ACCGroup, AccKoll, AccMoein;

    void setPage(AccPage page);
    AccPage page() const;
    // Fills the record from the active page; fields the page does not give stay as they were.
    void FillFormValue(TFormValue& value) const;

    // Controls, by page: code box, name box.
    QStackedWidget* cxPageControl1 = nullptr;
    QWidget *TbGrouh = nullptr, *TbKoll = nullptr, *TbMoein = nullptr, *TbTafzil = nullptr;
    QLineEdit* cxMaskEdit[4] = {};
    QLineEdit* cxTextEdit[4] = {};
    QComboBox *LG_koll = nullptr, *LG_moein = nullptr, *LK_Moein = nullptr, *LG_Tafzil = nullptr,
              *LK_Tafzil = nullptr, *LM_Tafzil = nullptr;
    QLabel *Label19 = nullptr, *Label22 = nullptr, *Label25 = nullptr;
    QLabel* TitleLabel = nullptr;
    QRadioButton* TypeHesab[4] = {};
    QRadioButton* MandehKind[2] = {};
    QRadioButton* RadioGroup1[2] = {};
    QPushButton* BtnOk = nullptr;
    QPushButton* BtnCancel = nullptr;

    // The code chosen in a parent list, empty without a choice.
    QString chosenCode(const QComboBox* list) const;
    // The label beside a parent list with its chosen code.
    QLabel* codeLabel(const QComboBox* list) const;
    // Takes a code (or, empty, no choice) in a parent list, as a choice of the user.
    void chooseParent(QComboBox* list, const QString& code);

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    int levelOfPage() const;
    QComboBox* immediateParent() const;
    QLabel* lastCodeLabel() const;
    void loadLists();
    void fillList(QComboBox* list, const QList<AccountRow>& rows);
    void parentChosen(QComboBox* list);
    void clearFrom(QComboBox* list);
    // The code box holds `parent` fixed and takes the level's own digits after it.
    void prepareCodeBox(const QString& parent, bool clearName);
    void setCodeText(const QString& parent, const QString& text);
    void propose(const QString& parent);
    bool codeEntered();
    void confirm();
    void askBeforeChange(QButtonGroup* group, int id, int& previous, const QString& question);

    db::Connection& m_conn;
    AccountLevels m_levels;
    QList<AccountRow> m_visible; // the visible accounts, read at each showing
    QHash<const QComboBox*, QLabel*> m_codeLabels;
    bool m_showing = false;
    bool m_presetting = false;
    int m_typeChoice = -1, m_natureChoice = -1;
};

// The callers' protocol: the create right of F_Account, the window on `page` with the parents
// preset, New_Acc_Code on OK and its answer shown, the window again after a refusal or a
// database error (a duplicate shown as such). Answers the new code, or nothing when the user
// cancelled or lacks the right.
std::optional<QString> CreateAccountCode(QWidget* owner, db::Connection& c, AccPage page,
                                         const QString& group = {}, const QString& general = {},
                                         const QString& subsidiary = {});

} // namespace tavrik::accounting::ui
