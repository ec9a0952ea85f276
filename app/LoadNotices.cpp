#include "app/LoadNotices.h"

#include "forms/Form_Option.h"
#include "services/MuLang.h"
#include "view/MuViewText.h"

#include <QStringList>

#include <algorithm>

namespace {

// The setting that reads a NUL byte as a space, by its control's name.
const QString kIgnoreNulControl = QStringLiteral("chkIgnoreNULL");

// How many copies of each kind a cut-short notice names.
constexpr qsizetype kCutShortNamesShown = 3;

} // namespace

QString LoadNotice_Grew(const QString &fileName)
{
    return Lang_GetString(QStringLiteral("LoadGrew")).arg(fileName);
}

QString LoadNotice_EndsAtNul()
{
    return Lang_GetString(QStringLiteral("LoadEndsAtNul"))
        .arg(Option_ShownCaption(QStringLiteral("frmOption")),
             Option_ShownCaption(Option_PageButtonName(kIgnoreNulControl)),
             Option_ShownCaption(kIgnoreNulControl));
}

QString LoadNotice_CutShort(const QString &fileName, const SafeFile::TCutShortCopies &copies)
{
    // A few names, quoted, and how many more there are: a folder full of copies must
    // not fill the window.
    const auto names = [](const QStringList &list) {
        const QString shown =
            u'"' +
            list.first(std::min<qsizetype>(list.size(), kCutShortNamesShown)).join(QStringLiteral("\", \"")) +
            u'"';
        if (list.size() <= kCutShortNamesShown)
            return shown;
        return Lang_GetString(QStringLiteral("LoadCutShortMore"))
            .arg(shown, QString::number(list.size() - kCutShortNamesShown));
    };
    // Copies kept beside the name a save found the file under, in another folder, say
    // which folder: that name may be gone by now, so the notice never calls it a link.
    const bool there = !copies.folder.isEmpty();
    if (copies.mayBelong) {
        const QString text = Lang_GetString(there ? QStringLiteral("LoadCutShortMaybeThere")
                                                  : QStringLiteral("LoadCutShortMaybe"));
        const QString kept = names(copies.oldText + copies.newText);
        return there ? text.arg(fileName, kept, copies.folder) : text.arg(fileName, kept);
    }
    const auto message = [&](const char *key, const QString &kept) {
        const QString text = Lang_GetString(QString::fromLatin1(key) + QLatin1String(there ? "There" : ""));
        return there ? text.arg(fileName, kept, copies.folder) : text.arg(fileName, kept);
    };
    QString where;
    if (copies.oldText.isEmpty()) {
        where = message("LoadCutShortNew", names(copies.newText));
    } else if (copies.newText.isEmpty()) {
        where = message("LoadCutShortOld", names(copies.oldText));
    } else {
        const QString text =
            Lang_GetString(there ? QStringLiteral("LoadCutShortThere") : QStringLiteral("LoadCutShort"));
        where = there ? text.arg(fileName, names(copies.oldText), names(copies.newText), copies.folder)
                      : text.arg(fileName, names(copies.oldText), names(copies.newText));
    }
    // What a save of the file does with them.
    return where + u' ' +
           Lang_GetString(copies.saveLeavesSome ? QStringLiteral("LoadCutShortSaveLeaves")
                                                : QStringLiteral("LoadCutShortSaveRemoves"));
}

QString LoadNotice_For(const TMuViewText &view)
{
    QStringList notices;
    const TMuTextModel &model = view.model();
    if (model.GrewWhileRead())
        notices << LoadNotice_Grew(view.Address().fileName());
    if (model.EndsAtNul())
        notices << LoadNotice_EndsAtNul();
    if (model.CutShortCopies().any())
        notices << LoadNotice_CutShort(view.Address().fileName(), model.CutShortCopies());
    return notices.join(u'\n');
}

void TKeptLoadNotices::Keep(TMuViewText *view, const QString &notice)
{
    if (!view)
        return;
    // What is on screen for view is an earlier reading's.
    if (m_onScreen == view)
        m_onScreen = nullptr;
    const auto kept = find(view);
    if (notice.isEmpty()) {
        if (kept != m_kept.end())
            m_kept.erase(kept);
    } else if (kept != m_kept.end()) {
        kept->notice = notice;
    } else {
        m_kept.push_back({view, notice});
    }
}

QString TKeptLoadNotices::ToShow(const TMuViewText *view) const
{
    if (!view || (m_onScreen == view && !m_coveredOnScreen))
        return {};
    for (const Kept &kept : m_kept)
        if (kept.view == view)
            return kept.notice;
    return {};
}

void TKeptLoadNotices::Shown(TMuViewText *view, bool covered)
{
    m_onScreen = view;
    m_coveredOnScreen = covered;
}

const TMuViewText *TKeptLoadNotices::OnScreen() const
{
    return m_onScreen;
}

void TKeptLoadNotices::Covered()
{
    m_coveredOnScreen = !m_onScreen.isNull();
}

void TKeptLoadNotices::Ended(TEnd how)
{
    const TMuViewText *shown = m_onScreen;
    const bool read = how == TEnd::Closed || (how == TEnd::RanOut && !m_coveredOnScreen);
    m_onScreen = nullptr;
    m_coveredOnScreen = false;
    if (!shown || !read)
        return;
    if (const auto kept = find(shown); kept != m_kept.end())
        m_kept.erase(kept);
}

std::vector<TKeptLoadNotices::Kept>::iterator TKeptLoadNotices::find(const TMuViewText *view)
{
    std::erase_if(m_kept, [](const Kept &kept) { return kept.view.isNull(); });
    return std::find_if(m_kept.begin(), m_kept.end(), [view](const Kept &kept) { return kept.view == view; });
}
