/*
 * Turns an extraction error into text. builtInText maps a reason key to a built-in Korean pattern.
 * fill puts the values into that pattern's %1..%9 places. text() chains the two, so an unknown or
 * empty key gives an empty pattern and an empty result.
 */
#include "containers/ExtractError.h"

#include <QHash>

QString TExtractError::builtInText(const QString &key)
{
    static const QHash<QString, QString> texts{
        {QStringLiteral("ExtractTooLarge"),
         QStringLiteral("\"%1\" 파일은 너무 커서 열 수 없습니다: %2 (최대 %3)")},
        {QStringLiteral("ExtractOverLimit"),
         QStringLiteral("\"%1\" 파일(%2)을 풀면 문서 하나가 풀 수 있는 크기를 넘습니다: %3 남음")},
        {QStringLiteral("ExtractNoRoom"),
         QStringLiteral("임시 폴더에 \"%1\" 파일을 풀 공간이 부족합니다: %2 필요, %3 남음")},
        {QStringLiteral("ExtractStopped"),
         QStringLiteral("\"%1\" 파일 풀기를 멈췄습니다: 압축 파일에 적힌 크기나 남은 공간(%2)보다 큽니다")},
        {QStringLiteral("ExtractDamaged"),
         QStringLiteral(
             "\"%1\" 파일을 풀 수 없습니다: 데이터가 손상되었거나 압축 파일의 기록과 맞지 않습니다")},
        {QStringLiteral("LoadChanged"),
         QStringLiteral("\"%1\" 파일이 읽는 중에 바뀌었습니다. 다시 여십시오.")},
    };
    // QHash::value returns an empty QString for a key it lacks.
    return texts.value(key);
}

QString TExtractError::text() const
{
    return fill(builtInText(key), args);
}

QString TExtractError::fill(const QString &pattern, const QStringList &args)
{
    // One pass: a member's name may hold "%2" itself.
    QString out;
    out.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // Only one digit is read. "%10" becomes the first value followed by "0". "%0", a lone "%"
        // at the end, and a digit with no matching value (for example "%3" with two args) are
        // copied unchanged.
        if (c == u'%' && i + 1 < pattern.size() && pattern[i + 1] >= u'1' && pattern[i + 1] <= u'9') {
            const qsizetype n = pattern[i + 1].unicode() - u'1';
            if (n < args.size()) {
                out += args[n];
                // Skips the digit just used. The inserted value is never scanned itself.
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}
