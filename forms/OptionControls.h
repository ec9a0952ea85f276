#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

// Small makers and list helpers the settings dialog and its pages share.
namespace OptionControls {

// The editor path is kept to what the settings record holds.
constexpr int kEditorPathMax = 4095;

// A push button that never takes Enter from the dialog's OK.
QPushButton *makeButton(const char *name, const QString &caption, QWidget *parent);
QLabel *namedLabel(const QString &name, const QString &caption, QWidget *parent);

// Each row's data of a role, top to bottom.
QStringList itemTexts(const QListWidget *list, int role = Qt::DisplayRole);
// Deletes the selected row and selects the one now at its place, or the last.
void deleteSelected(QListWidget *list);

} // namespace OptionControls
