#pragma once

#include "services/MuOption.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLineEdit;
class QListWidget;
class QWidget;
class TFileAssoc;

// The file page's own part: the editor's browse button, the file manager's menu entry,
// the extension lists (text, source, the user's own) and the association buttons. The
// association buttons act at once through the backend; only the user's extensions are
// a setting, stored when the dialog applies. The editor path and its check come from
// the dialog's binding table.
class TOptionShellPage : public QObject {
public:
    // assoc: the file-association backend, owned by the page. owner: the parent of the
    // editor chooser. appFolder: where the chooser starts when the path shows no folder.
    TOptionShellPage(std::unique_ptr<TFileAssoc> assoc, QWidget *owner, const QString &appFolder);
    ~TOptionShellPage() override;

    // Adds the page's groups to its form; editor is the bound editor-path edit, which
    // gets the browse button beside it.
    void Build(QWidget *page, QLineEdit *editor);

    // Lists option's user extensions and checks the text and source extensions that
    // are associated now.
    void Load(const TMuOption &option);
    // The user's extensions into option: base's value while the list shows what Load
    // put there (or what was last applied), so an untouched list changes nothing.
    void Store(TMuOption &option, const TMuOption &base) const;
    // The list as it stands has been applied: later changes are measured against it.
    void Applied();

    // Every checked and user extension, once each.
    QStringList AssocExtensions() const;
    void btnExtRegClick();
    void btnExtRegDelClick();
    void btnShellMenuRegClick();
    void btnShellMenuDelClick();
    // Adds the edit's extension (an error message when it cannot be one); deletes it.
    void btnFileExt_User_AddClick();
    void btnFileExt_User_DelClick();
    // Chooses the editor; it must be a program.
    void OpenFileButtonClick();

    QListWidget *chkFileExt_Text = nullptr;
    QListWidget *chkFileExt_Src = nullptr;
    QListWidget *lbFileExt_User = nullptr;
    QLineEdit *edFileExt_User = nullptr;
    QLineEdit *edEditor = nullptr;

private:
    void updateFileExtChecks();
    // Runs one association step; its failure shows an error message.
    bool runAssoc(const std::function<bool(QString &)> &step);

    std::unique_ptr<TFileAssoc> m_assoc;
    QWidget *m_owner;
    QString m_appFolder;
    QString m_shownExtensions;
};
