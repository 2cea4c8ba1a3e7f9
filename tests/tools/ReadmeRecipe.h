#pragma once

// The README's set-up sequence of a new station and cashier, read from the README itself so
// that the tests run what a shop owner reads: the shell block holding `anchor`, its commands
// split as the shell splits them (double quotes, a backslash at the end of a line, comments).

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

namespace tavrik::test {

// The commands of the block, each without its program ("build/tavrik-admin"); empty when the
// README or the block is missing.
inline QList<QStringList> ReadmeAdminCommands(const QString& readmePath, const QString& anchor)
{
    QFile f(readmePath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(f.readAll());
    const qsizetype at = text.indexOf(anchor);
    if (at < 0)
        return {};
    const qsizetype begin = text.lastIndexOf(QStringLiteral("```sh\n"), at);
    const qsizetype end = text.indexOf(QStringLiteral("\n```"), at);
    if (begin < 0 || end < 0)
        return {};
    QString block = text.mid(begin + 6, end - begin - 6);
    block.replace(QStringLiteral("\\\n"), QStringLiteral(" "));

    QList<QStringList> commands;
    for (const QString& line : block.split(u'\n')) {
        QStringList words;
        QString word;
        bool quoted = false, inWord = false;
        for (const QChar ch : line) {
            if (ch == u'"') {
                quoted = !quoted;
                inWord = true;
            } else if (!quoted && ch == u'#') {
                break;
            } else if (!quoted && ch.isSpace()) {
                if (inWord)
                    words << word;
                word.clear();
                inWord = false;
            } else {
                word += ch;
                inWord = true;
            }
        }
        if (inWord)
            words << word;
        if (words.size() > 1 && words.first() == u"build/tavrik-admin")
            commands << words.mid(1);
    }
    return commands;
}

inline QString ReadmePath()
{
    return qEnvironmentVariable("TAVRIK_SOURCE_DIR") + QStringLiteral("/README.md");
}

// The anchor of the new-station-and-cashier sequence.
inline const QString kNewStationRecipe = QStringLiteral("add-station --code 02");
// The anchor of the sequence that sets up the counter's features on the demo.
inline const QString kCounterRecipe = QStringLiteral("keep-buyer-mobiles on");

// Each word `from` of the commands becomes `to` (a host name, a printer queue).
inline QList<QStringList> Substituted(QList<QStringList> commands, const QString& from,
                                      const QString& to)
{
    for (QStringList& c : commands)
        for (QString& w : c)
            if (w == from)
                w = to;
    return commands;
}

} // namespace tavrik::test
