/*
 * Shows a decoded text document in a scroll area. The text model decodes the bytes, the layout
 * breaks the text into rows and pages, the renderer draws rows into a back buffer, and `Paint`
 * composes that buffer into `m_composite`, which `paintEvent` copies to the viewport. Setters
 * store their value inside a layout or text batch; when the outermost batch ends, `finishBatch`
 * decodes again, re-wraps or only recomputes the page. It then redraws and returns the reader to
 * the saved text position. Loads either run in place or go through `m_load`, which calls back the
 * `load*` methods, while re-flows through `m_textJobs` end in `textFinish`. Drawing is deferred:
 * `Draw` only sets pending flags and asks for a paint, so many requests before the next paint cost
 * one render.
 */
#include "view/MuViewText.h"

#include "core/Muutil.h"
#include "hancode/MuHanCode.h"
#include "view/MuHanLib.h"
#include "view/MuPageBuffer.h"
#include "view/MuViewFonts.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMetaMethod>
#include <QPainter>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// Views alive in the process; the registered fonts go with the last one.
int g_liveViews = 0;

} // namespace

// Ends a batch also when the store inside it throws.
class TMuViewText::BatchGuard {
public:
    // A text batch also marks a decode as asked, so `finishBatch` decodes the text again instead
    // of only re-wrapping the rows it has.
    BatchGuard(TMuViewText &view, bool text) : m_view(view), m_text(text)
    {
        if (m_text) {
            m_view.beginUpdateBuf();
            m_view.m_decodeAsked = true;
        } else {
            m_view.beginUpdate();
        }
    }
    // `endUpdateBuf` only forwards to `endUpdate`, so both kinds of batch count down the same
    // `m_updateCount`; the text flag was already recorded in `m_textBatch` when the batch began.
    ~BatchGuard()
    {
        if (m_text)
            m_view.endUpdateBuf();
        else
            m_view.endUpdate();
    }
    // A copy would end the same batch twice and finish an outer batch too early.
    BatchGuard(const BatchGuard &) = delete;
    BatchGuard &operator=(const BatchGuard &) = delete;

private:
    TMuViewText &m_view;
    bool m_text;
};

// Runs `store` inside a layout batch; if no other batch is open, `finishBatch` runs as the guard
// leaves scope, after `store` has returned or thrown.
template <typename Store> void TMuViewText::layoutBatch(Store store)
{
    BatchGuard batch(*this, false);
    store();
}

// Same as `layoutBatch` but as a text batch; callers pass an empty lambda to decode again with the
// settings already stored.
template <typename Store> void TMuViewText::textBatch(Store store)
{
    BatchGuard batch(*this, true);
    store();
}

// An equal value opens no batch, so it causes no redraw and no `Changed` signal;
// `std::type_identity_t` keeps `T` deduced from the field alone, so a value of another type
// converts instead of failing deduction.
template <typename T> void TMuViewText::setLayoutField(T &field, const std::type_identity_t<T> &value)
{
    if (field == value)
        return;
    layoutBatch([&] { field = value; });
}

template <typename T> void TMuViewText::setTextField(T &field, const std::type_identity_t<T> &value)
{
    if (field == value)
        return;
    textBatch([&] { field = value; });
}

// Wrap settings skip the batch machinery: the value is stored at once and `rewrapRows` either
// marks an open batch as rows-only or re-wraps now.
template <typename T> void TMuViewText::setWrapField(T &field, const std::type_identity_t<T> &value)
{
    if (field == value)
        return;
    field = value;
    rewrapRows();
}

// --- Construction -------------------------------------------------------------------------

TMuViewText::TMuViewText(QWidget *parent) : QAbstractScrollArea(parent)
{
    // Counted so that the destructor clears the process-wide registered fonts only when the last
    // view goes.
    ++g_liveViews;
    m_model.SetOwner(this);
    // The input handler calls back into this view through its host interface, so it is created
    // before any event can arrive.
    m_input = std::make_unique<TMuViewInput>(static_cast<TMuViewInputHost &>(*this));
    setFocusPolicy(Qt::StrongFocus);
    // Hovering finds URLs and reading runs; the popup menu comes from the view itself.
    viewport()->setMouseTracking(true);
    setContextMenuPolicy(Qt::PreventContextMenu);
    viewport()->grabGesture(Qt::PinchGesture);
    viewport()->grabGesture(Qt::SwipeGesture);
    applyFrame();

    // The back buffer's base width depends on the total width of all screens and on the primary
    // screen's width, so a window moved to any screen fits.
    int sumWidths = 0;
    int tallest = 0;
    for (const QScreen *screen : QGuiApplication::screens()) {
        sumWidths += screen->geometry().width();
        tallest = std::max(tallest, screen->geometry().height());
    }
    const QScreen *primary = QGuiApplication::primaryScreen();
    const QSize primarySize = primary ? primary->geometry().size() : QSize();
    m_layout.setBackBufferBaseWidth(TMuTextLayout::backBufferBaseWidthFor(sumWidths, primarySize.width()));
    // Example: screens of 1920x1080 (primary) and 2560x1440 give max(1952, 1592, 4096) = 4096, so
    // small screens still get a 4096-pixel base height.
    m_baseHeight = std::max({tallest + 512, primarySize.height() + 512, 4096});
    // The render buffer may grow 1024 pixels wider and 256 pixels taller than the base sizes; with
    // the example above the height limit is 4352.
    m_render.setBufferLimit(backBufferBaseWidth() + 1024, m_baseHeight + 256);
    // Both bars start hidden; `UpdateScrollBar` switches each on only when the layout needs it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // `actionTriggered` fires only for user actions on the slider, so the values that
    // `SetScrollBarPos` and `UpdateScrollBar` set do not come back here as scroll requests.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { onScrollBarAction(Qt::Vertical, action); });
    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { onScrollBarAction(Qt::Horizontal, action); });

    // Metrics are chosen before the first page information is computed, and the smoothing type is
    // set before the temp path and counters.
    applyMetrics();
    Font_ClearType(fstDefault);
    m_tempPath = MuUtils::getTempPath(this);
    SetPageInfo();
    // The counters count the work done for documents, not the empty view's set-up.
    ResetCounts();
}

// The load is stopped first; `m_destroying` then turns `raiseChange`, `Draw`, `Line_Calc` and the
// other guarded calls into no-ops while `Free` tears the document down.
TMuViewText::~TMuViewText()
{
    StopLoad();
    m_destroying = true;
    // Clearing the library first means nothing drawn during teardown can reach it.
    m_hanLib = nullptr;
    Free(false);
    m_autoScroller.halt();
    // Deletes every temporary file this view still lists.
    TempFile_Clear();
    if (--g_liveViews < 1)
        MuView_Font_Clear();
}

// `bsNone` wins over the 3D flag; otherwise the 3D flag picks a sunken styled panel and its
// absence a plain box.
void TMuViewText::applyFrame()
{
    if (m_borderStyle == bsNone)
        setFrameStyle(QFrame::NoFrame);
    else if (m_ctl3D)
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    else
        setFrameStyle(QFrame::Box | QFrame::Plain);
}

// An override set through `SetGlyphMetricsOverride` takes precedence over the font type; the
// bitmap types use fixed 16- or 24-pixel glyphs, and every other type measures the widget's font.
void TMuViewText::applyMetrics()
{
    if (m_metricsOverride)
        m_layout.setMetrics(m_metricsOverride);
    else if (m_fontType == ftBitmap)
        m_layout.setMetrics(std::make_shared<TMuBitmapGlyphMetrics>(16));
    else if (m_fontType == ftBitmap24)
        m_layout.setMetrics(std::make_shared<TMuBitmapGlyphMetrics>(24));
    else
        m_layout.setMetrics(std::make_shared<TMuFontGlyphMetrics>(font()));
}

// Glyph widths decide where rows break, so the rows are re-wrapped after the metrics change;
// passing null returns to the metrics of the font type.
void TMuViewText::SetGlyphMetricsOverride(std::shared_ptr<const TMuGlyphMetrics> metrics)
{
    m_metricsOverride = std::move(metrics);
    applyMetrics();
    rewrapRows();
}

QSize TMuViewText::clientSize() const
{
    // A view that was never shown has no laid-out viewport yet.
    return isVisible() ? viewport()->size() : maximumViewportSize();
}

// Copies the view state the layout reads from: client size, single-byte mode (only for `ttAscii`),
// ruby and inline images. Callers run it before laying out, hit testing or paging, so the layout
// never uses a stale size or mode.
void TMuViewText::syncLayoutInputs()
{
    const QSize size = clientSize();
    m_layout.setClientSize(size.width(), size.height());
    m_layout.setSingleByte(m_model.EncodeType == ttAscii);
    m_layout.setRubyShown(isRuby());
    m_layout.setImagesInline(isImg());
}

// Called once a document is in place: page, bars and font cache are brought up to date and a draw
// is asked for that leaves auto scroll running.
void TMuViewText::Loaded()
{
    SetPageInfo();
    UpdateScrollBar();
    FontCache_Clear();
    Draw(false);
}

// --- Events -------------------------------------------------------------------------------

void TMuViewText::raiseChange()
{
    // `HoldChanged` mutes this while `SetSettings` applies many setters, so the host sees one
    // change at the end.
    if (!m_holdChanged && !m_destroying)
        emit Changed(this);
}

void TMuViewText::raiseDraw()
{
    if (!m_holdDrawn && !m_destroying)
        emit Drawn(this);
}

void TMuViewText::SetClient(TMuViewClient *client)
{
    m_client = client;
    // The render measures and places pictures only for a client that draws them.
    if (client) {
        // The callback reads `m_client` when it is called instead of capturing the pointer, and it
        // returns without drawing if no client is set by then.
        m_render.OnDrawImage = [this](QPainter *canvas, int row, int left, int top, QRect *rect,
                                      const QString &file, bool fullSize) {
            if (m_client)
                m_client->viewDrawImage(this, canvas, row, left, top, rect, file, fullSize);
        };
    } else {
        m_render.OnDrawImage = nullptr;
    }
}

