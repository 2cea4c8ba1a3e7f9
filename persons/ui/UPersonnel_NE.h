#pragma once

// TFPersonnel_NE: the personnel editor. A member's fields with their checks on confirm
// (CheckPersonnelFields of persons/Personnel.h); the opener stores what the dialog holds. For
// a new member F6 copies a person's or shareholder's data (the member then shares its
// accounts), F5 clears it again; a corrected member with an end of work may be re-activated.
// Openers that know only the class name read the controls by name and the two source
// properties; the dynamic property "Not_Serch" ("CREATE" or "MOD") picks the page.

#include "app/ui/WindowArgs.h"
#include "persons/Personnel.h"
#include "platform/db/Connection.h"

#include <QDialog>
#include <QGroupBox>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace tavrik::ui {
class NumberEdit;
}

namespace tavrik::persons::ui {

// Two radio items whose checked place is the property itemIndex.
class TItemGroup : public QGroupBox
{
    Q_OBJECT
    Q_PROPERTY(int itemIndex READ itemIndex WRITE setItemIndex)
public:
    TItemGroup(QWidget* parent, const char* name, const QString& caption, const QStringList& items);
    int itemIndex() const;
    void setItemIndex(int i);
    QList<QRadioButton*> items;
};

class TFPersonnel_NE : public QDialog, public app::PersonnelSource
{
    Q_OBJECT
public:
    TFPersonnel_NE(QWidget* owner, db::Connection& c);

    // "GUYS", "SAHAM" or empty, and the chosen record's code.
    QString PersonnelSourceKind, PersonnelSourceCode;
    // Business kinds 8 to 11 hide the salary; the opener may set it before the dialog shows.
    int BusinessKind = 8;
    // Today as the checks see it (a test may move it).
    QDate Today;

    void SetMode(bool creating);
    // An opener's arguments: the mode and the choices' first item.
    void setArgs(const app::PersonnelArgs& a);
    QString sourceKind() const override { return PersonnelSourceKind; }
    QString sourceCode() const override { return PersonnelSourceCode; }
    bool creating() const;
    // The member's row for a correction; false when it is gone.
    bool LoadPersonnel(const QString& code);
    PersonnelFields Fields() const;
    bool CheckFields();
    void ConfirmClick();
    void FillFromOtherRecord(); // F6
    void NewTypedPersonnel();   // F5
    void ReactivateClick();

    // The openers' whole paths: a new member through New_Personnel (its code, empty when none
    // was made), and a member's correction.
    static QString CreateNew(QWidget* owner, db::Connection& c);
    static bool Correct(QWidget* owner, db::Connection& c, const QString& code);

    QStackedWidget* Not_Serch = nullptr;
    QLineEdit* T_CODE = nullptr;
    QLineEdit *txtname = nullptr, *txtmeli = nullptr, *txtfaname = nullptr,
              *txtnationality = nullptr;
    tavrik::ui::NumberEdit* currchildNO = nullptr;
    QLineEdit *txtBDate = nullptr, *txtmob = nullptr, *txttell = nullptr;
    QPlainTextEdit* memoaddres = nullptr;
    QComboBox* cboLSWork = nullptr;
    QLineEdit* txtinsuNO = nullptr;
    tavrik::ui::NumberEdit* CxSalaryRate = nullptr;
    QLabel* LblSalary = nullptr;
    TItemGroup *rdbgtaahol = nullptr, *rdbgsex = nullptr;
    QCheckBox *chbActive = nullptr, *chbtimeshift = nullptr, *ChbMessanger = nullptr,
              *ChbVisitor = nullptr;
    tavrik::ui::NumberEdit* Rz_Value = nullptr;
    QLineEdit *txtEDate = nullptr, *txtFwDate = nullptr;
    QPushButton *btnADD = nullptr, *btnback = nullptr, *btnagainLoud = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void build();
    QString todayText() const;
    bool nextAfter(QWidget* w);

    db::Connection& m_conn;
};

} // namespace tavrik::persons::ui
