#pragma once

#include <QString>
#include <QStringList>

// Why an extraction was refused or stopped: a key naming the reason, so that the
// window can show it in the user's language, and the values the text names (the
// member, then sizes). Empty when there was none.
struct TExtractError {
    QString key; // "ExtractTooLarge", "ExtractOverLimit", "ExtractNoRoom", "ExtractStopped", "ExtractDamaged",
                 // "LoadChanged" (a document's file changed while it was read)
    QStringList args;

    bool isEmpty() const { return key.isEmpty(); }
    // The built-in text of the key with the values put in; "" when empty.
    QString text() const;
    // The built-in text of a key, with %1, %2... where the values go.
    static QString builtInText(const QString &key);
    // pattern with %1..%9 replaced by args in one pass (a value's own "%2" stays).
    static QString fill(const QString &pattern, const QStringList &args);
};