// The view only asks; the host that listens to these signals chooses and loads the neighbouring
// file.
void TMuViewText::RequestNeighbour(bool next)
{
    if (next)
        emit NextFileRequested(this);
    else
        emit PreviousFileRequested(this);
}

void TMuViewText::resetSelection()
{
    m_select.Dragging = false;
    m_select.Block_Init();
}

// --- Update batches -----------------------------------------------------------------------

const TMuViewCounts &TMuViewText::Counts() const
{
    // The counters are differences from bases taken in `ResetCounts`: a model that has decoded 7
    // times against a base of 5 reports 2 decodes. The const method writes `m_counts`, so that
    // member is mutable.
    m_counts.decodes = m_model.DecodeCount() - m_decodeBase;
    m_counts.textJobs = m_load.textLaunches() - m_textJobBase;
    return m_counts;
}

void TMuViewText::ResetCounts()
{
    // Moving the bases to the current totals makes the counts start at zero without touching the
    // model's or loader's own counters.
    m_counts = {};
    m_decodeBase = m_model.DecodeCount();
    m_textJobBase = m_load.textLaunches();
}

void TMuViewText::beginUpdate()
{
    // Every begin, nested or not, stores the top row's text position in `BatchViewPosSlot`;
    // `finishBatch` restores it once the rows may have changed.
    ++m_updateCount;
    ViewPos_Save(BatchViewPosSlot);
}

void TMuViewText::beginUpdateBuf()
{
    ++m_updateCount;
    m_textBatch = true;
    ViewPos_Save(BatchViewPosSlot);
}

void TMuViewText::endUpdate(bool)
{
    // An end without a matching begin clamps the count to zero and finishes nothing.
    if (m_updateCount <= 0) {
        m_updateCount = 0;
        return;
    }
    // Only the end that brings the count to zero does the work the whole batch asked for.
    if (--m_updateCount == 0)
        finishBatch();
}

void TMuViewText::endUpdateBuf(bool)
{
    endUpdate();
}

// The outermost batch has ended. A text batch (or a layout batch in which a text or wrap
// setting ran) decodes again unless only the wrap settings changed, then re-wraps; a
// layout batch recomputes the page with the rows it has.
void TMuViewText::finishBatch()
{
    // A batch that ends while the view is being destroyed does none of its work.
    if (m_destroying)
        return;
    if (m_textBatch && (TextJobRunning() || WantsTextJob())) {
        // The text shown stays until the job ends; its end lays out and draws.
        m_textJobs.start(m_decodeAsked || !m_rowsOnly);
        InitUpdate();
        raiseChange();
        return;
    }
    if (m_textBatch) {
        // A batch marked only by `rewrapRows` (rows-only, no decode asked) skips the decode and
        // just re-breaks the current text into rows.
        const bool decode = m_decodeAsked || !m_rowsOnly;
        SetPageInfo();
        if (decode)
            Text_Indent();
        Line_Calc(-1);
    } else {
        // A layout batch keeps the image rows it already has and only recomputes the page from
        // them.
        SetPageInfo(true);
    }
    UpdateScrollBar();
    Draw(true);
    InitUpdate();
    // The position saved when the batch began is restored after the redraw, so the reader stays at
    // the same text even if the row numbers shifted.
    ViewPos_Restore(BatchViewPosSlot);
    raiseChange();
    raiseDraw();
}

void TMuViewText::rewrapRows()
{
    // Inside a batch the re-wrap is only recorded; `finishBatch` does it once with all the
    // settings stored.
    if (m_updateCount > 0) {
        m_textBatch = true;
        m_rowsOnly = true;
        return;
    }
    // With a text job running or wanted, the job re-wraps (without decoding) so its rows are not
    // overwritten by rows made here.
    if (TextJobRunning() || WantsTextJob()) {
        m_textJobs.start(false);
        return;
    }
    // Outside any batch the rows are rebuilt now, and the top row's text position is saved and
    // restored around it because row numbers change with the wrap.
    ViewPos_Save(BatchViewPosSlot);
    Line_Calc(-1);
    Draw(true);
    ViewPos_Restore(BatchViewPosSlot);
}

bool TMuViewText::Text_Indent(bool, bool htmlByType)
{
    // Inside a batch this only asks for a decode and reports success; the decode happens when the
    // outermost batch ends.
    if (m_updateCount > 0) {
        m_textBatch = true;
        m_decodeAsked = true;
        return true;
    }
    // The loader is told a text decode was asked for, and any selection is dropped because its
    // offsets belong to the old text.
    m_load.noteTextAsked();
    resetSelection();
    // The rows point into the text that is about to be replaced.
    Line_Clear();
    SetPageInfo();
    const bool ok = m_model.Text_Indent(htmlByType);
    // The layout inputs are read again from the model after the decode, so the single-byte flag
    // and the options match the new text.
    syncLayoutInputs();
    return ok;
}

// --- Settings -----------------------------------------------------------------------------

namespace {

// Every setting of TMuViewSettings with the view's way to read it and to set it, in the
// order they are set: the page first, the split line's switch after its style. A plain
// field of the view stands for both.
template <typename At> void eachSetting(At &&at)
{
    using S = TMuViewSettings;
    using V = TMuViewText;
    at(&S::ViewMargin, &V::GetViewMargin, &V::SetViewMargin);
    at(&S::ViewMarginFull, &V::GetViewMarginFull, &V::SetViewMarginFull);
    at(&S::DrawType, &V::GetDrawType, &V::SetDrawType);
    at(&S::FontSmoothType, &V::GetFontSmoothType, &V::SetFontSmoothType);
    at(&S::FontType, &V::GetFontType, &V::SetFontType);
    at(&S::TrimLine, &V::GetTrimLine, &V::SetTrimLine);
    at(&S::IndentSize, &V::GetIndentSize, &V::SetIndentSize);
    at(&S::Indent, &V::GetIndent, &V::SetIndent);
    at(&S::WordWrapMode, &V::GetWordWrapMode, &V::SetWordWrapMode);
    at(&S::WordWrapSize, &V::GetWordWrapSize, &V::SetWordWrapSize);
    at(&S::WordWrapType, &V::GetWordWrapType, &V::SetWordWrapType);
    at(&S::WordWrap, &V::GetWordWrap, &V::SetWordWrap);
    at(&S::WordWrapAlign, &V::GetWordWrapAlign, &V::SetWordWrapAlign);
    at(&S::LineSpace, &V::GetLineSpace, &V::SetLineSpace);
    at(&S::CharSpace, &V::GetCharSpace, &V::SetCharSpace);
    at(&S::HanjaMode, &V::GetHanjaMode, &V::SetHanjaMode);
    at(&S::JapanMode, &V::GetJapanMode, &V::SetJapanMode);
    // `HanjaColor` is a plain field of the view, so it is read and written directly in both
    // directions.
    at(&S::HanjaColor, &V::HanjaColor);
    at(&S::HanjaHelp, &V::GetHanjaHelp, &V::SetHanjaHelp);
    at(&S::JapanHelp, &V::GetJapanHelp, &V::SetJapanHelp);
    at(&S::TabSize, &V::GetTabSize, &V::SetTabSize);
    at(&S::AutoScrollStop, &V::GetAutoScrollStop, &V::SetAutoScrollStop);
    at(&S::AutoScrollType, &V::GetAutoScrollType, &V::SetAutoScrollType);
    at(&S::AutoScrollTime, &V::GetAutoScrollTime, &V::SetAutoScrollTime);
    at(&S::AutoScrollThreadPriority, &V::GetAutoScrollThreadPriority, &V::SetAutoScrollThreadPriority);
    at(&S::MouseLeft, &V::MouseLeft);
    at(&S::MouseMiddle, &V::MouseMiddle);
    at(&S::MouseRight, &V::MouseRight);
    at(&S::MouseWheel, &V::MouseWheel);
    at(&S::AccelRatio, &V::GetAccelRatio, &V::SetAccelRatio);
    at(&S::TurboScroll, &V::TurboScroll);
    at(&S::ScrollHorz, &V::GetScrollHorz, &V::SetScrollHorz);
    at(&S::UrlEnable, &V::UrlEnable);
    at(&S::PageClipping, &V::GetPageClipping, &V::SetPageClipping);
    at(&S::PageLastLine, &V::GetPageLastLine, &V::SetPageLastLine);
    at(&S::ReplaceQuot, &V::GetReplaceQuot, &V::SetReplaceQuot);
    at(&S::ReplaceWideChar, &V::GetReplaceWideChar, &V::SetReplaceWideChar);
    at(&S::SplitMargin, &V::GetSplitMargin, &V::SetSplitMargin);
    // Setting the style also switches the split line (off only for `Qt::NoPen`). So a stored
    // `NoPen` style with the switch on first turns it off, and the next entry turns it back on.
    at(&S::SplitScreen, &V::GetSplitScreen, &V::SetSplitScreen);
    at(&S::SplitLineStyle, &V::GetSplitLineStyle, &V::SetSplitLineStyle);
    at(&S::SplitLine, &V::GetSplitLine, &V::SetSplitLine);
    at(&S::SplitLineThick, &V::GetSplitLineThick, &V::SetSplitLineThick);
    at(&S::SplitLineColorUser, &V::GetSplitLineColorUser, &V::SetSplitLineColorUser);
    at(&S::SplitLineColor, &V::GetSplitLineColor, &V::SetSplitLineColor);
    at(&S::IgnoreNULL, &V::GetIgnoreNULL, &V::SetIgnoreNULL);
    at(&S::EpubFontUse, &V::GetEpubFontUse, &V::SetEpubFontUse);
    at(&S::BlockCopyAuto, &V::BlockCopyAuto);
    at(&S::BlockCopyFree, &V::BlockCopyFree);
    at(&S::BlockPopup, &V::BlockPopup);
    at(&S::ShowScrollBar, &V::GetShowScrollBar, &V::SetShowScrollBar);
    at(&S::ShowScrollBar_Full, &V::GetShowScrollBar_Full, &V::SetShowScrollBar_Full);
    at(&S::Transparent, &V::GetTransparent, &V::SetTransparent);
}

} // namespace

