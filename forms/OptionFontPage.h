#pragma once

#include "services/MuOption.h"

#include <QObject>
#include <QString>

#include <array>

class QComboBox;
class QWidget;
class TMuViewText;

// The font and colour page's own part: the place of the preview, the four bitmap-font
// combos and the colour reset. The bound controls (font type, family, size, colours)
// come from the dialog's binding table, and the dialog keeps the preview and colours;
// the page only reports a chosen bitmap font or the reset.
class TOptionFontPage : public QObject {
    Q_OBJECT

public:
    // fontFolder: where the bitmap fonts are listed from.
    explicit TOptionFontPage(const QString &fontFolder);

    // Adds the preview's caption, the preview itself, the bitmap fonts and the reset
    // button to the page's form.
    void Build(QWidget *page, TMuViewText *preview);

    // Fills the four combos from the font folder; a combo already filled keeps its
    // choice, an empty one takes option's font of its slot.
    void LoadBitmapFontList(const TMuOption &option);
    // Writes the four chosen names into option.
    void Store(TMuOption &option) const;

    // The chosen file's name ("Default" for the built-in font) of a combo.
    static QString BitmapFontName(const QComboBox *combo);

    std::array<QComboBox *, 4> BitmapCombos{}; // ComboHan, ComboEng, ComboKgr, ComboSpc

signals:
    // The user chose another font for a slot (0 Hangul, 1 Latin, 2 graphic, 3 special);
    // path is the file to load.
    void BitmapFontChosen(int slot, const QString &path);
    void ResetColorsClicked();

private:
    QString m_fontFolder;
};
