#pragma once

// TFSearchCode: the accounts of one level under a code prefix, or every account, for the
// voucher-article dialog's code box. A name filter and a code filter (the text as one piece,
// or words in order when it holds '+' or '-'); Enter, a double click or Ctrl+S takes the
// current row, Esc cancels. The caller passes the level and prefix (LevelSearchForTyped gives
// them for a typed code) and on OK reads Chosen; it accepts only a final account itself.

#include "accounting/AccountCodes.h"
#include "platform/db/Connection.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tavrik::accounting::ui {

namespace SearchCodeTexts {
inline const QString EmptyLevel =
    QStringLiteral("سطح حسابداري مورد نظر شما حاوي هيچ حسابي نمي باشد.");
} // namespace SearchCodeTexts

class TFSearchCode : public QDialog
{
    Q_OBJECT
public:
    TFSearchCode(QWidget* owner, db::Connection& c, TSearchType searchType,
                 const QString& searchFilter);
    ~TFSearchCode() override;

    // The user whose visible accounts are listed; ActiveUserCode unless set before showing.
    void setUserCode(const QString& userCode);
    // The row taken on OK (code, name, level, whether it has children, parent and its name).
    AccountRow Chosen;

    // The codes the list shows, in order (after its filter).
    QStringList shownCodes() const;

    QLineEdit* Edit2 = nullptr; // name filter
    QLineEdit* Edit1 = nullptr; // code filter
    QTableWidget* cxGrid1 = nullptr;
    QPushButton* BtnOk = nullptr;
    QPushButton* BtnBack = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void load();
    void applyFilter(QLineEdit* box);
    void confirm();
    bool take(int row);

    db::Connection& m_conn;
    TSearchType m_type;
    QString m_filter;
    QString m_userCode;
    QList<AccountRow> m_rows;
    bool m_loaded = false;
};

} // namespace tavrik::accounting::ui