TMuViewSettings TMuViewText::Settings() const
{
    TMuViewSettings settings;
    // A member-function getter is called; a plain field is read through its data-member pointer.
    // The setter pack is ignored here.
    eachSetting([&](auto field, auto get, auto...) {
        if constexpr (std::is_member_function_pointer_v<decltype(get)>)
            settings.*field = (this->*get)();
        else
            settings.*field = this->*get;
    });
    return settings;
}

void TMuViewText::SetSettings(const TMuViewSettings &settings)
{
    // Comparing with the full current settings first means reapplying the same settings does
    // nothing at all, with no batch and no signals.
    if (m_destroying || settings == Settings())
        return;
    // The setters' own batches nest in this one, which does the work they asked for once.
    layoutBatch([&] {
        // `HoldChanged` returns the previous hold, and the scope guard puts it back even if a
        // setter throws. The guard ends with the lambda, before the batch guard, so `finishBatch`
        // emits `Changed` once, unmuted.
        const bool held = HoldChanged(true);
        const auto release = qScopeGuard([&] { HoldChanged(held); });
        eachSetting([&](auto field, auto get, auto... set) {
            // A setting with a setter calls it once through the fold expression; a plain field is
            // assigned.
            if constexpr (sizeof...(set) == 0)
                this->*get = settings.*field;
            else
                ((this->*set)(settings.*field), ...);
        });
    });
}

void TMuViewText::Free(bool keepFont)
{
    // A load still running would put its document back over whatever comes now; work
    // a re-flow left for its end is the old document's.
    m_textJobs.forgetDocument();
    m_load.supersede();
    haltAutoScroll();
    FontCache_Clear();
    // An outer batch stays open (its owner ends it); only the work it asked for of the
    // old document is dropped.
    clearBatchWork();
    resetSelection();
    Line_Clear();
    // The model's text goes after the rows, selection and batch work that point into it.
    m_model.Free();
    clearImage();
    // The new document starts at the top row, and split screen counts as off until its rows are
    // laid out.
    m_row = 0;
    m_layout.setSplitInEffect(false);
    // Keeping the font draws the emptied page now; otherwise the EPUB font file is forgotten and
    // no draw is asked for.
    if (keepFont)
        Draw(false);
    else
        m_epubFontFile.clear();
}

TMuTextModel::GetPosEvent TMuViewText::beginLoad()
{
    // Every load starts from an empty view, with the modified flag and the previous load's outcome
    // cleared.
    Free(false);
    m_model.Modified = false;
    m_load.clearOutcome();
    if (!m_client)
        return {};
    // The host is asked for a start position only when a client is set; without one the model gets
    // an empty callback. The lambda checks `m_client` again when the model calls it.
    return [this](const QString &name, int &p) {
        if (m_client)
            m_client->viewGetPos(this, name, p);
    };
}

bool TMuViewText::LoadFromFile(const TDocAddress &address, TMuEncodeType encodeType, int pos, int maxSize)
{
    const TMuTextModel::GetPosEvent askHost = beginLoad();
    // `start` is in and out: the model may move it (for example from the host's callback), and
    // `finishLoad` goes to the position the model settled on.
    int start = pos;
    const bool ok = m_model.LoadFromFile(address, encodeType, start, maxSize, askHost);
    finishLoad(ok, start);
    return ok;
}

bool TMuViewText::LoadFromFileAsync(const TDocAddress &address, TMuEncodeType encodeType, int pos,
                                    int maxSize, LoadDoneEvent done)
{
    const TMuTextModel::GetPosEvent askHost = beginLoad();
    std::function<void(bool)> tell;
    if (done)
        tell = [this, done = std::move(done)](bool ok) { done(this, ok); };
    return m_load.start(address, encodeType, pos, maxSize, askHost, std::move(tell));
}

// --- Text jobs -------------------------------------------------------------------------------

void TMuViewText::textFinish(TMuTextModel &result, TMuTextLayout *rows)
{
    // Where the reader is now, moved meanwhile or not.
    const int row = m_row;
    // The reader's place is kept as a text position as well as a row number, because the new rows
    // may number the same text differently.
    const int place = GetPos(m_row);
    const bool modified = m_model.Modified;
    const bool arranged = m_textJobs.arranging();
    // A re-flowed text replaces the document: auto scroll stops, the view is freed but keeps its
    // font, and the result counts as modified. Otherwise only rows, selection and image are
    // dropped.
    if (arranged) {
        stopAutoScroll();
        Free(true);
    } else {
        resetSelection();
        Line_Clear();
        clearImage();
    }
    m_model.TakeReading(result);
    m_model.Modified = modified || arranged;
    SetPageInfo();
    // Rows the job already made are taken when they fit the current inputs and text; otherwise
    // they are laid out here.
    if (!adoptRows(rows))
        Line_Calc(-1);
    // A re-flow keeps the row number because the old text positions do not map into the new text;
    // otherwise the saved position is mapped to its new row, and a negative position means the
    // top.
    if (arranged)
        SetRow(row);
    else
        SetRow(place >= 0 ? GetRowLine(place) : 0);
    UpdateScrollBar();
    Draw(true);
    raiseChange();
    raiseDraw();
}

void TMuViewText::jobRunBatch()
{
    // Nothing is stored: the batch's end decodes or starts a job with the settings as they stand.
    textBatch([] {});
}

// --- The load's calls -----------------------------------------------------------------------

const TMuTextLayout &TMuViewText::loadLayout()
{
    // Synced first so that the loader copies the current size and modes.
    syncLayoutInputs();
    return m_layout;
}

QSize TMuViewText::expectedPageSize() const
{
    // A document loaded on a thread is long: it shows the vertical scroll bar if the
    // settings let it.
    QSize size = clientSize();
    // The full-screen flag picks which of the two show-scroll-bar settings applies.
    const bool wanted = GetFullScreen() ? m_showScrollBarFull : m_showScrollBar;
    // The bar's width is taken off only when it would appear and is not already `AlwaysOn`, since
    // an `AlwaysOn` bar already narrows the viewport.
    if (wanted && (m_scrollBars == ssBoth || m_scrollBars == ssVertical) &&
        verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOn)
        size.rwidth() -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    return size;
}

bool TMuViewText::loadBufferSizes(QSize &text, QSize &page)
{
    // A hidden view prepares no buffers and tells the loader so with `false`.
    if (!isVisible())
        return false;
    // Ruby rows are taller: a text that may hold ruby gets the taller page's buffer.
    SetPageInfo();
    text = m_render.preparedBufferSize();
    // The page is measured once more with ruby shown, the larger of both buffer sizes is kept, and
    // `SetPageInfo` then resets the layout to the ruby state the view really has.
    if (m_model.Options.RubyUse && !isRuby()) {
        m_layout.setRubyShown(true);
        m_layout.SetPageInfo(false);
        text = text.expandedTo(m_render.preparedBufferSize());
        SetPageInfo();
    }
    page = expectedPageSize();
    return true;
}

void TMuViewText::loadAdoptBuffers(QImage &text, QImage &page)
{
    // A hidden view takes neither buffer.
    if (!isVisible())
        return;
    m_render.adoptBuffer(std::move(text));
    // The page buffer replaces the composite only when it matches the client size and the current
    // composite does not, so a fitting composite is kept.
    if (page.size() == clientSize() && m_composite.size() != clientSize())
        m_composite = std::move(page);
}

int TMuViewText::loadShowFirstPage(TMuTextModel &first, TMuTextLayout *rows, int start)
{
    // The counters count passes over the document; this one went over its start only.
    const TMuViewCounts counts = m_counts;
    m_decodeBase += first.DecodeCount();
    m_model.TakeDocument(first);
    SetPageInfo();
    if (!adoptRows(rows))
        Line_Calc(-1);
    m_counts = counts;
    // A start of 0 or below means the top row; otherwise the start position is mapped to its row.
    m_row = start > 0 ? GetRow(start) : 0;
    SetRow(m_row);
    return m_row;
}

void TMuViewText::loadFirstPageShown()
{
    // The first page is drawn and announced before the rest of the document has arrived.
    Draw(true);
    raiseDraw();
    emit FirstPageShown(this);
}

void TMuViewText::loadRedecode(TMuEncodeType type)
{
    // Unlike `SetEncodeType`, the encoding is stored without the refusal check or the loader's
    // note, and the empty text batch decodes with it.
    m_model.EncodeType = type;
    textBatch([] {});
}

void TMuViewText::finishLoad(bool ok, int start, TMuTextLayout *rows)
{
    // The document was decoded with every setting stored so far: an outer batch has
    // nothing left to decode or wrap, and it brings the top row back to the start.
    if (ok) {
        // Rows are made only for a successful load, taken from `rows` when they fit.
        SetPageInfo();
        if (!adoptRows(rows))
            Line_Calc(-1);
    }
    clearBatchWork();
    // The batch slot is written directly, so an outer batch ending later returns to the load's
    // start and not to the position saved before the load; a failed load or a negative start
    // stores 0.
    m_viewPos.set(QString::number(BatchViewPosSlot), ok && start >= 0 ? start : 0);
    if (ok && start >= 0) {
        const int row = GetRow(start);
        m_row = row;
        SetRow(row);
    }
    Draw(true);
}

