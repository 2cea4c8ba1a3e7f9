/*
 * Lets a test drive code that opens dialogs, with nobody there to click. While it lives, the
 * object is the installed dialog service, so the boxes the code opens arrive at showMessage,
 * showInput and askSaveFile. Each of these records its request and then takes the front of one
 * queue shared by the three kinds of answer. Answers must therefore be queued in the order in
 * which the boxes will ask for them.
 */
#include "tests/support/ScriptedAnswerer.h"

#include <gtest/gtest.h>

namespace tavrik::test {

ScriptedAnswerer::ScriptedAnswerer()
{
    // The service replaced here is put back by the destructor, so nested answerers must be
    // destroyed in reverse order of creation.
    m_previous = setDialogService(this);
}

ScriptedAnswerer::~ScriptedAnswerer()
{
    setDialogService(m_previous);
}

ScriptedAnswerer& ScriptedAnswerer::answerMessage(int result)
{
    m_queue.push_back(MessageAnswer{result});
    return *this;
}

ScriptedAnswerer& ScriptedAnswerer::acceptText(const QString& text)
{
    InputAnswer a;
    a.accepted = true;
    a.text = text;
    m_queue.push_back(a);
    return *this;
}

ScriptedAnswerer& ScriptedAnswerer::acceptAmount(Currency amount)
{
    InputAnswer a;
    a.accepted = true;
    a.amount = amount;
    m_queue.push_back(a);
    return *this;
}

ScriptedAnswerer& ScriptedAnswerer::acceptNumber(double number)
{
    InputAnswer a;
    a.accepted = true;
    a.number = number;
    m_queue.push_back(a);
    return *this;
}

ScriptedAnswerer& ScriptedAnswerer::goBack()
{
    // An InputAnswer left at its defaults means going back; showInput also returns one when it has
    // no answer to give.
    m_queue.push_back(InputAnswer{});
    return *this;
}

QList<MessageRequest> ScriptedAnswerer::messages() const
{
    QList<MessageRequest> r;
    for (const Shown& s : m_shown) {
        if (!s.isInput && !s.isSaveFile)
            r << s.message;
    }
    return r;
}

QList<InputRequest> ScriptedAnswerer::inputs() const
{
    QList<InputRequest> r;
    for (const Shown& s : m_shown) {
        if (s.isInput)
            r << s.input;
    }
    return r;
}

QStringList ScriptedAnswerer::texts() const
{
    QStringList r;
    for (const MessageRequest& m : messages())
        r << m.msg;
    return r;
}

void ScriptedAnswerer::clear()
{
    m_queue.clear();
    m_shown.clear();
}

int ScriptedAnswerer::showMessage(const MessageRequest& request)
{
    Shown s;
    s.message = request;
    // Recorded before an answer is looked for, so a box that fails the test still appears in
    // messages().
    m_shown << s;
    // An information box has nothing to answer: it is closed and keeps the queue for the
    // questions that follow it.
    if (request.buttons == MsgDlgButtons(mbClose))
        return mrClose;
    // Just the front is examined, and an answer of another kind stays there. With acceptText then
    // answerMessage queued, a question box that comes first fails, returns mrCancel and leaves
    // pending() at 2.
    if (!m_queue.empty() && std::holds_alternative<MessageAnswer>(m_queue.front())) {
        const int r = std::get<MessageAnswer>(m_queue.front()).result;
        m_queue.pop_front();
        return r;
    }
    ADD_FAILURE() << "unexpected message box: " << request.msg.toStdString();
    return mrCancel;
}

InputAnswer ScriptedAnswerer::showInput(const InputRequest& request)
{
    Shown s;
    s.isInput = true;
    s.input = request;
    m_shown << s;
    if (!m_queue.empty() && std::holds_alternative<InputAnswer>(m_queue.front())) {
        const InputAnswer a = std::get<InputAnswer>(m_queue.front());
        m_queue.pop_front();
        return a;
    }
    // ADD_FAILURE does not stop the test: the code under test carries on as if the user had gone
    // back.
    ADD_FAILURE() << "unexpected input box: " << request.prompt.toStdString();
    return {};
}

ScriptedAnswerer& ScriptedAnswerer::chooseSaveFile(const QString& file)
{
    m_queue.push_back(SaveFileAnswer{file});
    return *this;
}

QString ScriptedAnswerer::askSaveFile(const SaveFileRequest& request)
{
    Shown s;
    s.isSaveFile = true;
    s.saveFile = request;
    m_shown << s;
    if (!m_queue.empty() && std::holds_alternative<SaveFileAnswer>(m_queue.front())) {
        const QString file = std::get<SaveFileAnswer>(m_queue.front()).file;
        m_queue.pop_front();
        return file;
    }
    ADD_FAILURE() << "unexpected save dialog: " << request.proposedName.toStdString();
    return {};
}

} // namespace tavrik::test
