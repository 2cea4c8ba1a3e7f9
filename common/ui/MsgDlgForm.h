#pragma once

// The message dialog built at run time: icon, text, button strip.

#include "common/Dialogs.h"

#include <QDialog>
#include <array>

class QLabel;
class QPushButton;
class QWidget;

namespace tavrik::ui {

class TMsgDlgForm : public QDialog
{
    Q_OBJECT
public:
    explicit TMsgDlgForm(QWidget* parent = nullptr);

    QLabel* Img = nullptr;
    QLabel* Txt = nullptr;
    std::array<QPushButton*, kMsgDlgButtonCount> Btns{};
    QWidget* MsgHolder = nullptr;
    QWidget* BtnHolder = nullptr;
    // The message as given, its line breaks made LF; the label draws it without the blanks
    // that end its lines.
    QString MessageText;

    // The plain-text rendering that Ctrl+C copies.
    QString clipboardText() const;
    // Closing by the window manager counts as Escape.
    void reject() override { done(mrCancel); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Builds the dialog of a request (not shown).
TMsgDlgForm* CreateMessageDialog(const MessageRequest& request, QWidget* parent = nullptr);
// Builds, shows modally and maps the result.
int ExecMessageDialog(const MessageRequest& request);

// The captions and titles of the builder.
QString MessageDialogTitle(MsgDlgType type, bool rightToLeft, const QString& caption);
QString MessageButtonCaption(int bit, bool rightToLeft);
int MessageButtonResult(int bit);

} // namespace tavrik::ui