bool TMuViewText::SaveToFile(const QString &fileName, TMuEncodeType encodeType, const char16_t *text, int len,
                             bool append)
{
    // The first page alone is not the document.
    if (!text && IsLoading())
        return false;
    return m_model.SaveToFile(fileName, encodeType, text, len, append);
}

void TMuViewText::Text_Clear()
{
    // The document is dropped but the font kept; the view ends up unmodified and empty.
    stopAutoScroll();
    Free(true);
    m_model.Modified = false;
    Draw(false);
}

template <typename Store> void TMuViewText::replaceText(Store store)
{
    stopAutoScroll();
    // The row number is kept, not a text position, because the new text's positions need not match
    // the old one; `SetRow` then clamps it to the new row count.
    const int row = m_row;
    // A text put in place of the document's (a re-flow) still stands for its file.
    const TFileFingerprint print = m_model.DiskFingerprint();
    Free(true);
    m_model.Modified = false;
    store();
    m_model.SetDiskFingerprint(print);
    // The empty text batch decodes the stored text and lays it out with the current settings.
    textBatch([] {});
    SetRow(row);
}

void TMuViewText::SetText(QString text)
{
    replaceText([&] { m_model.SetText(std::move(text)); });
}

void TMuViewText::SetArrangedText(QString text)
{
    replaceText([&] { m_model.SetArrangedText(std::move(text)); });
}

void TMuViewText::SetTextLines(const QStringList &lines)
{
    // The lines are kept as given; the text gets CRLF after each line, the last included, so {"a",
    // "b"} becomes "a\r\nb\r\n".
    m_textLines = lines;
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    SetText(text);
}

// --- Settings -----------------------------------------------------------------------------

void TMuViewText::SetCtl3D(bool on)
{
    if (m_ctl3D == on)
        return;
    // Auto scroll is stopped before the frame changes the viewport's size.
    stopAutoScroll();
    m_ctl3D = on;
    applyFrame();
}

void TMuViewText::SetBorderStyle(TMuBorderStyle style)
{
    if (m_borderStyle == style)
        return;
    stopAutoScroll();
    m_borderStyle = style;
    applyFrame();
}

void TMuViewText::SetEncodeType(TMuEncodeType type)
{
    // Auto scroll stops even when the encoding is then refused.
    stopAutoScroll();
    // A re-flowed or cut text has no bytes to read in another encoding: refused, noted.
    if (m_model.RefusesEncoding(type, TextJobArranges()))
        return;
    // The loader records the encoding chosen before the text batch decodes with it.
    m_load.noteEncodeChosen(type);
    textBatch([&] { m_model.EncodeType = type; });
}

int32_t TMuViewText::GetColor() const
{
    return MuColor_ToRef(palette().color(QPalette::Base));
}

void TMuViewText::SetColor(int32_t color)
{
    // Both `Base` and `Window` take the color; `setPalette` raises a palette change, which
    // `changeEvent` turns into a redraw through `CMColorChanged`.
    QPalette pal = palette();
    pal.setColor(QPalette::Base, MuColor_FromRef(color));
    pal.setColor(QPalette::Window, MuColor_FromRef(color));
    setPalette(pal);
}

int32_t TMuViewText::GetFontColor() const
{
    return MuColor_ToRef(palette().color(QPalette::Text));
}

void TMuViewText::SetFontColor(int32_t color)
{
    // An equal color returns early, so no palette change event and no redraw follow.
    if (GetFontColor() == color)
        return;
    QPalette pal = palette();
    pal.setColor(QPalette::Text, MuColor_FromRef(color));
    pal.setColor(QPalette::WindowText, MuColor_FromRef(color));
    setPalette(pal);
}

void TMuViewText::SetLineSpace(int percent)
{
    // The row gap only spaces the rows on the page, so a layout batch is enough; character spacing
    // below changes row breaks and needs a text batch.
    setLayoutField(m_layout.options().LineSpace, percent);
}

void TMuViewText::SetCharSpace(int pixels)
{
    setTextField(m_layout.options().CharSpace, pixels);
}

void TMuViewText::SetTabSize(int columns)
{
    // Columns below 1 become 1, so a tab of size 0 is stored as 1.
    columns = std::max(1, columns);
    setTextField(m_layout.options().TabSize, columns);
}

void TMuViewText::SetFontType(TMuFontType type)
{
    // Bitmap font types draw through the Hangul library, so without a library every type falls
    // back to `ftTTF`.
    if (type != ftTTF && !m_hanLib)
        type = ftTTF;
    if (m_fontType == type)
        return;
    // Type and metrics change inside one text batch, so the text is laid out once, with the new
    // glyph sizes.
    textBatch([&] {
        m_fontType = type;
        applyMetrics();
    });
}

void TMuViewText::marginsChanged(QMargins &target, const QMargins &margins)
{
    // Negative sides become 0: (-5, 10, 0, 3) is stored as (0, 10, 0, 3), and the comparison below
    // uses the clamped value.
    const QMargins clean(std::max(0, margins.left()), std::max(0, margins.top()),
                         std::max(0, margins.right()), std::max(0, margins.bottom()));
    if (clean == target)
        return;
    layoutBatch([&] {
        target = clean;
        // A running job lays out rows that may wrap at the new width.
        if (m_layout.wrapInEffect() || TextJobRunning())
            rewrapRows();
    });
    // Emitted after the batch, in addition to the `Changed` the batch itself may send.
    raiseChange();
}

void TMuViewText::SetViewMargin(const QMargins &margins)
{
    marginsChanged(m_layout.options().ViewMargin, margins);
}

void TMuViewText::SetViewMarginFull(const QMargins &margins)
{
    marginsChanged(m_layout.options().ViewMarginFull, margins);
}

void TMuViewText::SetScrollBars(TScrollStyle style)
{
    if (m_scrollBars == style)
        return;
    m_scrollBars = style;
    // Only the bars change; rows and page stay as they are.
    UpdateScrollBar();
}

void TMuViewText::SetScrollHorz(bool on)
{
    if (m_scrollHorz == on)
        return;
    m_scrollHorz = on;
    // Turning sideways scrolling off returns the page to column 0.
    if (!on)
        SetCol(0);
    raiseChange();
}

void TMuViewText::SetFontSmoothType(TMuFontSmoothType type)
{
    if (m_destroying || m_fontSmoothType == type)
        return;
    // `Font_ClearType` stores the type and applies it to the widget's font; a redraw is asked for
    // only when there is text.
    Font_ClearType(type);
    if (GetTextData())
        Draw(false);
    raiseChange();
}

void TMuViewText::SetTransparent(bool on)
{
    if (m_destroying || m_transparent == on)
        return;
    m_transparent = on;
    // The viewport stops filling its background, so the composite's transparent pixels show what
    // lies behind the view.
    viewport()->setAutoFillBackground(!on);
    Draw(false);
    raiseChange();
}

void TMuViewText::SetWordWrap(bool on)
{
    if (GetWordWrap() == on)
        return;
    m_layout.options().WordWrap = on;
    // While split screen is in effect only the flag is stored: no re-wrap and no `Drawn` signal
    // follow.
    if (!m_layout.splitInEffect()) {
        rewrapRows();
        raiseDraw();
    }
}

void TMuViewText::SetWordWrapType(TWordWrapType type)
{
    setWrapField(m_layout.options().WordWrapType, type);
}

void TMuViewText::SetWordWrapMode(TWordWrapMode mode)
{
    setWrapField(m_layout.options().WordWrapMode, mode);
}

void TMuViewText::SetWordWrapSize(int columns)
{
    setWrapField(m_layout.options().WordWrapSize, columns);
}

void TMuViewText::SetWordWrapAlign(bool on)
{
    if (GetWordWrapAlign() == on)
        return;
    // The selection is dropped before alignment moves characters within their rows.
    resetSelection();
    layoutBatch([&] { m_layout.options().WordWrapAlign = on; });
}

void TMuViewText::SetPageClipping(bool on)
{
    if (m_pageClipping == on)
        return;
    // Clipping only affects how the page is composed, so a redraw is enough.
    m_pageClipping = on;
    Draw(false);
}

void TMuViewText::SetPageLastLine(bool on)
{
    setLayoutField(m_pageLastLine, on);
}

void TMuViewText::SetSplitScreen(bool on)
{
    setTextField(m_layout.options().SplitScreen, on);
}

void TMuViewText::SetSplitMargin(int percent)
{
    // Values outside 0..100 are clamped first: 150 is stored as 100, and setting 150 after 100
    // does nothing.
    percent = std::clamp(percent, 0, 100);
    setTextField(m_layout.options().SplitMargin, percent);
}

void TMuViewText::SetSplitLine(bool on)
{
    setLayoutField(m_layout.options().SplitLine, on);
}

void TMuViewText::SetSplitLineStyle(Qt::PenStyle style)
{
    // There is no equality check, so every call opens and finishes a layout batch.
    layoutBatch([&] {
        m_splitLineStyle = style;
        m_layout.options().SplitLine = style != Qt::NoPen;
    });
}

void TMuViewText::SetSplitLineThick(int pixels)
{
    // Compared before clamping: 50 twice runs twice, 20 after 50 does nothing.
    if (m_splitLineThick == pixels)
        return;
    layoutBatch([&] { m_splitLineThick = std::clamp(pixels, 1, 20); });
}

void TMuViewText::SetSplitLineColor(int32_t color)
{
    setLayoutField(m_splitLineColor, color);
}

void TMuViewText::SetSplitLineColorUser(bool on)
{
    setLayoutField(m_splitLineColorUser, on);
}

void TMuViewText::SetEpubFontUse(bool on)
{
    setTextField(m_epubFontUse, on);
}

