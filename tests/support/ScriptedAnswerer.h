#pragma once

// A dialog service for tests: answers question and input boxes from a queue and records every
// box shown. Information boxes (the Close button alone) are closed without taking an answer.
// A box with no answer queued fails the test (and answers Cancel / back) instead of blocking.
// Installed for its lifetime:
//
//     tavrik::test::ScriptedAnswerer answers;
//     answers.answerMessage(tavrik::mrYes);
//     ... code under test ...
//     EXPECT_EQ(answers.messages().at(0).msg, "...");

#include "common/Dialogs.h"

#include <QList>
#include <deque>
#include <variant>

namespace tavrik::test {

class ScriptedAnswerer : public DialogService
{
public:
    ScriptedAnswerer();
    ~ScriptedAnswerer() override;

    // Queue the answer of the next question box (a ModalResult).
    ScriptedAnswerer& answerMessage(int result);
    // Queue the answer of the next input box.
    ScriptedAnswerer& acceptText(const QString& text);
    ScriptedAnswerer& acceptAmount(Currency amount);
    ScriptedAnswerer& acceptNumber(double number);
    ScriptedAnswerer& goBack();
    // Queue the answer of the next save dialog: the file chosen, or empty for Cancel.
    ScriptedAnswerer& chooseSaveFile(const QString& file);

    // Everything shown, in order.
    struct Shown
    {
        bool isInput = false;
        bool isSaveFile = false;
        MessageRequest message;
        InputRequest input;
        SaveFileRequest saveFile;
    };
    const QList<Shown>& shown() const { return m_shown; }
    QList<MessageRequest> messages() const;
    QList<InputRequest> inputs() const;
    // The texts of the message boxes shown.
    QStringList texts() const;
    // Answers still queued (a test that queued more than was asked usually has a fault).
    int pending() const { return int(m_queue.size()); }
    void clear();

    int showMessage(const MessageRequest& request) override;
    InputAnswer showInput(const InputRequest& request) override;
    QString askSaveFile(const SaveFileRequest& request) override;

private:
    struct MessageAnswer
    {
        int result;
    };
    struct SaveFileAnswer
    {
        QString file;
    };
    using Answer = std::variant<MessageAnswer, InputAnswer, SaveFileAnswer>;
    std::deque<Answer> m_queue;
    QList<Shown> m_shown;
    DialogService* m_previous = nullptr;
};

} // namespace tavrik::test
