#pragma once

// The two small dialogs of the goods window: the maker (TFSazandeh_NE), whose values the goods
// window passes to New_Sazandeh, and the web description of a goods item (TFkalaWeb_NE), which
// its opener fills and writes. Neither stores anything itself.

#include "goods/master/GoodsPicture.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace tavrik::goods::ui {

class TFSazandeh_NE : public QDialog
{
    Q_OBJECT
public:
    explicit TFSazandeh_NE(QWidget* owner);

    QLineEdit *EdName = nullptr, *EdBName = nullptr, *EdMCode = nullptr;
    QLabel* Image1 = nullptr;
    QPushButton *Btn_Ok = nullptr, *Btn_Cancel = nullptr, *Btn_SelectPic = nullptr,
                *Btn_DelPic = nullptr;
    const master::GoodsPicture& picture() const { return m_picture; }
    void setPicture(const master::GoodsPicture& p);
    void ConfirmClick();
    void reject() override; // Esc

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    master::GoodsPicture m_picture;
};

class TFkalaWeb_NE : public QDialog
{
    Q_OBJECT
public:
    explicit TFkalaWeb_NE(QWidget* owner);

    QLineEdit *CX_Code = nullptr, *Cx_Name = nullptr;
    QPlainTextEdit* Cx_Desc = nullptr;
    QSpinBox* Cx_Rate = nullptr;
    QLabel* Image[3] = {nullptr, nullptr, nullptr};
    QPushButton *Btn_Ok = nullptr, *Btn_Cancel = nullptr;
    master::GoodsPicture Pictures[3]; // small, medium, large
    void setPicture(int n, const master::GoodsPicture& p);
    void ConfirmClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

} // namespace tavrik::goods::ui