// Turning HTML view off also clears the marks the HTML decode left, in the same text batch.
void TMuViewText::SetViewHtml(bool on)
{
    if (GetViewHtml() == on)
        return;
    textBatch([&] {
        m_model.Options.ViewHtml = on;
        if (!on)
            m_model.ClearMarks(true);
    });
}

void TMuViewText::SetAccelRatio(int ratio)
{
    // Stored clamped to 1..10 with no redraw or signal; 0 becomes 1.
    m_accelRatio = std::clamp(ratio, 1, 10);
}

void TMuViewText::SetHanjaMode(bool on)
{
    setLayoutField(m_hanjaMode, on);
}

void TMuViewText::SetHanjaHelp(bool on)
{
    setLayoutField(m_hanjaHelp, on);
}

void TMuViewText::SetJapanMode(bool on)
{
    setLayoutField(m_japanMode, on);
}

void TMuViewText::SetJapanHelp(bool on)
{
    setLayoutField(m_japanHelp, on);
}

void TMuViewText::SetFullScreen(bool on)
{
    if (GetFullScreen() == on)
        return;
    stopAutoScroll();
    // Entering full screen saves the border and removes it and returns to column 0; leaving
    // restores the saved border. The nested `SetBorderStyle` calls open no batch of their own.
    textBatch([&] {
        if (on) {
            m_borderBeforeFullScreen = m_borderStyle;
            SetBorderStyle(bsNone);
            m_col = 0;
        } else {
            SetBorderStyle(m_borderBeforeFullScreen);
        }
        m_layout.options().FullScreen = on;
    });
}

void TMuViewText::SetShowScrollBar(bool on)
{
    if (m_showScrollBar == on)
        return;
    stopAutoScroll();
    // The batch's end recomputes the page and the bars with the new bar setting.
    layoutBatch([&] { m_showScrollBar = on; });
}

void TMuViewText::SetShowScrollBar_Full(bool on)
{
    if (m_showScrollBarFull == on)
        return;
    stopAutoScroll();
    layoutBatch([&] { m_showScrollBarFull = on; });
}

void TMuViewText::SetDblClickTime(int ms)
{
    // Values outside 1..999 are ignored: 1000 keeps the previous time.
    if (ms >= 1 && ms <= 999)
        m_dblClickTime = ms;
}

void TMuViewText::SetHanLib(TMuHanLib *lib)
{
    m_hanLib = lib;
    // Removing the library forces `ftTTF` through `SetFontType`, which lays the text out again.
    if (!lib) {
        SetFontType(ftTTF);
        return;
    }
    // With a library and a TTF font the rows are re-wrapped; either way the page is redrawn.
    if (m_fontType == ftTTF)
        rewrapRows();
    Draw(false);
}

bool TMuViewText::FontLoad_Han(const QString &path)
{
    // Each font load reports `false` when no library is set.
    return m_hanLib && m_hanLib->FontLoad_Han(path);
}

bool TMuViewText::FontLoad_Eng(const QString &path)
{
    return m_hanLib && m_hanLib->FontLoad_Eng(path);
}

bool TMuViewText::FontLoad_Ksg(const QString &path)
{
    return m_hanLib && m_hanLib->FontLoad_Ksg(path);
}

bool TMuViewText::FontLoad_Spc(const QString &path)
{
    return m_hanLib && m_hanLib->FontLoad_Spc(path);
}

bool TMuViewText::FontLoad_Hanja(const QString &path)
{
    return m_hanLib && m_hanLib->FontLoad_Hanja(path);
}

void TMuViewText::SetIndent(bool on)
{
    if (GetIndent() == on)
        return;
    // The model's and the layout's indent flags are set together, so both keep the same value.
    textBatch([&] { m_model.Options.Indent = m_layout.options().Indent = on; });
}

void TMuViewText::SetIndentSize(int size)
{
    // Negative sizes become 0; only the model holds the size.
    size = std::max(0, size);
    setTextField(m_model.Options.IndentSize, size);
}

void TMuViewText::SetIndentInfo(bool indent, int size)
{
    // There is no equality check: both values go in one text batch, so the text is decoded once
    // even when both change.
    textBatch([&] {
        m_model.Options.Indent = m_layout.options().Indent = indent;
        m_model.Options.IndentSize = std::max(0, size);
    });
}

void TMuViewText::SetReplaceQuot(bool on)
{
    if (GetReplaceQuot() == on)
        return;
    stopAutoScroll();
    textBatch([&] { m_model.Options.ReplaceQuot = on; });
}

void TMuViewText::SetReplaceWideChar(bool on)
{
    if (GetReplaceWideChar() == on)
        return;
    stopAutoScroll();
    textBatch([&] { m_model.Options.ReplaceWideChar = on; });
}

void TMuViewText::SetTrimLine(bool on)
{
    if (GetTrimLine() == on)
        return;
    textBatch([&] { m_model.Options.TrimLine = m_layout.options().TrimLine = on; });
}

void TMuViewText::setRubyUse(bool on)
{
    // Ruby and image use change in a layout batch, so their end recomputes the page with the rows
    // already made.
    layoutBatch([&] { m_model.Options.RubyUse = on; });
}

void TMuViewText::setImgUse(bool on)
{
    layoutBatch([&] { m_model.Options.ImageUse = on; });
}

void TMuViewText::clearImage()
{
    m_render.clearImage();
}

void TMuViewText::Font_ClearType(TMuFontSmoothType type, bool)
{
    m_fontSmoothType = type;
    QFont f = font();
    // The widget font is copied, changed and set back, because `font()` returns a copy.
    Font_ClearType(&f, nullptr, type);
    setFont(f);
}

void TMuViewText::Font_ClearType(QFont *a, QFont *b, TMuFontSmoothType type, bool)
{
    // Each font given gets the strategy for `type`; a null pointer is skipped.
    for (QFont *f : {a, b}) {
        if (f)
            f->setStyleStrategy(MuView_FontStrategy(type));
    }
}

// --- Rows, pages and positions ------------------------------------------------------------

void TMuViewText::SetPageInfo(bool keepImageRows)
{
    // Synced first so the page is measured at the current size; `keepImageRows` goes to the layout
    // unchanged.
    syncLayoutInputs();
    m_layout.SetPageInfo(keepImageRows);
}

void TMuViewText::Line_Clear()
{
    m_layout.Line_Clear();
    // The rendered page showed the old rows, so it is invalidated and a render is left pending for
    // the next paint.
    m_render.invalidate();
    m_renderPending = true;
    m_select.clearRanges();
}

void TMuViewText::Line_Calc(int split)
{
    // A disabled view makes no rows; enabling it lays the text out again through `changeEvent`.
    if (m_destroying || !isEnabled())
        return;
    beforeNewRows();
    m_layout.Line_Calc(m_model.GetTextData(), m_model.GetTextSize(), split);
    afterNewRows();
}

bool TMuViewText::adoptRows(TMuTextLayout *rows)
{
    // Only rows made elsewhere are adopted here; `false` tells the caller to call `Line_Calc`
    // itself.
    if (!rows || m_destroying || !isEnabled())
        return false;
    syncLayoutInputs();
    // The row gap changed meanwhile only spaces the rows on the page, as it does for rows
    // made here.
    rows->options().LineSpace = m_layout.options().LineSpace;
    // The rows must come from the same layout inputs and from the very text buffer the model holds
    // now; anything else is rejected.
    if (!m_layout.sameInputs(*rows) || rows->text() != m_model.GetTextData())
        return false;
    beforeNewRows();
    m_layout.takeRows(*rows);
    // An adopted layout counts in `layoutsTaken` and, through `afterNewRows`, in `layouts` as
    // well.
    ++m_counts.layoutsTaken;
    afterNewRows();
    return true;
}

void TMuViewText::beforeNewRows()
{
    // Auto scroll stops here only when its mode stops on draws.
    if (m_autoScroller.stopsOnDraw())
        stopAutoScroll();
    clearImage();
    m_render.invalidate();
    m_renderPending = true;
    m_select.clearRanges();
    syncLayoutInputs();
}

void TMuViewText::afterNewRows()
{
    // What the rows shown (and the text under them) were made with; a text job running
    // leaves the rows it replaces in place.
    m_textJobs.rowsMade();
    ++m_counts.layouts;
    // Wrapped rows fit the width, so any sideways scroll returns to column 0.
    if (m_layout.wrapInEffect())
        m_col = 0;
    // `WMSize` compares new widths with this one to decide whether a resize needs a re-wrap.
    m_lastLayoutWidth = clientSize().width();
    UpdateScrollBar(false);
}

int TMuViewText::GetPage()
{
    return m_layout.GetPage(m_row);
}

int TMuViewText::GetPageMax()
{
    return m_layout.GetPageMax();
}

void TMuViewText::SetPage(int page)
{
    // Page numbers start at 1; with 40 rows per page, page 3 asks for row 80, which `SetRow` then
    // clamps. Without a page height yet, the page is measured first.
    if (GetPageRows() <= 0)
        SetPageInfo(true);
    SetRow(GetPageRows() * (page - 1));
}

void TMuViewText::SetRow(int row)
{
    // The row is clamped to [0, rows - pageRows]: with 100 rows and 40 per page, row 90 becomes
    // 60, and a document shorter than a page stays at 0.
    const int rows = GetLineCount();
    if (rows <= 0 || row < 0)
        row = 0;
    else
        row = std::max(0, std::min(row, rows - GetPageRows()));
    // Exactly the row asked for: the page-jump rules belong to the page operations.
    const int code = row == m_row - 1 ? scLineUp : row == m_row + 1 ? scLineDown : scThumbTrack;
    VScrollBarScroll(code, row, true);
}

