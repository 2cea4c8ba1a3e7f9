#pragma once

// TFModel_NE: a new model's maker, name, colour choice and description; TFColor_NE: a new
// colour's name and description. They store nothing: on OK the caller creates the model or
// colour (CreateModelWithDialog and CreateColourWithDialog do both steps).

#include "goods/master/MasterResult.h"
#include "platform/db/Connection.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tavrik::goods::ui {

class TFModel_NE : public QDialog
{
    Q_OBJECT
public:
    explicit TFModel_NE(QWidget* AOwner, db::Connection& connection);

    QComboBox* LookupSazandeh = nullptr;
    QLabel* Label6 = nullptr; // the chosen maker's code
    QLineEdit* Edit1 = nullptr;
    QRadioButton* RB_No = nullptr;  // "&خير", item 0 of cxRadioGroup1
    QRadioButton* RB_Yes = nullptr; // "&بله", item 1
    QLineEdit* cxTextEdit1 = nullptr;
    QPushButton* Btn_Ok = nullptr;
    QPushButton* Btn_Cancel = nullptr;

    void setMaker(const QString& code);
    QString makerCode() const;

public Q_SLOTS:
    void Btn_OkClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void showMakerCode();
};

class TFColor_NE : public QDialog
{
    Q_OBJECT
public:
    explicit TFColor_NE(QWidget* AOwner);

    QLineEdit* Edit1 = nullptr;
    QLineEdit* cxTextEdit1 = nullptr;
    QPushButton* Btn_Ok = nullptr;
    QPushButton* Btn_Cancel = nullptr;

public Q_SLOTS:
    void Btn_OkClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;
};

// The model dialog (maker preset when given), then New_Model with its messages; Done with the
// new model's code.
master::MasterResult CreateModelWithDialog(QWidget* owner, db::Connection& c,
                                           const QString& makerCode = {});
// The colour dialog, then New_Color with its messages.
master::MasterResult CreateColourWithDialog(QWidget* owner, db::Connection& c);

} // namespace tavrik::goods::ui
