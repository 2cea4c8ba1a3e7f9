#pragma once

// TFPGS_Code: the person, shareholder or personnel picker. The opener shows the two levels of
// the kinds other than the one it creates; a search box locates by the start of the name; OK
// on a row sets PGSSelectedKind ("SAHAM", "GUYS", "PERSONNEL") and PGSSelectedCode.

#include "platform/db/Connection.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace tavrik::persons::ui {

class TFPGS_Code : public QDialog
{
    Q_OBJECT
public:
    enum Level
    {
        Saham,
        Guys,
        Personnel
    };
    // `hidden` is the kind being created; `visibility` the user's person list.
    TFPGS_Code(QWidget* owner, db::Connection& c, Level hidden,
               const QString& visibility = QStringLiteral("ALL"));

    QString PGSSelectedKind, PGSSelectedCode;

    QLineEdit* SearchBox = nullptr;
    QTabWidget* cxGrid1 = nullptr;
    QTableWidget* G1L_Saham = nullptr;
    QTableWidget* G1L_Guys = nullptr;
    QTableWidget* G1L_Personnel = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* dxButton2 = nullptr; // accept
    QPushButton* dxButton1 = nullptr; // cancel

    void Accept();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QTableWidget* activeList() const;
    void locate(const QString& text);
};

} // namespace tavrik::persons::ui