void TMuViewText::SetCol(int col)
{
    // Rows wrapped at the window width never scroll sideways.
    if (m_layout.wrapInEffect() && m_layout.wrapTypeInEffect() == wrWindow)
        col = 0;
    if (!GetTextData() || GetLineCount() == 0) {
        m_col = 0; // nothing to scroll
        return;
    }
    if (col != m_col)
        HScrollBarScroll(scThumbTrack, col);
}

void TMuViewText::ViewPos_Save(int slot)
{
    // Stored as a text position, not a row, so that restoring maps it to whatever row holds that
    // text after a re-wrap; slots are keyed by their number as a string.
    m_viewPos.set(QString::number(slot), GetPosLine(m_row));
}

void TMuViewText::ViewPos_Restore(int slot)
{
    SetRow(GetRowLine(m_viewPos.getInt(QString::number(slot))));
}

void TMuViewText::ReDraw()
{
    if (m_destroying)
        return;
    stopAutoScroll();
    // The text is decoded again only when HTML view, indent or line trimming is on; the rows are
    // always rebuilt.
    if (GetViewHtml() || GetIndent() || GetTrimLine())
        Text_Indent();
    Line_Calc(-1);
    SetRow(m_row);
    Draw(true);
    raiseDraw();
}

// --- Painting -----------------------------------------------------------------------------

void TMuViewText::syncRenderStyle()
{
    // Copied before each render, because colors, font or modes may have changed since the last
    // one.
    TMuRenderStyle &style = m_render.Style;
    style.Color = MuColor_FromRef(GetColor());
    style.FontColor = MuColor_FromRef(GetFontColor());
    style.Font = font();
    style.FontType = m_fontType;
    style.HanLib = m_hanLib;
    style.EncodeType = m_model.EncodeType;
    style.Transparent = m_transparent;
    style.HanjaMode = m_hanjaMode;
    style.HanjaHelp = m_hanjaHelp;
    style.JapanMode = m_japanMode;
    style.JapanHelp = m_japanHelp;
    style.HanjaColor = MuColor_FromRef(HanjaColor);
    style.Ruby = isRuby();
    style.ImgText = isImgText();
    style.ImgUse = isImgUse();
    syncRenderMarks();
}

void TMuViewText::syncRenderMarks()
{
    TMuRenderMarks &marks = m_render.Marks;
    // The selection is marked only when both anchors are set; the ordered ends make a selection
    // dragged backwards mark the same range.
    const bool selected = m_select.anchorStart() >= 0 && m_select.anchorEnd() >= 0;
    marks.BlockMode = m_select.BlockMode;
    marks.SelStart = selected ? m_select.orderedStart() : -1;
    marks.SelEnd = selected ? m_select.orderedEnd() : -1;
    marks.BlockFirstRow = m_select.BlockFirstRow;
    marks.BlockLastRow = m_select.BlockLastRow;
    marks.BlockLeft = m_select.BlockLeft;
    marks.BlockRight = m_select.BlockRight;
    marks.Url = {m_select.Url.Start, m_select.Url.End};
    marks.Hanja = {m_select.Hanja.Start, m_select.Hanja.End};
    marks.Kana = {m_select.Kana.Start, m_select.Kana.End};
}

void TMuViewText::fitComposite()
{
    const QSize size = clientSize();
    // The old image is released before the new one is made, so two client-sized buffers are not
    // held at once.
    if (m_composite.size() != size) {
        m_composite = QImage();
        m_composite = MuPageBuffer::make(size);
    }
}

void TMuViewText::flushPainting()
{
    if (m_destroying)
        return;
    // Paints when a deferred render can run now, when composing is pending, or when the composite
    // no longer matches the client size.
    if ((m_renderPending && canRenderNow()) || m_composePending || m_composite.size() != clientSize())
        Paint();
}

const QImage &TMuViewText::textBuffer()
{
    // A caller reading the buffer gets the current page, rendered first if one is pending and
    // allowed.
    if (m_renderPending && canRenderNow() && !m_destroying)
        DrawTextA();
    return m_render.textBuffer();
}

const QImage &TMuViewText::compositeBuffer()
{
    flushPainting();
    return m_composite;
}

void TMuViewText::Paint()
{
    if (m_destroying)
        return;
    if (m_renderPending && canRenderNow())
        DrawTextA();
    // The composite is refreshed at once; the viewport only copies it on its next paint.
    m_composePending = false;
    fitComposite();
    if (!m_composite.isNull()) {
        QPainter canvas(&m_composite);
        composeOnto(canvas, m_composite.size());
    }
    viewport()->update();
}

void TMuViewText::composeOnto(QPainter &canvas, QSize size)
{
    syncRenderStyle();
    TMuComposeStyle compose;
    compose.Col = m_col;
    compose.PixelCounter = m_scroll.PixelCounter();
    // Split screen clips to the page as if page clipping were on.
    compose.ClipPage = m_pageClipping || m_layout.splitInEffect();
    compose.SplitLine = GetSplitLine();
    compose.LineStyle = m_splitLineStyle;
    compose.LineThick = m_splitLineThick;
    // Without the user color, the split line takes the font color.
    compose.LineColor = MuColor_FromRef(m_splitLineColorUser ? m_splitLineColor : GetFontColor());
    TMuViewRender::PaintEvent overlay;
    if (m_client)
        overlay = [this](QPainter *canvas) { m_client->viewPaintOver(this, canvas); };
    m_render.Paint(canvas, size, compose, overlay);
}

// Rendering waits for the paint: however many settings, loads and batches ask for it
// before the view is shown again, the page is rendered once.
void TMuViewText::Draw(bool stop)
{
    if (m_destroying)
        return;
    // When rendering is not allowed now, only composing is asked for, and any pending render stays
    // pending.
    if (canRenderNow()) {
        if (stop && m_autoScroller.stopsOnDraw())
            stopAutoScroll();
        m_renderPending = true;
    }
    m_composePending = true;
    viewport()->update();
}

void TMuViewText::DrawTextA()
{
    if (m_destroying || !isEnabled())
        return;
    syncRenderStyle();
    m_render.DrawTextA(m_row, m_col);
    ++m_counts.renders;
    // The page is current again, but it still has to be composed into the composite.
    m_renderPending = false;
    m_composePending = true;
}

void TMuViewText::DrawTextLine(int row, bool erase)
{
    if (m_destroying)
        return;
    syncRenderStyle();
    m_render.DrawTextLine(row, m_row, erase);
}

void TMuViewText::showImage(int row, int screenRow, bool rightPage, bool once)
{
    syncRenderStyle();
    m_render.showImage(row, screenRow, rightPage, once);
}

// --- Scrolling ----------------------------------------------------------------------------

TMuScrollFrame TMuViewText::scrollFrame() const
{
    // The frame bundles the top row, row count, page height and split state that the scroll rules
    // work from.
    return {m_row, GetLineCount(), GetPageRows(), m_layout.splitInEffect()};
}

bool TMuViewText::MovePassesLoaded(int code) const
{
    // Only a load in progress has a loaded part that a move can go beyond.
    if (!IsLoading())
        return false;
    const TMuScrollFrame frame = scrollFrame();
    const std::optional<int> wanted = m_scroll.VerticalWanted(code, 0, frame, TurboScroll, m_pageLastLine);
    // `true` when the move would put the top row past the last top row of the rows laid out so
    // far.
    return wanted && *wanted > frame.lastTop();
}

bool TMuViewText::VScrollBarScroll(int code, int pos, bool stop)
{
    if (m_destroying)
        return false;
    // Any move ends the pixel-level offset, and an empty document refuses every move.
    m_scroll.SetPixelCounter(0);
    if (!GetTextData() || GetLineCount() == 0)
        return false;
    const std::optional<int> target =
        m_scroll.VerticalTarget(code, pos, scrollFrame(), TurboScroll, m_pageLastLine);
    if (!target)
        return false;
    // Page moves raise the turbo step by the acceleration ratio.
    if (code == scPageUp || code == scPageDown)
        m_scroll.GrowTurbo(m_accelRatio);
    // Line moves still need a target from the rules; they then go to the scroll methods that shift
    // the rendered rows by one.
    if (code == scLineUp) {
        Text_ScrollUp(true);
        return true;
    }
    if (code == scLineDown) {
        Text_ScrollDown(true);
        return true;
    }
    m_row = *target;
    SetScrollBarPos(m_col, m_row);
    Draw(stop);
    raiseDraw();
    return true;
}

bool TMuViewText::Text_ScrollUp(bool updateBar)
{
    if (m_destroying || m_row < 1)
        return false;
    // Shifting is possible only when the current render holds this page and nothing is pending;
    // otherwise the whole page is rendered.
    const bool shift = !m_renderPending && m_render.holdsPage(m_row) && isEnabled();
    --m_row;
    if (shift) {
        syncRenderStyle();
        // The rendered rows move down one, the new top row is drawn over the freed space, and
        // pictures above it are placed again.
        m_render.scrollRows(1);
        m_render.clearImagePositions();
        m_render.DrawTextLine(m_row, m_row, true);
        m_render.showImagesAbove(m_row);
    } else {
        DrawTextA();
    }
    // Paint composes now rather than waiting, so a run of single-row scrolls shows each step.
    Paint();
    if (updateBar)
        SetScrollBarPos(m_col, m_row);
    raiseDraw();
    return true;
}

bool TMuViewText::Text_ScrollDown(bool updateBar)
{
    if (m_destroying || m_row >= scrollFrame().lastTop())
        return false;
    const bool shift = !m_renderPending && m_render.holdsPage(m_row) && isEnabled();
    ++m_row;
    if (shift) {
        // The rows already rendered move up; only the row that comes in below is new.
        syncRenderStyle();
        m_render.scrollRows(-1);
        m_render.clearImagePositions();
        m_render.DrawTextLine(m_row + GetPageRows() + 1, m_row, false);
    } else {
        DrawTextA();
    }
    Paint();
    if (updateBar)
        SetScrollBarPos(m_col, m_row);
    raiseDraw();
    return true;
}

