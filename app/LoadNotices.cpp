#include "app/LoadNotices.h"

#include "forms/Form_Option.h"
#include "services/MuLang.h"
#include "view/MuViewText.h"

#include <QStringList>

namespace {

// The setting that reads a NUL byte as a space, by its control's name.
const QString kIgnoreNulControl = QStringLiteral("chkIgnoreNULL");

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
    const auto names = [](const QStringList &list) { return list.join(QStringLiteral("\", \"")); };
    if (copies.oldText.isEmpty())
        return Lang_GetString(QStringLiteral("LoadCutShortNew")).arg(fileName, names(copies.newText));
    if (copies.newText.isEmpty())
        return Lang_GetString(QStringLiteral("LoadCutShortOld")).arg(fileName, names(copies.oldText));
    return Lang_GetString(QStringLiteral("LoadCutShort"))
        .arg(fileName, names(copies.oldText), names(copies.newText));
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
    Take(view);
    if (view && !notice.isEmpty())
        m_kept.emplace_back(view, notice);
}

QString TKeptLoadNotices::Take(const TMuViewText *view)
{
    QString notice;
    std::erase_if(m_kept, [view, &notice](const auto &kept) {
        if (kept.first == view && view)
            notice = kept.second;
        return kept.first.isNull() || kept.first == view;
    });
    return notice;
}
