#pragma once

// TFGuyTafzil: a person's further detail accounts. The person's accounts with their groups,
// the groups still open to the person (searchable by name), the creation of an account in the
// chosen group and the detach (and deletion) of one of the person's accounts; both need the
// accounting rights.

#include "persons/DetailAccounts.h"
#include "platform/db/Connection.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tavrik::persons::ui {

class TFGuyTafzil : public QDialog
{
    Q_OBJECT
public:
    TFGuyTafzil(QWidget* owner, db::Connection& c);

    // The opener's person; the lists open when the dialog shows.
    void SetGuy(const QString& code, const QString& name);
    void RefreshLists();
    void CreateAccountClick(); // SpeedButton1
    void DetachAccountClick(); // SpeedButton5

    QLabel *Lb_GuyCode = nullptr, *Lb_GuyName = nullptr;
    QTableWidget* CRDBGrid2 = nullptr; // the person's accounts
    QTableWidget* DBGrid1 = nullptr;   // the groups still open
    QLineEdit* Edit2 = nullptr;
    QPushButton *SpeedButton1 = nullptr, *SpeedButton5 = nullptr, *dxButton1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void applyFilter();

    db::Connection& m_conn;
    QString m_code;
    QList<AccountGroup> m_groups;
};

} // namespace tavrik::persons::ui