bool TMuViewText::Text_PageUp()
{
    // At the top there is nothing to go up to; otherwise `true` is returned whatever
    // `VScrollBarScroll` does.
    if (m_row <= 0)
        return false;
    VScrollBarScroll(scPageUp, 0, true);
    return true;
}

bool TMuViewText::Text_PageDown()
{
    // Down moves stop at the last top row the frame allows.
    if (m_row >= scrollFrame().lastTop())
        return false;
    VScrollBarScroll(scPageDown, 0, true);
    return true;
}

bool TMuViewText::Text_HalfPageUp()
{
    if (m_row <= 0)
        return false;
    VScrollBarScroll(scHalfPageUp, 0, true);
    return true;
}

bool TMuViewText::Text_HalfPageDown()
{
    if (m_row >= scrollFrame().lastTop())
        return false;
    VScrollBarScroll(scHalfPageDown, 0, true);
    return true;
}

bool TMuViewText::HScrollBarScroll(int code, int pos)
{
    // An empty document has no columns to scroll.
    if (m_destroying || !GetTextData() || GetLineCount() == 0)
        return false;
    const std::optional<int> target =
        TMuViewScroll::HorizontalTarget(code, pos, m_col, GetPageCols(), m_layout.visibleCols(),
                                        m_layout.wrapInEffect(), m_layout.wrapTypeInEffect());
    if (!target)
        return false;
    // The rules clamp the column to the page width and to the wrap mode.
    m_col = *target;
    SetScrollBarPos(m_col, m_row);
    // The back buffer holds whole rows once the page is scrolled sideways.
    if (!m_render.coversColumn(m_col))
        m_renderPending = true;
    // Paint renders first only when the new column left the area the back buffer covers.
    Paint();
    return true;
}

bool TMuViewText::Text_ScrollLeft()
{
    if (!HScrollBarScroll(scLineUp, 1))
        return false;
    raiseDraw();
    return true;
}

bool TMuViewText::Text_ScrollRight()
{
    if (!HScrollBarScroll(scLineDown, 1))
        return false;
    raiseDraw();
    return true;
}

void TMuViewText::UpdateScrollBar(bool)
{
    // The flag keeps a resize caused by the bars from coming back in here.
    if (m_destroying || m_updatingBars)
        return;
    TMuScrollBarInputs in;
    in.vertAllowed = m_scrollBars == ssBoth || m_scrollBars == ssVertical;
    in.horzAllowed = m_scrollBars == ssBoth || m_scrollBars == ssHorizontal;
    in.fullScreen = GetFullScreen();
    in.showScrollBar = m_showScrollBar;
    in.showScrollBarFull = m_showScrollBarFull;
    in.col = m_col;
    in.pageCols = GetPageCols();
    in.visibleCols = m_layout.visibleCols();
    in.pageWidth = GetPageWidth();
    in.pitch = m_layout.pitch();
    // Wrapping at the window removes the need for a horizontal bar.
    in.wrapAtWindow = m_layout.wrapInEffect() && m_layout.wrapTypeInEffect() == wrWindow;
    const TMuScrollBarState bars = TMuViewScroll::ScrollBars(scrollFrame(), in);

    // Showing or hiding a bar resizes the viewport; that resize is handled once, afterwards.
    m_updatingBars = true;
    m_resizeWhileUpdatingBars = false;
    auto apply = [](QScrollBar *bar, bool shown, int range, int pos, int page) {
        // Signals stay blocked while range, step and value change, so the view does not scroll in
        // reaction to its own update.
        const QSignalBlocker block(bar);
        bar->setRange(0, range);
        // A page step below 1 is raised to 1.
        bar->setPageStep(std::max(1, page));
        bar->setValue(pos);
        bar->setEnabled(shown);
    };
    apply(verticalScrollBar(), bars.vertShown, bars.vertRange, bars.vertPos, GetPageRows());
    apply(horizontalScrollBar(), bars.horzShown, bars.horzRange, bars.horzPos, m_layout.visibleCols());
    setVerticalScrollBarPolicy(bars.vertShown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(bars.horzShown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_updatingBars = false;
    // A resize that happened while the bars changed is handled once, now that the bars have their
    // final state.
    if (std::exchange(m_resizeWhileUpdatingBars, false))
        WMSize();
}

void TMuViewText::SetScrollBarPos(int col, int row)
{
    // Only the bar positions move; blocked signals keep this from scrolling the view again.
    const QSignalBlocker blockV(verticalScrollBar());
    const QSignalBlocker blockH(horizontalScrollBar());
    verticalScrollBar()->setValue(row);
    horizontalScrollBar()->setValue(col);
}

void TMuViewText::WMVScroll(int code, int pos)
{
    // A dragged thumb cannot ask for a row beyond the line count.
    if (code == scThumbPosition || code == scThumbTrack)
        pos = std::min(pos, GetLineCount());
    VScrollBarScroll(code, pos, true);
}

void TMuViewText::WMHScroll(int code, int pos)
{
    HScrollBarScroll(code, pos);
}

void TMuViewText::onScrollBarAction(Qt::Orientation orientation, int action)
{
    const std::optional<int> code = TMuViewScroll::SliderActionCode(action);
    // Slider actions the scroll rules do not know are ignored.
    if (!code)
        return;
    // The bar shows where the page went, which the rules may have clamped.
    QScrollBar *bar = orientation == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
    if (orientation == Qt::Vertical) {
        WMVScroll(*code, bar->sliderPosition());
        // The slider is put back to the row actually shown, capped at the bar's maximum.
        bar->setSliderPosition(std::min(m_row, bar->maximum()));
    } else {
        WMHScroll(*code, bar->sliderPosition());
        bar->setSliderPosition(std::min(m_col, bar->maximum()));
    }
}

// --- Auto scroll --------------------------------------------------------------------------

void TMuViewText::autoScrollSwitched(bool on)
{
    emit AutoScrollSwitched(this);
    if (on)
        emit AutoScrollStarted(this);
    else
        emit AutoScrollStopped(this);
}

// --- Window events ------------------------------------------------------------------------

void TMuViewText::paintEvent(QPaintEvent *)
{
    // With no text and no composite, the page is composed straight onto the viewport.
    if (!GetTextData() && m_composite.isNull() && !m_destroying) {
        // An empty page (a tab whose document is still loading) is drawn straight: a
        // composite made for it would be made again at the page's size once the text comes.
        if (m_renderPending && canRenderNow())
            DrawTextA();
        m_composePending = false;
        QPainter painter(viewport());
        composeOnto(painter, clientSize());
        return;
    }
    flushPainting();
    QPainter painter(viewport());
    // The composite carries the see-through background (alpha 0) itself.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), m_composite);
}

void TMuViewText::hideEvent(QHideEvent *event)
{
    QAbstractScrollArea::hideEvent(event);
    // A view out of sight (a tab behind others) keeps no drawn page: the buffers are the
    // largest part of a small document's memory, and a page is drawn again in no time.
    m_render.releaseBuffer();
    m_composite = QImage();
    m_renderPending = true;
    m_composePending = true;
}

void TMuViewText::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // During `UpdateScrollBar` the resize is only noted; it is handled once the bars are done.
    if (m_updatingBars)
        m_resizeWhileUpdatingBars = true;
    else if (!m_destroying)
        WMSize();
}

void TMuViewText::WMSize()
{
    syncLayoutInputs();
    const TMuLayoutOptions &opt = m_layout.options();
    // Only rows wrapped at the window width (or split) depend on the width, and a split that is
    // asked for but not in effect may start at a new width.
    const bool wrapsAtWidth =
        m_layout.wrapInEffect() && (opt.WordWrapType == wrWindow || m_layout.splitInEffect());
    const bool splitWaiting = opt.SplitScreen && !m_layout.splitInEffect();
    if (GetTextData() && (wrapsAtWidth || splitWaiting)) {
        const int space = FontCache_Get(u' ');
        const int width = clientSize().width();
        // Any narrowing re-wraps; widening does so only beyond two thirds of a space. With a
        // 9-pixel space the limit is 6, so 800 to 805 keeps the rows and 800 to 807 re-wraps.
        if (width < m_lastLayoutWidth || std::abs(width - m_lastLayoutWidth) > 2 * space / 3) {
            // Slot 0 holds the place across the re-wrap; the empty text batch around it lets
            // `rewrapRows` mark rows-only, so the batch's end re-wraps without decoding.
            ViewPos_Save(0);
            beginUpdateBuf();
            rewrapRows();
            endUpdateBuf();
            ViewPos_Restore(0);
            return;
        }
    }
    // No re-wrap is needed, so only the page height and the bars follow the new size.
    SetPageInfo(true);
    UpdateScrollBar();
    Draw(false);
}

void TMuViewText::CMFontChanged()
{
    // New glyph sizes change every row's breaks, so metrics, cached widths and rows are all
    // rebuilt.
    applyMetrics();
    FontCache_Clear();
    rewrapRows();
    Draw(false);
    raiseChange();
    raiseDraw();
}

void TMuViewText::CMColorChanged()
{
    // A color change needs no new rows, only a redraw.
    Draw(false);
    raiseChange();
}

void TMuViewText::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    // Events arriving during destruction are ignored after the base class has seen them.
    if (m_destroying)
        return;
    switch (event->type()) {
    case QEvent::FontChange:
        CMFontChanged();
        break;
    case QEvent::PaletteChange:
        CMColorChanged();
        break;
    case QEvent::EnabledChange:
        // A disabled view keeps no rows; it lays out again once it is enabled.
        if (isEnabled() && GetTextData() && GetLineCount() == 0)
            rewrapRows();
        break;
    default:
        break;
    }
}

// --- Mouse, keys, selection and clipboard --------------------------------------------------

