#pragma once

// TFResidVajh: the window in which a user prepares one money receipt from a party or one
// money payment to a party, on the shared document editor. The document lives in the
// temporary tables under the id the window takes when it starts one; the window writes its
// party, discount and lines and reads the header's sums back from the database after every
// change. The party is chosen with the account-party picker (Ctrl+F3), the lines are added
// (F2), corrected (F4) and deleted (F3) in five lists, one per kind; an unfinished document
// of the same party and kind is recalled from the menu (Shift+F4). One window of each kind
// is open at a time.

#include "documents/LineTableModel.h"
#include "documents/ui/DocumentEditor.h"
#include "treasury/MoneyDocument.h"
#include "treasury/ui/UVajhNaghd.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QWidget;

namespace tavrik::ui {
class MaskedDateEdit;
class NumberEdit;
} // namespace tavrik::ui

namespace tavrik::treasury::ui {

class TFPurchasep;

namespace ResidTexts {
inline const QString ReceiptCaption = QStringLiteral("ثبت دريافت وجه");
inline const QString PaymentCaption = QStringLiteral("ثبت پرداخت وجه");
inline const QString ChangeParty = QStringLiteral("آيا ميخواهيد طرف مقابل رسيد وجه را تغيير دهيد؟");
inline const QString NoPersons =
    QStringLiteral("لطفا\" ابتدا اشخاص و يا شرکتهاي مناسب را براي سيستم ايجاد نماييد");
inline const QString BadPerson = QStringLiteral("کد شخص يا شرکت مورد نظر صحيح نمي باشد");
inline const QString DbOperation = QStringLiteral("خطا در هنگام انجام عمليات در بانک اطلاعاتي");
inline const QString NotEditable = QStringLiteral(
    "اسناد عودتي يا وصولي قابل اصلاح نميباشند\rشما فقط ميتوانيد آنها را به برگه رسيد وجه تان "
    "اضافه يا از آن حذف نماييد");
inline const QString DeleteSure = QStringLiteral("آيا مطمئن به حذف اين وجه از برگه هستيد؟");
inline const QString RecallEmptyFirst = QStringLiteral(
    "براي استفاده از اين امکان بايد  رسيد خالي باشد\rمي خواهيد مقادير موجود در رسيد را حذف "
    "نماييد");
inline const QString Recalled = QStringLiteral(
    "اطلاعات مورد نظر به درستي انتقال داده شد\rهم اکنون شما ميتوانيد تغييرات دلخواه را اعمال "
    "نموده و آن را صادر نماييد");
inline const QString LeaveUnsaved = QStringLiteral(
    "رسيد وجه شما ذخيره نشده. با خارج شدن از آن مقادير موجود در رسيد وجه حذف مي شوند\rمي "
    "خواهيد از رسيد وجه خارج شويد");
inline const QString BadDate = QStringLiteral("تاريخ را بصورت صحيح وارد نمائيد");
inline const QString OneReceipt = QStringLiteral(
    "در آن واحد شما نميتوانيد از 2 رسيد وجه بطور همزمان استفاده کنيد\r\nابتدا رسيد وجه جاري را "
    "صادر نموده يا از آن خارج گرديد");
} // namespace ResidTexts

class TFResidVajh : public documents::ui::DocumentEditor, public MoneyLineHost
{
    Q_OBJECT
public:
    TFResidVajh(QWidget* owner, db::Connection& c, bool payment);
    ~TFResidVajh() override;

    bool isReceipt() const { return !m_payment; }
    qint64 TmpVajhID() const { return m_copyId; }
    const QString& partyAccount() const { return AccCodeTarafResidVajh; }

    // Public steps the line dialogs and pickers use.
    void AssighHeadeTempToForm();
    void Refresh_Detail();
    int saveCashLine(const CashLine& line) override;
    int SaveNewVajhNaghd(const CashLine& line) { return saveCashLine(line); }

    // The commands, by their keys.
    void ChooseParty();
    void NewLine();
    void StartNewLine(int kind);
    void CorrectLine();
    void DeleteCurrentLine();
    // The average due-date calculator on its money page, with one row per line of the visible
    // cash, cheque, returned and assigned lists (not the card list); it computes when it got
    // a row. Answers whether any row was added.
    bool TEST_RAS(TFPurchasep& calculator) const;
    void ShowAverageDueDate();
    void RecallUnfinished();
    void ShowReferencePanel();
    void ShowLevel(int level);

    // The party chosen through the picker's answer (the picker's own fields), shown and
    // written to the header.
    struct Party
    {
        PartyKind kind = PartyKind::None;
        QString code, name, tel, account;
        Currency credit;
    };
    void takeParty(const Party& p);

    tavrik::ui::MaskedDateEdit* EdTarikh = nullptr;
    QLineEdit* Edit1 = nullptr;
    QComboBox* C_V_Kind = nullptr;
    QPushButton *dxButton1 = nullptr, *dxButton5 = nullptr, *dxButton6 = nullptr;
    QLabel *Label12 = nullptr, *Label19 = nullptr, *Label21 = nullptr, *Label27 = nullptr,
           *Label23 = nullptr, *L_SH_MANDE = nullptr, *Tashkhis = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QTabWidget* cxGrid1 = nullptr;
    documents::ui::LineTableView* Views[5] = {};
    QLineEdit* Sums[5] = {};
    QLabel *Label16 = nullptr, *Label4 = nullptr, *LastTash = nullptr;
    QLineEdit *Ed_TotPrice = nullptr, *Ed_VajhKhales = nullptr, *Ed_LastMande = nullptr;
    tavrik::ui::NumberEdit* cxTakhfif = nullptr;
    QWidget* cxHeader1 = nullptr;
    QWidget *P_Vajh = nullptr, *P_Refrence = nullptr;
    QPushButton* ChooserButtons[5] = {};
    QLineEdit *cx_RefNu = nullptr, *cx_RefNot = nullptr;
    tavrik::ui::MaskedDateEdit* cx_RefDate = nullptr;
    QPushButton* dxButton8 = nullptr;
    QMenu* PopupMenu1 = nullptr;

protected:
    bool editing() const override { return true; }
    void numberEntered() override;
    bool acceptNumber(int) override { return false; }
    bool loadStored(int) override { return false; }
    void notFound(int) override {}
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildHeader(QWidget* area);
    void buildLines(QWidget* area);
    void buildFooter(QWidget* area);
    void buildPanels();
    void mapKeys();
    void StartNewDocument();
    void setupByKind();
    void openLists();
    void showTotals(const MoneyHeader& h);
    void updateBalance();
    void showChooser(bool on);
    void hideReferencePanel();
    void setAreasEnabled(bool on);
    void addReturnedCheque();
    int shownKind() const; // the kind of the level shown
    void discountChanged();
    void completeDescription(const QString& typed);
    void pickDescription();
    void escape();
    // Whether the window may close: a document with lines only after the question.
    bool mayLeave();
    void leaveWindow();

    bool m_payment;
    PartyKind CodeTarafHesabResidVajh = PartyKind::None;
    QString AccCodeTarafResidVajh, GuyCodeTarafResidVajh, PCode_Tarafe_ResidVajh;
    QString PartyName;
    Balance m_balance;
    Currency m_total;
    bool edFromCode = false;
    bool m_shownOnce = false;
    bool m_writing = false;
    bool m_leaveAsked = false;
    documents::LineTable<MoneyLine>* m_models[5] = {};
    QWidget *m_header = nullptr, *m_linesArea = nullptr, *m_footer = nullptr;
};

} // namespace tavrik::treasury::ui
