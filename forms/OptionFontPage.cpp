/*
 * Builds the font page's preview row, four bitmap-font combos and colour reset button, fills the
 * combos from the font folder and writes their choices back into the option record. Build must run
 * first, because LoadBitmapFontList and Store use the combos it puts into BitmapCombos. Each combo
 * item keeps the file's own name as its data and shows that name in capitals. A combo's index
 * change is wired anew on each load and emits BitmapFontChosen with a path built from the folder
 * and that name.
 */
#include "forms/OptionFontPage.h"

#include "forms/OptionControls.h"
#include "services/ApplySettings.h"
#include "services/MuLang.h"
#include "view/MuViewText.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

using namespace OptionControls;

namespace {

// The font folder's extension of each bitmap-font slot, and the combos' names.
const std::array<const char *, 4> kBitmapExts{".han", ".eng", ".ksg", ".spc"};
// Index i of both arrays and of Build's captions is the same slot, in the order Han, Eng, Kgr, Spc
// that Store and the loaded option fields also use.
const std::array<const char *, 4> kBitmapComboNames{"ComboHan", "ComboEng", "ComboKgr", "ComboSpc"};
// The stored name of the built-in bitmap font of a slot; the combo shows it translated.
const QString kDefaultFont = QStringLiteral("Default");

} // namespace

TOptionFontPage::TOptionFontPage(const QString &fontFolder) : m_fontFolder(fontFolder) {}

void TOptionFontPage::Build(QWidget *page, TMuViewText *preview)
{
    // Assumes the page already carries a QFormLayout, because static_cast does not check the
    // layout's type.
    auto *form = static_cast<QFormLayout *>(page->layout());
    auto *label = new QLabel(QStringLiteral("미리보기"), page);
    label->setObjectName(QStringLiteral("lblPreview"));
    form->addRow(label);
    // The page becomes the preview's parent, so the preview is shown on the page and deleted with
    // it.
    preview->setParent(page);
    form->addRow(preview);

    auto *fonts = new QGroupBox(QStringLiteral("비트맵 폰트"), page);
    fonts->setObjectName(QStringLiteral("grpBitmapFont"));
    auto *grid = new QFormLayout(fonts);
    static const char *const captions[4] = {"한글", "영문", "그래픽", "특수문자"};
    for (int slot = 0; slot < 4; ++slot) {
        auto *box = new QComboBox(fonts);
        const QString name = QLatin1String(kBitmapComboNames[size_t(slot)]);
        box->setObjectName(name);
        // Kept by slot so that LoadBitmapFontList and Store can reach the combo of each slot.
        BitmapCombos[size_t(slot)] = box;
        grid->addRow(namedLabel(QStringLiteral("lbl_") + name, QString::fromUtf8(captions[slot]), fonts),
                     box);
    }
    form->addRow(fonts);
    QPushButton *reset = makeButton("btnResetColor", QStringLiteral("초기화"), page);
    // The page does not reset colours itself; it only forwards the click for the dialog to handle.
    connect(reset, &QPushButton::clicked, this, &TOptionFontPage::ResetColorsClicked);
    form->addRow(reset);
}

QString TOptionFontPage::BitmapFontName(const QComboBox *combo)
{
    // A null, empty or unselected combo counts as the built-in font, and so does an item with
    // empty data, so Store never writes an empty name.
    if (!combo || combo->count() == 0 || combo->currentIndex() < 0)
        return kDefaultFont;
    const QString name = combo->currentData().toString();
    return name.isEmpty() ? kDefaultFont : name;
}

void TOptionFontPage::LoadBitmapFontList(const TMuOption &option)
{
    const std::array<QString, 4> current{option.BitmapFontHan, option.BitmapFontEng, option.BitmapFontKgr,
                                         option.BitmapFontSpc};
    const QStringList files = QDir(m_fontFolder).entryList(QDir::Files, QDir::Name);
    for (int slot = 0; slot < 4; ++slot) {
        QComboBox *box = BitmapCombos[size_t(slot)];
        // Drops the previous load's connection, so the clear and refill below emit nothing and no
        // second lambda piles onto the combo.
        disconnect(box, nullptr, this, nullptr);
        const QString remembered =
            box->count() > 0 ? BitmapFontName(box) : QFileInfo(current[size_t(slot)]).fileName();
        QStringList found;
        for (const QString &file : files)
            if (file.endsWith(QLatin1String(kBitmapExts[size_t(slot)]), Qt::CaseInsensitive))
                found << file;
        // Case-blind order: "b.han" comes before "C.han", whereas a plain comparison would put
        // "C.han" first.
        std::sort(found.begin(), found.end(),
                  [](const QString &a, const QString &b) { return a.toUpper() < b.toUpper(); });
        box->clear();
        box->addItem(Lang_GetString(QStringLiteral("BitmapFontDefault")), kDefaultFont);
        // The item shows the name in capitals; the file keeps its own spelling.
        for (const QString &file : found)
            box->addItem(file.toUpper(), file);
        // Index 0, the default item, stands when nothing matches; matching ignores case, and a
        // later match wins.
        int selected = 0;
        for (int i = 0; i < box->count(); ++i)
            if (box->itemData(i).toString().compare(remembered, Qt::CaseInsensitive) == 0)
                selected = i;
        box->setCurrentIndex(selected);
        // Connected after setCurrentIndex, so the initial selection emits nothing.
        connect(box, &QComboBox::currentIndexChanged, this, [this, slot, box] {
            emit BitmapFontChosen(slot, BitmapFontPath(m_fontFolder, BitmapFontName(box)));
        });
    }
}

void TOptionFontPage::Store(TMuOption &option) const
{
    option.BitmapFontHan = BitmapFontName(BitmapCombos[0]);
    option.BitmapFontEng = BitmapFontName(BitmapCombos[1]);
    option.BitmapFontKgr = BitmapFontName(BitmapCombos[2]);
    option.BitmapFontSpc = BitmapFontName(BitmapCombos[3]);
}
