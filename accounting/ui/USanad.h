#pragma once

// TFSanad: the voucher window. One voucher at a time: its header (number, date, totals, the
// balance strip, issue state, description) and its articles, entered in the new-article panel
// or the article dialog, changed and deleted; the voucher issued and taken back from issue,
// stepped through (Page Up/Down, "+" and "-" in the number box), searched inside, filtered and
// ordered; whole-voucher operations from its menu (new voucher with a chosen number, merge,
// copy of ticked articles, description, date, print, export); an article followed to the
// document that made it. Opened read-only (VoucherArgs::view) by the windows that show a
// document's voucher: then nothing in it changes the voucher.

#include "accounting/Voucher.h"
#include "app/ui/WindowArgs.h"
#include "documents/ui/DocumentEditor.h"

#include <QSet>

class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QStackedWidget;

namespace tavrik::ui {
class NumberEdit;
}

namespace tavrik::accounting::ui {

using VoucherLineTable = documents::LineTable<VoucherLine>;

class TFSanad : public documents::ui::DocumentEditor
{
    Q_OBJECT
public:
    TFSanad(QWidget* owner, db::Connection& c);
    ~TFSanad() override;

    // The opener's arguments: the number to load and whether the window is read-only.
    void setArgs(const app::VoucherArgs& a);
    bool viewOnly() const { return m_view; }

    bool editing() const override { return false; }

    // The opener's steps of the number-box convention.
    void Show_Form();
    // Loads the voucher whose number the box holds.
    void loadTyped() { numberEntered(); }
    void New_heads();
    void StepVoucher(bool forward);
    void Refresh();

    // Articles and issue.
    bool CheckVoucherOpen();
    bool CanChangeVoucher();
    void TogglePanel();
    void SaveFromPanel();
    void ClearPanel();
    void NewArticleDialog(bool onCurrentAccount);
    void ChangeArticle();
    void DeleteArticle();
    void IssueVoucher();
    void UnissueVoucher();
    // Whole-voucher operations.
    void NewVoucherWithNumber();
    void MergeVoucher();
    void ToggleCopySelection();
    void CopyTicked();
    void SetDescription();
    // Articles from a spreadsheet into the loaded open voucher (the import window's voucher page).
    void ImportArticles();
    void ChangeDate();
    void PrintVoucher();
    void ExportVoucher(int tag);
    void SearchVoucher();
    // Searches inside the voucher: relative (the text contained) or absolute (a value equal).
    bool SearchInside(bool absolute);
    // The document behind the current article.
    void View_Cell();

    void setFilter(ArticleFilter f);
    void setOrder(ArticleOrder o);

    // State, as the window last read it.
    int H_A_Num = 0;
    int H_M_Num = 0;
    bool Fixed = false;
    bool CheckBox1 = false; // balanced
    bool CheckBox2 = false; // issued
    bool FindVlaueInRecord = false;
    QString Last_Note;
    Currency Last_price;

    // Controls.
    QPushButton *BtnBack = nullptr, *BtnForward = nullptr, *BtnChangeDate = nullptr,
                *BtnSearchSanad = nullptr, *BtnMenu = nullptr;
    QLineEdit* Edit1 = nullptr; // the voucher date
    QLabel *LblFixed = nullptr, *LblBalanced = nullptr;
    QLineEdit* SanadNote = nullptr;
    QLabel* TreeLabels[4] = {};
    QFrame* PNewRecord = nullptr;
    QLineEdit* edtCodeHesab = nullptr;
    QLabel* lblAccName = nullptr;
    QPushButton* btnChangeCode = nullptr;
    QLineEdit* edtNoteHesab = nullptr;
    tavrik::ui::NumberEdit *edtBedeh = nullptr, *edtBestan = nullptr;
    QPlainTextEdit* edtDescHesab = nullptr;
    QPushButton *btnSaveNewArtice = nullptr, *btnCancelSave = nullptr;
    QLineEdit* EdSearch = nullptr;
    QComboBox* CbSearchFrom = nullptr;
    documents::ui::LineTableView* View1 = nullptr;
    QLineEdit *EdBedeh = nullptr, *EdBestan = nullptr;
    QLabel *LblMandehCaption = nullptr, *LblMandeh = nullptr, *LblBedehPlus = nullptr,
           *LblBestanPlus = nullptr, *LblTaraz = nullptr;
    QStackedWidget* ButtonPages = nullptr;
    QPushButton *BtnRefresh = nullptr, *BtnIssue = nullptr, *BtnReturn = nullptr,
                *BtnCopy = nullptr, *BtnCopyBack = nullptr;
    QPushButton* KeyBar[5] = {};
    QMenu* VoucherMenu = nullptr;
    QAction *ActAll = nullptr, *ActAuto = nullptr, *ActManual = nullptr, *ActByNature = nullptr,
            *ActByEntry = nullptr, *ActCopySelection = nullptr, *ActImport = nullptr;

    VoucherLineTable* lines() const { return m_lines; }
    const VoucherLine* currentLine() const;
    // The ids of the articles ticked for a copy.
    const QSet<qint64>& ticked() const { return m_ticked; }
    void setTicked(qint64 id, bool on);

    // The user id of activity records while no user code is set (see recordActivity).
    static constexpr int kNoUserId = 0;

protected:
    void numberEntered() override;
    bool acceptNumber(int) override { return true; }
    bool loadStored(int number) override;
    void notFound(int number) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void buildKeys();
    bool keyBarEnabled() const;
    bool mainPageShown() const;
    void LoadVoucherHeader(int mNum);
    void reloadLines(qint64 current = 0);
    void showBalance();
    void showAccountTree();
    void panelCodeEntered();
    void pickArticleAccount(const QString& search);
    void recallLastArticle(QWidget* from);
    void storeFromDialog(class TFNVoucher& d);
    // One article stored on the loaded voucher through N_Sanad_Record, the activity recorded
    // and the lines reloaded on it; its id, or nothing when the store failed (shown).
    std::optional<qint64> storeArticle(const QString& code, bool creditSide, Currency amount,
                                       const QString& comment, const QString& centre,
                                       const QString& note);
    // A failed procedure call: logged, then `head` with the engine's code and message shown.
    void showProcError(const QString& head, const std::exception& e);
    void voucherActivity(int kind, const QString& what, const QString& reference);
    std::optional<int> pickDestination(const QString& caption, bool* build);
    void openLinked(const QString& className, const QString& name, const QString& number,
                    const QString& busy, const std::function<void()>& before);

    VoucherLineTable* m_lines = nullptr;
    ArticleFilter m_filter = ArticleFilter::All;
    ArticleOrder m_order = ArticleOrder::ByNature;
    bool m_view = false;
    bool m_copyMode = false;
    Currency m_remainingDebit, m_remainingCredit; // the header's totals, for the strip
    QSet<qint64> m_ticked;
    std::optional<int> m_searchRow; // the position remembered by a search
};

} // namespace tavrik::accounting::ui