void TMuViewText::KeyPress(QChar &key)
{
    // Keys are only passed to the client; without one they are dropped.
    if (m_client)
        m_client->viewKeyPress(this, key);
}

int TMuViewText::MousePos_Calc(const QPoint &point, int &row, int &x)
{
    // Synced first so the hit test uses the current size and modes; the text position is returned
    // and the row and x come back through the references.
    syncLayoutInputs();
    const TMuHitTest hit = MuSelect_HitTest(m_layout, point, m_row, m_col);
    row = hit.row;
    x = hit.x;
    return hit.pos;
}

bool TMuViewText::MousePos_Calc_Beg(const QPoint &point)
{
    TMuHitTest hit;
    hit.pos = MousePos_Calc(point, hit.row, hit.x);
    // The hit starts a selection; the return value is the selection's answer.
    return m_select.beginAt(hit);
}

bool TMuViewText::MousePos_Calc_End(const QPoint &point)
{
    TMuHitTest hit;
    hit.pos = MousePos_Calc(point, hit.row, hit.x);
    return m_select.extendTo(hit);
}

int TMuViewText::Mouse_GetCol(int x) const
{
    // x becomes a page pixel by adding the scrolled columns and taking off the left margin: x 50,
    // pitch 8, column 3 and margin 10 give 64. A point left of the margin gives -1.
    const int pageX = x + m_layout.pitch() * m_col - m_layout.GetMarginLeft();
    return pageX < 0 ? -1 : pageX;
}

int TMuViewText::Mouse_GetRow(int y) const
{
    // The band is at least 1 pixel, so a zero height cannot divide by zero. With height 16, gap 4,
    // top margin 10 and top row 100, y 55 gives 45/20 = 2, row 102; a row outside the document
    // gives -1.
    const int band = std::max(1, m_layout.rowHeight() + m_layout.rowGap());
    const int pageY = y - m_layout.GetMarginTop();
    const int row = pageY < 0 ? -1 : m_row + pageY / band;
    return row >= 0 && row < GetLineCount() ? row : -1;
}

void TMuViewText::SetBlockMode(TMuSelectMode mode)
{
    if (m_select.BlockMode == mode)
        return;
    m_select.BlockMode = mode;
    // The selected block is worked out again in the new mode before the redraw.
    Block_Calc();
    Draw(false);
}

bool TMuViewText::SelectAll(bool redraw)
{
    // Nothing is redrawn when the selection could not be made.
    if (!m_select.SelectAll(GetTextData(), GetTextSize()))
        return false;
    if (redraw)
        Draw(false);
    return true;
}

void TMuViewText::CopyToClipboard()
{
    // A selection set by its ends (find, go-to, the title list) stores no text of its own.
    const QString selected =
        m_select.SelectText.isEmpty() ? m_select.selectedText(m_layout) : m_select.SelectText;
    if (selected.isEmpty())
        return;
    // The selected text is converted for the clipboard, and the signal carries that converted
    // text.
    const QString text = MuSelect_ClipboardText(selected);
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    // With `BlockCopyFree`, copying also drops the selection.
    if (BlockCopyFree)
        SelectNone(true);
    emit BlockCopied(this, text);
}

bool TMuViewText::ClearSelection()
{
    // A document still loading is incomplete, so no text is cut from it.
    if (IsLoading())
        return false;
    bool ok = false;
    const QString text = m_select.textWithoutSelection(m_layout, ok);
    if (!ok)
        return false;
    // The row number is kept and clamped to the shorter text; rows are rebuilt even when the model
    // did not take the text, and only a replacement marks the document modified.
    const int row = m_row;
    SelectNone(true);
    stopAutoScroll();
    // The rows point into the text that is replaced.
    Line_Clear();
    const bool replaced = m_model.ReplaceDecodedText(text);
    SetPageInfo();
    Line_Calc(-1);
    SetRow(row);
    if (replaced)
        m_model.Modified = true;
    raiseDraw();
    return replaced;
}

bool TMuViewText::FontSizeIncDec(int delta)
{
    QFont f = font();
    // A font set in pixels reports a point size of -1, so the pixel size is stepped instead.
    const bool pixels = f.pointSize() <= 0;
    const int size = std::abs(delta + std::abs(pixels ? f.pixelSize() : f.pointSize()));
    // Sizes outside 8..96 are refused: 12 points with a step of -2 gives 10, accepted.
    if (size < 8 || size > 96)
        return false;
    if (pixels)
        f.setPixelSize(size);
    else
        f.setPointSize(size);
    // `setFont` raises a font change, which `changeEvent` turns into new metrics, re-wrapped rows
    // and a redraw.
    setFont(f);
    return true;
}

bool TMuViewText::LineSpaceIncDec(int delta)
{
    const int space = GetLineSpace() + delta;
    // The row gap stays within 0..200; a step that would leave it returns `false` and changes
    // nothing.
    if (space < 0 || space > 200)
        return false;
    SetLineSpace(space);
    return true;
}

bool TMuViewText::CharSpaceIncDec(int delta)
{
    const int space = GetCharSpace() + delta;
    // Character spacing stays within 0..10 pixels; a step that would leave it returns `false`.
    if (space < 0 || space > 10)
        return false;
    SetCharSpace(space);
    return true;
}

void TMuViewText::enterEvent(QEnterEvent *event)
{
    QAbstractScrollArea::enterEvent(event);
    emit PointerEntered(this);
}

void TMuViewText::leaveEvent(QEvent *event)
{
    QAbstractScrollArea::leaveEvent(event);
    emit PointerLeft(this);
}

void TMuViewText::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    if (!m_destroying)
        emit FocusEntered(this);
}

void TMuViewText::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    if (!m_destroying)
        emit FocusLeft(this);
}

bool TMuViewText::event(QEvent *event)
{
    // A gesture the dispatcher handles is consumed; anything else goes to the base class.
    if ((event->type() == QEvent::Gesture || event->type() == QEvent::NativeGesture) &&
        MuGesture_Dispatch(event, *viewport(),
                           [this](const TMuGestureInfo &info) { return raiseGesture(info); }))
        return true;
    return QAbstractScrollArea::event(event);
}

// Native gestures go to the widget under the pointer, which is the viewport.
bool TMuViewText::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture &&
        MuGesture_Dispatch(event, *viewport(),
                           [this](const TMuGestureInfo &info) { return raiseGesture(info); }))
        return true;
    return QAbstractScrollArea::viewportEvent(event);
}

// --- What the input asks of the view ------------------------------------------------------

TMuInputOptions TMuViewText::inputOptions() const
{
    // The input handler gets a snapshot of the settings it needs: font resizing only for TTF
    // fonts, and hover help only when both the mode and its help are on.
    TMuInputOptions o;
    o.modes = {MouseLeft, MouseRight, MouseMiddle};
    o.wheel = MouseWheel;
    o.urlEnable = UrlEnable;
    o.blockCopyAuto = BlockCopyAuto;
    o.blockPopup = BlockPopup;
    o.scrollHorz = m_scrollHorz;
    o.fontSizable = m_fontType == ftTTF;
    o.hanjaHover = m_hanjaMode && m_hanjaHelp;
    o.kanaHover = m_japanMode && m_japanHelp;
    o.accelRatio = m_accelRatio;
    o.charSpace = GetCharSpace();
    o.dblClickTime = m_dblClickTime;
    return o;
}

void TMuViewText::inputStartWindowMove()
{
    // A window not shown yet has no handle, and then nothing moves.
    if (QWindow *handle = window()->windowHandle())
        handle->startSystemMove();
}

bool TMuViewText::inputPage(int action)
{
    // Actions other than the four page moves are not handled here and return `false`.
    switch (action) {
    case maPageUp:
        return Text_PageUp();
    case maPageDown:
        return Text_PageDown();
    case maHalfPageUp:
        return Text_HalfPageUp();
    case maHalfPageDown:
        return Text_HalfPageDown();
    default:
        return false;
    }
}

bool TMuViewText::inputScrollColumn(int delta)
{
    // The column moves by `delta` from where it is, through the same clamping as the scroll bar.
    if (!HScrollBarScroll(scThumbTrack, m_col + delta))
        return false;
    raiseDraw();
    return true;
}

void TMuViewText::inputPopup(QPoint point)
{
    // Without a menu set, a popup request does nothing.
    if (m_popupMenu)
        m_popupMenu->popup(viewport()->mapToGlobal(point));
}

bool TMuViewText::inputMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    // Without a client the press is not handled, and outside full screen it lets the window be
    // dragged.
    if (!m_client) {
        if (!GetFullScreen())
            WindowMoveEnabled = true;
        return false;
    }
    return m_client->viewMouseDown(this, button, shift, x, y);
}

bool TMuViewText::inputOpensUrls() const
{
    // URLs count as opened only when something is connected to `UrlClicked`.
    return isSignalConnected(QMetaMethod::fromSignal(&TMuViewText::UrlClicked));
}

void TMuViewText::inputWindowCommand(int action)
{
    // Any action other than full screen or minimize asks for maximize.
    if (action == maFullScreen)
        emit FullScreenRequested(this);
    else if (action == maMinimize)
        emit MinimizeRequested(this);
    else
        emit MaximizeRequested(this);
}

// --- Temporary files ----------------------------------------------------------------------

void TMuViewText::TempFile_Del(const QString &path)
{
    // An empty path is ignored; otherwise every entry of that path leaves the list and the file is
    // deleted.
    if (path.isEmpty())
        return;
    m_tempFiles.removeAll(path);
    QFile::remove(path);
}

void TMuViewText::TempFile_Clear()
{
    // Each listed file is deleted and taken off the list until the list is empty.
    while (!m_tempFiles.isEmpty())
        QFile::remove(m_tempFiles.takeFirst());
}
