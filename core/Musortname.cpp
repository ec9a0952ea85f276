#include "core/Musortname.h"

TMuSortName MuSortName;

namespace {

bool isAsciiDigit(char16_t u)
{
    return u >= u'0' && u <= u'9';
}

// Digits a run is padded to: 9, or 20 for a longer run; a run longer than 20 is not padded.
int paddedLength(int runLength)
{
    return runLength > 9 ? 20 : 9;
}

// The units that follow "-" for a run with this many zeros: the fewer zeros the
// higher the unit, U+0009 for none down to U+0001 for eight. More zeros than that
// add further U+0001 units, which still sort first and keep every count apart
// (a single unit would reach NUL).
QString zeroMark(int zeros)
{
    if (zeros <= 8)
        return QString(QChar(char16_t(9 - zeros)));
    return QString(zeros - 7, QChar(char16_t(1)));
}

// Appends a closed digit run to key and its zero mark to suffix; empties the run.
bool closeRun(TMuBufUni &key, TMuBufUni &run, QString &suffix, int &zeros)
{
    if (run.size() == 0)
        return true;
    bool ok = true;
    for (int pad = paddedLength(run.size()) - run.size(); pad > 0; --pad)
        ok = key.append(u'0') && ok;
    ok = key.append(run.get(), run.size()) && ok;
    suffix += u'-';
    suffix += zeroMark(zeros);
    run.clear();
    zeros = 0;
    return ok;
}

// The file-name part of a path (after the last "/" or "\").
QString fileNamePart(const QString &name)
{
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    return name.mid(slash + 1);
}

} // namespace

QString TMuSortName::getSortName(const QString &name)
{
    return getSortName(name, &m_stem, &m_key, &m_run).toLower();
}

QString TMuSortName::getSortName(const QString &name, TMuBufUni *stem, TMuBufUni *key, TMuBufUni *run) const
{
    if (!FileSortAI || !stem || !key || !run || name.isEmpty() || name == u"0" || name.startsWith(u'.'))
        return name;
    const QString file = fileNamePart(name);
    const qsizetype dot = file.lastIndexOf(u'.');
    if (dot <= 0 || dot == file.size() - 1)
        return name; // no extension, or nothing before it
    const QString ext = file.mid(dot + 1);

    bool ok = stem->set(file.left(dot));
    key->clear();
    run->clear();
    QString suffix;
    int zeros = 0;
    const char16_t *units = stem->get();
    for (int i = 0; ok && i < stem->size(); ++i) {
        const char16_t u = units[i];
        if (isAsciiDigit(u)) {
            ok = run->append(u);
            if (u == u'0')
                ++zeros;
        } else {
            ok = closeRun(*key, *run, suffix, zeros) && key->append(u);
        }
    }
    ok = ok && closeRun(*key, *run, suffix, zeros) && key->append(suffix) && key->append(ext);
    return ok ? key->getData() : name;
}

void TMuSortName::clear()
{
    m_stem.clear();
    m_key.clear();
    m_run.clear();
}
