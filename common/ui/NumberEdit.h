#pragma once

// The number box of every window: reads Western, Persian (۰-۹) and Arabic-Indic (٠-٩) digits
// and the separators of either kind (common/NumberText.h), refuses other characters as they
// are typed, and runs left to right. Its text is selected whenever the keyboard brings the
// focus in (Tab, a shortcut, Enter moving on), so that what is typed replaces the value the
// box opened with; a click puts the cursor where it lands.

#include "common/NumberText.h"

#include <QLineEdit>
#include <QValidator>

namespace tavrik::ui {

class NumberValidator : public QValidator
{
    Q_OBJECT
public:
    enum class Kind
    {
        Integer,
        Decimal
    };
    NumberValidator(Kind kind, bool allowNegative, QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;

private:
    Kind m_kind;
    bool m_allowNegative;
};

// Whether a focus change of this reason came from the keyboard or the program's own moving on
// (Enter), not from the mouse, a closing popup or the window being activated again.
bool EntersByKeyboard(Qt::FocusReason reason);

class NumberEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit NumberEdit(QWidget* parent = nullptr,
                        NumberValidator::Kind kind = NumberValidator::Kind::Decimal,
                        bool allowNegative = false);
    // The typed value, nothing when the text is empty or not a number.
    std::optional<Currency> currency() const { return ParseCurrencyText(text()); }
    std::optional<qint64> integer() const { return ParseIntegerText(text()); }

protected:
    void focusInEvent(QFocusEvent* e) override;
};

} // namespace tavrik::ui
