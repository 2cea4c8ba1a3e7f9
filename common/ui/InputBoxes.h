#pragma once

// The four input boxes: text, solar date, amount and number.

#include "common/Dialogs.h"

#include <QDialog>
#include <QLineEdit>
#include <QSize>

class QFont;
class QLabel;
class QPushButton;

namespace tavrik::ui {

// The average width of the 52 letters A..Z, a..z in the font (whole pixels) and its height.
QSize AverageCharSize(const QFont& font);

// An amount edit with thousands separators and the suffix "ريال", also while typing; its text
// is selected when the keyboard brings the focus in, as in the number box.
class CurrencyEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit CurrencyEdit(QWidget* parent = nullptr);
    void setValue(Currency v);
    Currency value() const;
    static QString format(Currency v);

protected:
    void focusInEvent(QFocusEvent* e) override;

private:
    void reformat();
};

class TInputBoxForm : public QDialog
{
    Q_OBJECT
public:
    explicit TInputBoxForm(const InputRequest& request, QWidget* parent = nullptr);

    QLabel* Prompt = nullptr;
    QLineEdit* Edit = nullptr;
    QPushButton* AcceptButton = nullptr;
    QPushButton* BackButton = nullptr;

    // What the edit holds, as the answer of an accepted box.
    InputAnswer answer() const;

private:
    InputRequest m_request;
};

// Shows the box modally and answers what the user did.
InputAnswer ExecInputBox(const InputRequest& request);

} // namespace tavrik::ui
