#pragma once

// TMuViewText: the document view. One widget holds one document: it keeps the
// document's bytes and decoded text in a TMuTextModel, wraps the text into rows and
// pages with a TMuTextLayout and carries every display setting with its default.
//
// Settings are changed through Set<Name> and read through Get<Name> (a few plain
// fields are public members). Setters that change what the text looks like run inside
// an update batch: a layout batch (beginUpdate/endUpdate) recomputes the page and
// redraws, a text batch (beginUpdateBuf/endUpdateBuf) decodes the bytes again, runs
// the text transforms and re-wraps. Batches nest and share one counter; the work is
// done once, when the outermost batch ends, and Changed and Drawn follow it.
//
// What only reports goes out as Qt signals, the view first; what answers through a
// reference or draws into the view goes to the one client its owner sets
// (TMuViewClient). Colours are 0x00BBGGRR integers (red in the low byte).

#include "core/MuHash.h"
#include "core/MuThreadTimer.h"
#include "view/MuGlyphMetrics.h"
#include "view/MuTextLayout.h"
#include "view/MuTextModel.h"
#include "view/MuViewAutoScroll.h"
#include "view/MuViewInput.h"
#include "view/MuViewLoad.h"
#include "view/MuViewRender.h"
#include "view/MuViewScroll.h"
#include "view/MuViewSelect.h"
#include "view/MuViewSettings.h"
#include "view/MuViewTextJob.h"
#include "view/MuViewTypes.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QMargins>
#include <QPoint>
#include <QPointF>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

class QMenu;
class QPainter;
class QRect;
class TMuHanLib;
class TMuZipLib;

// Work the view has done since its counters were last reset: runs of the decoding
// pipeline, layouts of the whole text into rows and full renders of the page.
struct TMuViewCounts {
    int decodes = 0;
    int layouts = 0;
    int renders = 0;
    // Of the layouts, those made on a load's worker and taken here.
    int layoutsTaken = 0;
    // Text jobs that went to a worker, each copying and reading the document anew.
    int textJobs = 0;
};

// Which of the view's own scroll bars may show.
enum TScrollStyle : int { ssNone = 0, ssHorizontal = 1, ssVertical = 2, ssBoth = 3 };

class TMuViewText;

// What a view asks of its owner: answers through references, decisions and drawing into
// the view. Every call comes on the view's thread with the view as sender; the defaults
// answer nothing and draw nothing.
class TMuViewClient {
public:
    // Draws the picture file of a row's image mark, its top-left at (left, top), in rect.
    virtual void viewDrawImage(TMuViewText *, QPainter *, int /*row*/, int /*left*/, int /*top*/, QRect *,
                               const QString & /*fileName*/, bool /*fullSize*/)
    {
    }
    // Draws over the page after its text.
    virtual void viewPaintOver(TMuViewText *, QPainter *) {}
    // The start position of a document being loaded; pos may be changed.
    virtual void viewGetPos(TMuViewText *, const QString & /*fileName*/, int & /*pos*/) {}
    // A step of a pinch, rotation or swipe; true when the client acted on it.
    virtual bool viewGesture(TMuViewText *, const TMuGestureInfo &) { return false; }
    // Keys before the view's own handling (virtual-key numbers, platform/KeyCodes.h):
    // setting the key to 0 keeps the view from acting.
    virtual void viewKeyDown(TMuViewText *, int & /*key*/, Qt::KeyboardModifiers) {}
    virtual void viewKeyUp(TMuViewText *, int & /*key*/, Qt::KeyboardModifiers) {}
    virtual void viewKeyPress(TMuViewText *, QChar & /*key*/) {}
    // The mouse before the view's own handling: true takes the event over, and the view
    // does nothing with it. Without a client a press may move the window (WindowMoveEnabled)
    // unless in full screen; a client's press decides that itself.
    virtual bool viewMouseDown(TMuViewText *, Qt::MouseButton, Qt::KeyboardModifiers, int /*x*/, int /*y*/)
    {
        return false;
    }
    virtual bool viewMouseMove(TMuViewText *, Qt::KeyboardModifiers, int /*x*/, int /*y*/) { return false; }
    virtual bool viewMouseUp(TMuViewText *, Qt::MouseButton, Qt::KeyboardModifiers, int /*x*/, int /*y*/)
    {
        return false;
    }
    // A left click, double when it follows the last kept click within the double-click
    // time; true takes it over, and the last kept click stays where it was.
    virtual bool viewClick(TMuViewText *, bool /*doubleClick*/) { return false; }
    // A wheel turn; true when the client handled it.
    virtual bool viewMouseWheel(TMuViewText *, Qt::KeyboardModifiers, int /*delta*/, const QPoint &)
    {
        return false;
    }
    // A key or the wheel steps a display setting by value (TabSize: sets it to value):
    // true when the client carries the step into the settings it hands its views, and
    // the view leaves itself as it is; on false the view changes itself.
    virtual bool viewSettingStep(TMuViewText *, TMuSettingStep, int /*value*/) { return false; }

protected:
    ~TMuViewClient() = default;
};

class TMuViewText : public QAbstractScrollArea,
                    private TMuViewLoadHost,
                    private TMuViewTextJobHost,
                    private TMuViewInputHost,
                    private TMuAutoScrollHost {
    Q_OBJECT

public:
    enum TMuBorderStyle : int { bsNone = 0, bsSingle = 1 };

    // Slot of the view positions that a batch keeps the reading position in.
    static constexpr int BatchViewPosSlot = 9999;

    explicit TMuViewText(QWidget *parent = nullptr);
    ~TMuViewText() override;

    // ---- Client --------------------------------------------------------------------
    // The owner's answers and drawing (see TMuViewClient); none by default. The client
    // must outlive the view or be taken back first.
    void SetClient(TMuViewClient *client);
    // Holds the Changed (Drawn) signal back while on: a host that changes the view in
    // several steps tells its listeners itself. Returns the state before.
    bool HoldChanged(bool on) { return std::exchange(m_holdChanged, on); }
    bool HoldDrawn(bool on) { return std::exchange(m_holdDrawn, on); }
    // Asks for the next (previous) document, as paging past the last (first) row does.
    void RequestNeighbour(bool next);

    // ---- Plain settings (read by the input and scrolling code) -----------------------
    bool UrlEnable = true;
    bool BlockCopyAuto = false;
    bool BlockCopyFree = false;
    bool BlockPopup = false;
    TMouseButtonMode MouseLeft = mmPageVert;
    TMouseButtonMode MouseRight = mmPopup;
    TMouseButtonMode MouseMiddle = mmFullScreen;
    TMouseWheelMode MouseWheel = wwScroll;
    bool WindowMoveEnabled = false;
    int32_t HanjaColor = 0xFFFF00; // aqua
    bool TurboScroll = true;
    TMuZipLib *ZipLib = nullptr;

    // ---- Document --------------------------------------------------------------------
    // Loads a document address (a file-info text; "/?" stands for TAB between levels).
    // pos: an offset into the decoded text, -888 the top, -999 the end, another negative
    // value the position stored in the address (the client may change it first).
    // maxSize > 0 caps the bytes read from a plain file. On failure the view is empty and
    // LoadError tells why when it is known.
    bool LoadFromFile(const TDocAddress &address, TMuEncodeType encodeType, int pos, int maxSize);
    const QString &LoadError() const { return m_model.LoadError(); }
    const TExtractError &LoadErrorInfo() const { return m_model.LoadErrorInfo(); }

    // LoadFromFile with the work on another thread: resolving the address (extracting
    // members of containers, converting a book's chapter), reading, decoding and the
    // first layout. The container tree goes with the work and comes back when it ends.
    // False when the load ended here (done is not called; LoadError as for
    // LoadFromFile); true when done follows, on this thread, with the result, once
    // the document is in place and laid out as LoadFromFile leaves it. Until then
    // the view shows no document.
    using LoadDoneEvent = std::function<void(TMuViewText *sender, bool ok)>;
    bool LoadFromFileAsync(const TDocAddress &address, TMuEncodeType encodeType, int pos, int maxSize,
                           LoadDoneEvent done);
    bool IsLoading() const { return m_load.running(); }
    // Asks the running load to stop; its done follows with false and LoadCancelled().
    void CancelLoad() { m_load.cancel(); }
    // Stops a running load at once and forgets it (its done is never called, no
    // LoadFinished); the view stays empty. Never waits for the worker: it ends alone.
    void StopLoad() { m_load.stop(); }
    // Whether the last load ended because it was asked to stop.
    bool LoadCancelled() const { return m_load.cancelled(); }
    // A load on another thread shows the first screenful of a large plain file as soon
    // as the start of it is decoded and laid out; the whole text replaces it when the
    // load ends (until then IsLoading stays true, saving the document and cutting text
    // out of it are refused, and the rows cover only that start). Whether such a first
    // page is shown now.
    bool ShowsFirstPage() const { return m_load.showsFirstPage(); }
    // Whether the reader moved on the first page, so that the last load kept the place
    // reached there instead of the position asked for.
    bool MovedWhileLoading() const { return m_load.movedWhileLoading(); }
    // The vertical step of one of the view's reading keys (a virtual key with its
    // modifiers: lines, pages, half pages, top and end); none for any other key.
    static std::optional<int> MoveKeyCode(int key, Qt::KeyboardModifiers shift)
    {
        return MuKey_MoveCode(key, shift);
    }
    // Whether that step, taken while the document loads, asks for rows past those shown
    // (the first page's, or none yet): in the whole text it goes further.
    bool MovePassesLoaded(int code) const;
    // Percent of the file's bytes read by the running load; -1 without one.
    int LoadProgress() const { return m_load.progress(); }
    // The step the running load is at.
    TMuLoadStep LoadStep() const { return m_load.step(); }

    // ---- Text jobs -------------------------------------------------------------------
    // A document of at least this many units is read again (a new encoding, a setting
    // that changes how it reads), wrapped again and re-flowed on another thread as a text
    // job; below 0 (the default) never, and all of it runs here at once. While a job runs
    // the view shows the document as it was, and moving through it acts at once; the
    // settings changed meanwhile stop it and start it again from them once the keys
    // pause (the view's whole state is read again once; the job counts as running
    // throughout); the text shown changes once, when the job ends.
    void SetTextJobUnits(int units) { m_textJobs.setUnits(units); }
    // Whether a change now would run as a text job.
    bool WantsTextJob() const { return m_textJobs.wanted(); }
    bool TextJobRunning() const { return m_textJobs.running(); }
    // Whether the running text job is a re-flow (ArrangeText).
    bool TextJobArranges() const { return m_load.textArranges(); }
    // What the running text job does (Layout without one).
    TMuTextJobKind TextJobKind() const { return m_textJobs.kind(); }
    // A load or a text job runs: the whole text is not the one to act on yet.
    bool IsBusy() const { return IsLoading() || TextJobRunning(); }
    // Percent of the running load or text job; -1 without one.
    int JobProgress() const { return m_load.progress(); }
    // Replaces the text by what arrange makes of it, as SetText does, the top row kept, and
    // marks the document modified, as a text job: TextJobFinished follows (Refused when
    // arrange gave nothing or more than maxUnits units).
    using ArrangeWork = TMuArrangeWork;
    void ArrangeText(ArrangeWork arrange, qsizetype maxUnits)
    {
        if (!IsLoading() && GetTextData())
            m_textJobs.arrange(std::move(arrange), maxUnits);
    }
    // Stops the running text job: the document, its encoding and the settings that
    // shape its text and rows are as they were before it. What the page already shows
    // stays: the font, the line spacing, the margins and full screen; when the rows
    // shown do not fit those, a job that only lays them out follows. A job that has
    // nothing of the reader's to put back (it lays out rows for the font or the window
    // alone) goes on; false then, and without a job.
    bool CancelTextJob() { return m_textJobs.cancel(); }

signals:
    // The page moved or was drawn anew.
    void Drawn(TMuViewText *sender);
    // A display setting changed (once for a whole batch, after it).
    void Changed(TMuViewText *sender);
    // A release asked for full screen, for minimising or for maximising the window.
    void FullScreenRequested(TMuViewText *sender);
    void MinimizeRequested(TMuViewText *sender);
    void MaximizeRequested(TMuViewText *sender);
    // Paging before the first row (past the last one) asks for the previous (next) document.
    void PreviousFileRequested(TMuViewText *sender);
    void NextFileRequested(TMuViewText *sender);
    // Auto scroll was switched (every time), started or stopped.
    void AutoScrollSwitched(TMuViewText *sender);
    void AutoScrollStarted(TMuViewText *sender);
    void AutoScrollStopped(TMuViewText *sender);
    // A left click on a URL; URLs are looked for under the pointer only while this
    // signal is connected.
    void UrlClicked(TMuViewText *sender, const QString &url);
    // The selection went to the clipboard as text.
    void BlockCopied(TMuViewText *sender, const QString &text);
    // The pointer came over the view and left it; the focus came in and left.
    void PointerEntered(TMuViewText *sender);
    void PointerLeft(TMuViewText *sender);
    void FocusEntered(TMuViewText *sender);
    void FocusLeft(TMuViewText *sender);
    // A load on another thread: its percent read (when it changes, at most ten times
    // a second) and its end, once the document is in place (not after StopLoad).
    void LoadProgressed(TMuViewText *sender, int percent);
    void LoadFinished(TMuViewText *sender, bool ok);
    // The first page of a load is shown while the rest still loads (see ShowsFirstPage).
    void FirstPageShown(TMuViewText *sender);
    // A text job started (not when it starts again for a changed setting), how far it
    // is (at most ten times a second), and its end, once the result is in place.
    void TextJobStarted(TMuViewText *sender);
    void TextJobProgressed(TMuViewText *sender, int percent);
    void TextJobFinished(TMuViewText *sender, TMuTextJobEnd end);

public:
    // Writes the decoded text (text null) or the given units in one of the writable
    // encodings; ttKeep writes the document as its file was read (see TMuTextModel).
    bool SaveToFile(const QString &fileName, TMuEncodeType encodeType, const char16_t *text = nullptr,
                    int len = -1, bool append = false);
    // Stops auto scroll, blanks the display and empties the document.
    void Text_Clear();
    // Empties the document; keepFont keeps the document's font. A load still running
    // ends as cancelled first (its done and LoadFinished(false) come at once), as it
    // does for SetText, SetTextLines, Text_Clear and a new load.
    void Free(bool keepFont);

    QString GetText() const { return m_model.GetText(); }
    // Replaces the document by the text and lays it out again on the same top row. The
    // document keeps the encoding it was read in, and its file's fingerprint.
    void SetText(QString text);
    // SetText for a re-flow of the document's own text: shown as text from then on, also
    // when it is read again later (an HTML page's re-flow keeps its lines); a new load
    // reads the file anew.
    void SetArrangedText(QString text);
    const QStringList &GetTextLines() const { return m_textLines; }
    void SetTextLines(const QStringList &lines);
    const QString &GetFileName() const { return m_model.FileName; }
    // The document's address as a value (GetFileName is its text).
    const TDocAddress &Address() const { return m_model.Address(); }
    bool GetModified() const { return m_model.Modified; }
    void SetModified(bool on) { m_model.Modified = on; }
    TMuHash &GetZipFileList() { return m_model.ZipFileList(); }
    const char16_t *GetTextData() const { return m_model.GetTextData(); }

    // The transform pipeline (decoding and every text transform); inside a batch it only
    // marks the document for decoding when the batch ends.
    bool Text_Indent(bool redraw = false, bool htmlByType = false);

    // The container tree of the document: members of archives and chapters of books are
    // resolved through it into temporary files.
    TNodeMan &NodeMan() { return m_model.NodeMan(); }

    TMuTextModel &model() { return m_model; }
    const TMuTextModel &model() const { return m_model; }
    TMuTextLayout &layout() { return m_layout; }
    const TMuTextLayout &layout() const { return m_layout; }

    // ---- Update batches --------------------------------------------------------------
    void InitUpdate()
    {
        m_updateCount = 0;
        clearBatchWork();
    }
    void beginUpdate();
    void endUpdate(bool relayout = true);
    void beginUpdateBuf();
    void endUpdateBuf(bool relayout = true);
    int updateCount() const { return m_updateCount; }

    const TMuViewCounts &Counts() const;
    void ResetCounts();

    // Every display setting as one value (view/MuViewSettings.h).
    TMuViewSettings Settings() const;
    // Takes the value whole through the setters, in one batch: the text is laid out again
    // once, and only when a setting that shapes the rows changed. One Changed follows
    // when anything changed.
    void SetSettings(const TMuViewSettings &settings);

    // ---- Settings --------------------------------------------------------------------
    QMenu *GetPopupMenu() const { return m_popupMenu; }
    void SetPopupMenu(QMenu *menu) { m_popupMenu = menu; }
    bool GetCtl3D() const { return m_ctl3D; }
    void SetCtl3D(bool on);
    TMuBorderStyle GetBorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TMuBorderStyle style);
    TMuDrawType GetDrawType() const { return m_drawType; }
    void SetDrawType(TMuDrawType type) { m_drawType = type; }
    TMuEncodeType GetEncodeType() const { return m_model.EncodeType; }
    // Whether the last change of encoding was refused, and why: the file changed on disk
    // since it was read, so its bytes cannot be decoded again, or the text was re-flowed
    // or cut (the text keeps its encoding, which a save writes).
    bool EncodingRefused() const { return m_model.EncodingRefused(); }
    TEncodingRefusal EncodingRefusal() const { return m_model.EncodingRefusal(); }
    // Decodes the bytes again with the type (also when it is the current one); refused
    // for a text re-flowed or cut, or being re-flowed (EncodingRefusal).
    void SetEncodeType(TMuEncodeType type);

    int32_t GetColor() const;
    void SetColor(int32_t color);
    int32_t GetFontColor() const;
    void SetFontColor(int32_t color);

    int GetLineSpace() const { return m_layout.options().LineSpace; }
    void SetLineSpace(int percent);
    int GetCharSpace() const { return m_layout.options().CharSpace; }
    void SetCharSpace(int pixels);
    int GetTabSize() const { return m_layout.options().TabSize; }
    // Below 1 is taken as 1.
    void SetTabSize(int columns);
    TMuFontType GetFontType() const { return m_fontType; }
    void SetFontType(TMuFontType type);
    QMargins GetViewMargin() const { return m_layout.options().ViewMargin; }
    void SetViewMargin(const QMargins &margins);
    QMargins GetViewMarginFull() const { return m_layout.options().ViewMarginFull; }
    void SetViewMarginFull(const QMargins &margins);
    TScrollStyle GetScrollBars() const { return m_scrollBars; }
    void SetScrollBars(TScrollStyle style);
    bool GetScrollHorz() const { return m_scrollHorz; }
    void SetScrollHorz(bool on);
    TMuFontSmoothType GetFontSmoothType() const { return m_fontSmoothType; }
    void SetFontSmoothType(TMuFontSmoothType type);
    bool GetTransparent() const { return m_transparent; }
    void SetTransparent(bool on);

    bool GetWordWrap() const { return m_layout.options().WordWrap; }
    void SetWordWrap(bool on);
    TWordWrapType GetWordWrapType() const { return m_layout.options().WordWrapType; }
    void SetWordWrapType(TWordWrapType type);
    TWordWrapMode GetWordWrapMode() const { return m_layout.options().WordWrapMode; }
    void SetWordWrapMode(TWordWrapMode mode);
    int GetWordWrapSize() const { return m_layout.options().WordWrapSize; }
    void SetWordWrapSize(int columns);
    bool GetWordWrapAlign() const { return m_layout.options().WordWrapAlign; }
    void SetWordWrapAlign(bool on);
    bool GetPageClipping() const { return m_pageClipping; }
    void SetPageClipping(bool on);
    bool GetPageLastLine() const { return m_pageLastLine; }
    void SetPageLastLine(bool on);

    bool GetSplitScreen() const { return m_layout.options().SplitScreen; }
    void SetSplitScreen(bool on);
    int GetSplitMargin() const { return m_layout.options().SplitMargin; }
    // Clamped to 0..100.
    void SetSplitMargin(int percent);
    bool GetSplitLine() const { return m_layout.options().SplitLine; }
    void SetSplitLine(bool on);
    Qt::PenStyle GetSplitLineStyle() const { return m_splitLineStyle; }
    // Also switches SplitLine on, or off for Qt::NoPen.
    void SetSplitLineStyle(Qt::PenStyle style);
    int GetSplitLineThick() const { return m_splitLineThick; }
    // Clamped to 1..20.
    void SetSplitLineThick(int pixels);
    int32_t GetSplitLineColor() const { return m_splitLineColor; }
    void SetSplitLineColor(int32_t color);
    bool GetSplitLineColorUser() const { return m_splitLineColorUser; }
    void SetSplitLineColorUser(bool on);

    bool GetEpubFontUse() const { return m_epubFontUse; }
    void SetEpubFontUse(bool on);
    bool GetViewHtml() const { return m_model.Options.ViewHtml; }
    // Switching it off also empties the ruby and image tables.
    void SetViewHtml(bool on);
    int GetAccelRatio() const { return m_accelRatio; }
    // Clamped to 1..10.
    void SetAccelRatio(int ratio);
    bool GetHanjaMode() const { return m_hanjaMode; }
    void SetHanjaMode(bool on);
    bool GetHanjaHelp() const { return m_hanjaHelp; }
    void SetHanjaHelp(bool on);
    bool GetJapanMode() const { return m_japanMode; }
    void SetJapanMode(bool on);
    bool GetJapanHelp() const { return m_japanHelp; }
    void SetJapanHelp(bool on);
    bool GetFullScreen() const { return m_layout.options().FullScreen; }
    void SetFullScreen(bool on);
    bool GetShowScrollBar() const { return m_showScrollBar; }
    void SetShowScrollBar(bool on);
    bool GetShowScrollBar_Full() const { return m_showScrollBarFull; }
    void SetShowScrollBar_Full(bool on);

    // Auto scroll (view/MuViewAutoScroll.h); a changed setting emits Changed.
    bool GetAutoScroll() const { return m_autoScroller.running(); }
    // Starts or stops auto scroll: AutoScrollSwitched, then AutoScrollStarted or AutoScrollStopped.
    void SetAutoScroll(bool on) { m_autoScroller.setRunning(on); }
    bool GetAutoScrollStop() const { return m_autoScroller.stopsOnDraw(); }
    // While on, every layout and every Draw that asks for it stops a running auto scroll.
    void SetAutoScrollStop(bool on) { m_autoScroller.setStopsOnDraw(on); }
    int GetAutoScrollTime() const { return m_autoScroller.interval(); }
    void SetAutoScrollTime(int ms)
    {
        if (m_autoScroller.setInterval(ms))
            raiseChange();
    }
    TAutoScrollType GetAutoScrollType() const { return m_autoScroller.type(); }
    void SetAutoScrollType(TAutoScrollType type)
    {
        if (m_autoScroller.setType(type))
            raiseChange();
    }
    QThread::Priority GetAutoScrollThreadPriority() const { return m_autoScroller.priority(); }
    void SetAutoScrollThreadPriority(QThread::Priority priority)
    {
        if (m_autoScroller.setPriority(priority))
            raiseChange();
    }

    const QString &GetSelectText() const { return m_select.SelectText; }
    TMuSelectMode GetBlockMode() const { return m_select.BlockMode; }
    // Recomputes the block of the selection in the new mode and draws.
    void SetBlockMode(TMuSelectMode mode);
    int GetDblClickTime() const { return m_dblClickTime; }
    // Accepted only within 1..999 ms.
    void SetDblClickTime(int ms);

    TMuHanLib *GetHanLib() const { return m_hanLib; }
    // The shared bitmap-font library; none falls back to the system font.
    void SetHanLib(TMuHanLib *lib);
    // Bitmap-font choices handed to the library's loader of the same name
    // ("default" means the built-in font); false without a library. No redraw.
    bool FontLoad_Han(const QString &path);
    bool FontLoad_Eng(const QString &path);
    bool FontLoad_Ksg(const QString &path);
    bool FontLoad_Spc(const QString &path);
    bool FontLoad_Hanja(const QString &path);

    bool GetIndent() const { return m_model.Options.Indent; }
    void SetIndent(bool on);
    int GetIndentSize() const { return m_model.Options.IndentSize; }
    // Negative becomes 0.
    void SetIndentSize(int size);
    // Both in one text batch.
    void SetIndentInfo(bool indent, int size);
    bool GetReplaceQuot() const { return m_model.Options.ReplaceQuot; }
    void SetReplaceQuot(bool on);
    bool GetReplaceWideChar() const { return m_model.Options.ReplaceWideChar; }
    void SetReplaceWideChar(bool on);
    bool GetTrimLine() const { return m_model.Options.TrimLine; }
    void SetTrimLine(bool on);
    bool GetIgnoreNULL() const { return m_model.Options.IgnoreNULL; }
    // Takes effect at the next decoding.
    void SetIgnoreNULL(bool on) { m_model.Options.IgnoreNULL = on; }
    void SetWindowMoveEnabled(bool on) { WindowMoveEnabled = on; }

    // Stores the smoothing and applies it to the view's font.
    void Font_ClearType(TMuFontSmoothType type, bool unused = false);
    // Applies a smoothing to one or two fonts (null ones are skipped).
    static void Font_ClearType(QFont *a, QFont *b, TMuFontSmoothType type, bool unused = false);

    // ---- Ruby and image flags ----------------------------------------------------------
    bool isRubyUse() const { return m_model.Options.RubyUse; }
    void setRubyUse(bool on);
    // Whether the document holds ruby and image marks: true in a new view, cleared when
    // a document is released and set by decoding; the setters store plainly.
    bool isRubyText() const { return m_model.IsRubyText(); }
    void setRubyText(bool on) { m_model.SetRubyText(on); }
    bool isRuby() const { return isRubyUse() && isRubyText(); }
    bool isImgUse() const { return m_model.Options.ImageUse; }
    void setImgUse(bool on);
    bool isImgText() const { return m_model.IsImgText(); }
    void setImgText(bool on) { m_model.SetImgText(on); }
    bool isImg() const { return isImgUse() && isImgText(); }
    void clearImage();
    bool getImage(TMuImageInfo &info, int row) { return m_render.getImage(info, row); }
    void addImage(int row, int top, const QString &file) { m_render.addImage(row, top, file); }
    void delImageCheck(int row, int top) { m_render.delImageCheck(row, top); }
    void resetImage() { m_render.resetImage(); }

    // ---- Rows, positions and pages ------------------------------------------------------
    void SetPageInfo(bool keepImageRows = false);
    // Wraps the whole text into rows; split below 0 lets SplitScreen decide.
    void Line_Calc(int split = -1);
    void Line_Clear();
    const char16_t *Line_GetData(int row, int &len) const { return m_layout.Line_GetData(row, len); }
    int GetCharInfo(const char16_t *p, int col, int &cols, int &width, int &space)
    {
        return m_layout.GetCharInfo(p, col, cols, width, space);
    }
    int Tab_Calc(int col) const { return m_layout.Tab_Calc(col); }
    int FontCache_Get(char16_t ch) { return m_layout.FontCache_Get(ch); }
    void FontCache_Clear() { m_layout.FontCache_Clear(); }
    int GetWordWrapAlignSize(const char16_t *row, int len) { return m_layout.GetWordWrapAlignSize(row, len); }
    int GetWordWrapAlignSize(int row) { return m_layout.GetWordWrapAlignSize(row); }
    int TextWidth(QStringView text) const { return m_layout.TextWidth(text); }
    int TextWidth(const char16_t *text, int n) const { return m_layout.TextWidth(text, n); }
    int TextHeight(QStringView text) const { return m_layout.TextHeight(text); }
    int GetMarginLeft() const { return m_layout.GetMarginLeft(); }
    int GetMarginTop() const { return m_layout.GetMarginTop(); }
    int GetMarginBottom() const { return m_layout.GetMarginBottom(); }
    int GetRow(int pos) const { return m_layout.GetRow(pos); }
    int GetRow(const char16_t *p) const { return m_layout.GetRow(p); }
    int GetPos(int row) const { return m_layout.GetPos(row); }
    int GetPos(const char16_t *p) const { return m_layout.GetPos(p); }
    int GetPosLine(int row) const { return m_layout.GetPosLine(row); }
    int GetPosLine(const char16_t *p) const { return m_layout.GetPosLine(p); }
    int GetRowLine(int pos) const { return m_layout.GetRowLine(pos); }
    int GetRowLine(const char16_t *p) const { return m_layout.GetRowLine(p); }
    int GetLineCount() const { return m_layout.GetLineCount(); }
    int GetPageRows() const { return m_layout.GetPageRows(); }
    int GetPageCols() const { return m_layout.GetPageCols(); }
    int GetPageHeight() const { return m_layout.GetPageHeight(); }
    int GetPageWidth() const { return m_layout.GetPageWidth(); }
    int GetPage();
    void SetPage(int page);
    int GetPageMax();
    // Raw size in bytes (0 without a document) and decoded length in units.
    // The file's size, also while the first page of a load shows.
    int GetFileSize() const
    {
        return m_load.showsFirstPage() ? int(m_load.fileSize()) : m_model.GetFileSize();
    }
    int GetTextSize() const { return m_model.GetTextSize(); }
    QString ImageDocumentPath() const { return m_model.ImageDocumentPath(); }

    // The top row and the horizontal offset in columns.
    int Row() const { return m_row; }
    // Scrolls so that the row (kept within the rows) is the top row.
    void SetRow(int row);
    int Col() const { return m_col; }
    void SetCol(int col);
    // Keep the reading position of the top row under a numbered slot and bring the top
    // row back to it after a re-wrap.
    void ViewPos_Save(int slot);
    void ViewPos_Restore(int slot);
    void ViewRow_Save(int slot) { ViewPos_Save(slot); }
    void ViewRow_Restore(int slot) { ViewPos_Restore(slot); }

    // Marks the page for rendering again (stopping auto scroll when asked and
    // AutoScrollStop is on); the render happens once, at the next paint. While disabled
    // or inside a batch it only repaints.
    void Draw(bool stopAutoScroll = true);
    // Runs the transforms again when a transform setting is on, re-wraps and draws.
    void ReDraw();
    // Recomputes both scroll bars (the argument has no effect).
    void UpdateScrollBar(bool redraw = true);
    // Recomputes the page after the form's settings are in place.
    void Loaded();

    // Measures with these metrics whatever the font type says (null: back to the
    // font's own); for hosts that draw with their own glyphs, and for tests.
    void SetGlyphMetricsOverride(std::shared_ptr<const TMuGlyphMetrics> metrics);
    // The widest row the view renders: all screens side by side, with room to spare.
    int backBufferBaseWidth() const { return m_layout.backBufferBaseWidth(); }
    int backBufferBaseHeight() const { return m_baseHeight; }
    // The client width the last layout was made for.
    int lastLayoutWidth() const { return m_lastLayoutWidth; }

    // ---- Painting ----------------------------------------------------------------------
    // Assembles the composite buffer from the text back buffer (rendering the page first
    // when it is marked for it) and shows it.
    virtual void Paint();
    // Renders every row of the page into the text back buffer.
    void DrawTextA();
    // Renders one row of the page (and its split-screen partner); erase clears its band first.
    void DrawTextLine(int row, bool erase);
    // Fills the text back buffer with the background colour.
    void clear() { m_render.clear(); }
    // Hands the image of a row's mark to the client; once skips an image already drawn
    // at that screen row since the last full render.
    void showImage(int row, int screenRow, bool rightPage, bool once);
    // The buffers as the next paint would show them (pending work is done first).
    const QImage &textBuffer();
    const QImage &compositeBuffer();
    TMuViewRender &render() { return m_render; }

    // ---- Scrolling ---------------------------------------------------------------------
    // One vertical step (TMuScrollCode); true when the page moved.
    bool VScrollBarScroll(int code, int pos, bool stopAutoScroll = true);
    // One horizontal step; true when Col changed.
    bool HScrollBarScroll(int code, int pos);
    // One page (two in split screen) with the page-jump rules; false at the start or end.
    bool Text_PageUp();
    bool Text_PageDown();
    // Half a page (a whole page in split screen); false at the start or end.
    bool Text_HalfPageUp();
    bool Text_HalfPageDown();
    // One row, moving the rendered rows instead of rendering the page again.
    bool Text_ScrollUp(bool updateBar = true);
    bool Text_ScrollDown(bool updateBar = true);
    // One column; Drawn when moved.
    bool Text_ScrollLeft();
    bool Text_ScrollRight();
    void SetScrollBarPos(int col, int row);
    // The pitch: the unit of horizontal scrolling.
    int GetTextWidth() const { return m_layout.pitch(); }
    // The view's own scroll bars (codes of TMuScrollCode).
    void WMVScroll(int code, int pos);
    void WMHScroll(int code, int pos);
    // Rows that TurboScroll adds to page jumps; a key or button release clears it.
    double GetTurboScrollBonus() const { return m_scroll.TurboBonus(); }
    void ResetTurboScroll() { m_scroll.ResetTurbo(); }
    // Pixels the page is drawn above its top row during pixel auto scroll.
    int GetPixelCounter() const { return m_scroll.PixelCounter(); }
    // One tick of auto scroll (the timer's handler).
    void AutoScrollTimer() { m_autoScroller.tick(); }
    TMuThreadTimer *autoScrollTimer() const { return m_autoScroller.timer(); }
    // Makes the auto-scroll timer anew on the clock (tests drive it with their own);
    // auto scroll stops first.
    void SetAutoScrollClock(std::shared_ptr<TMuTimerClock> clock)
    {
        m_autoScroller.setClock(std::move(clock));
    }

    // ---- Temporary files of the view ---------------------------------------------------
    void TempFile_Add(const QString &path)
    {
        if (!path.isEmpty() && !m_tempFiles.contains(path))
            m_tempFiles.append(path);
    }
    void TempFile_Del(const QString &path);
    void TempFile_Clear();
    const QStringList &tempFiles() const { return m_tempFiles; }

    // ---- Mouse, keys, selection and clipboard -------------------------------------------
    // The view's own handling of the input events (the Qt event handlers call them; tests
    // and hosts may too). Coordinates are client (viewport) coordinates.
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
    {
        m_input->MouseDown(button, shift, x, y);
    }
    void MouseMove(Qt::KeyboardModifiers shift, int x, int y) { m_input->MouseMove(shift, x, y); }
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
    {
        m_input->MouseUp(button, shift, x, y);
    }
    // A left release: the client's click, double when it follows the last click within
    // DblClickTime.
    void Click() { m_input->Click(); }
    // Double clicks are told apart in Click.
    void DblClick() {}
    void KeyDown(int &key, Qt::KeyboardModifiers shift) { m_input->KeyDown(key, shift); }
    void KeyUp(int &key, Qt::KeyboardModifiers shift) { m_input->KeyUp(key, shift); }
    void KeyPress(QChar &key);
    // True when the wheel was handled.
    bool DoMouseWheel(Qt::KeyboardModifiers shift, int delta, const QPoint &point)
    {
        return m_input->DoMouseWheel(shift, delta, point);
    }
    int GetMouseActionType(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
    {
        return m_input->GetMouseActionType(button, shift, x, y);
    }
    // The clock of click timing (milliseconds, steady); null gives the real one back.
    void SetSteadyClock(TMuSteadyClock clock) { m_input->setClock(std::move(clock)); }

    // The unit under a client point as a text position (-1 for none); row and the page x
    // of the point are returned.
    int MousePos_Calc(const QPoint &point, int &row, int &x);
    bool MousePos_Calc_Beg(const QPoint &point);
    bool MousePos_Calc_End(const QPoint &point);
    // Page x of a client x (-1 left of the text) and the row under a client y (-1 below
    // the rows).
    int Mouse_GetCol(int x) const;
    int Mouse_GetRow(int y) const;
    // The URL, Hanja run and kana run under a client point (see selection()).
    bool Url_Check(int x, int y) { return m_input->Url_Check(x, y); }
    bool UrlCheck_String(int x, int y, const std::function<bool(char16_t)> &pred, TMuUrlInfo &range)
    {
        return m_input->UrlCheck_String(x, y, pred, range);
    }
    bool Hanja_Check(int x, int y) { return m_input->Hanja_Check(x, y); }
    bool Japan_Check(int x, int y) { return m_input->Japan_Check(x, y); }

    void Block_Init() { m_select.Block_Init(); }
    void Block_Calc() { m_select.Block_Calc(m_layout); }
    void Block_Calc(int pos, bool isEnd) { m_select.Block_Calc(m_layout, pos, isEnd); }
    // Selection ends as text positions; -1 when none.
    int GetSelStart() const { return m_select.GetSelStart(GetTextSize()); }
    int GetSelEnd() const { return m_select.GetSelEnd(GetTextSize()); }
    void SetSelStart(int pos)
    {
        if (m_select.SetSelStart(m_layout, pos, GetTextSize()) == TMuViewSelect::Change::Redraw)
            Draw(false);
    }
    void SetSelEnd(int pos)
    {
        if (m_select.SetSelEnd(m_layout, pos, GetTextSize()) == TMuViewSelect::Change::Redraw)
            Draw(false);
    }
    // Arms a selection: the next left press starts one. False without a document.
    bool BlockBegin()
    {
        if (!GetTextData())
            return false;
        m_select.Armed = true;
        return true;
    }
    bool BlockCheck() const { return m_select.BlockCheck(); }
    bool SelectAll(bool redraw = true);
    bool SelectNone(bool redraw = true)
    {
        resetSelection();
        if (redraw)
            Draw(false);
        return true;
    }
    // Copies SelectText without marks to the clipboard and emits BlockCopied.
    void CopyToClipboard();
    // Removes the selected units from the text (ruby and image tables stay), keeps the top
    // row and sets Modified. False without a selection or when the text does not fit memory.
    bool ClearSelection();
    // The selection, the column block and the ranges under the mouse, as painting needs them.
    const TMuViewSelect &selection() const { return m_select; }
    const TMuViewInput &input() const { return *m_input; }

    // One step of the font size (points, 8 to 96, system fonts), the line spacing (0 to
    // 200 percent) and the character spacing (0 to 10 pixels); false when refused.
    bool FontSizeIncDec(int delta);
    bool FontSizeInc() { return FontSizeIncDec(1); }
    bool FontSizeDec() { return FontSizeIncDec(-1); }
    bool LineSpaceIncDec(int delta);
    bool LineSpaceInc() { return LineSpaceIncDec(5); }
    bool LineSpaceDec() { return LineSpaceIncDec(-5); }
    bool CharSpaceIncDec(int delta);
    bool CharSpaceInc() { return CharSpaceIncDec(1); }
    bool CharSpaceDec() { return CharSpaceIncDec(-1); }

protected:
    void mousePressEvent(QMouseEvent *event) override { m_input->mousePressEvent(event); }
    // The second press of a double click; Click tells the double click by its timing.
    void mouseDoubleClickEvent(QMouseEvent *event) override { m_input->mousePressEvent(event); }
    void mouseMoveEvent(QMouseEvent *event) override { m_input->mouseMoveEvent(event); }
    void mouseReleaseEvent(QMouseEvent *event) override { m_input->mouseReleaseEvent(event); }
    void wheelEvent(QWheelEvent *event) override { m_input->wheelEvent(event); }
    void keyPressEvent(QKeyEvent *event) override { m_input->keyPressEvent(event); }
    void keyReleaseEvent(QKeyEvent *event) override { m_input->keyReleaseEvent(event); }
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

    // The size handler: re-wraps when the width at the window width changed enough.
    void WMSize();
    void CMFontChanged();
    void CMColorChanged();

private:
    class BatchGuard;

    void raiseChange();
    bool raiseGesture(const TMuGestureInfo &info)
    {
        return m_client && !m_destroying && m_client->viewGesture(this, info);
    }
    void raiseDraw();
    void stopAutoScroll() { m_autoScroller.stop(); }
    // Stops auto scroll without raising its events.
    void haltAutoScroll() { m_autoScroller.halt(); }
    void syncRenderStyle();
    // Painting highlights what the selection state holds.
    void syncRenderMarks();
    TMuScrollFrame scrollFrame() const;
    void fitComposite();
    // The page (text buffer, clipping, centre line, overlay) drawn onto a canvas of this size.
    void composeOnto(QPainter &canvas, QSize size);
    void onScrollBarAction(Qt::Orientation orientation, int action);
    void resetSelection();
    void applyFrame();
    void applyMetrics();
    void syncLayoutInputs();
    QSize clientSize() const;
    void finishBatch();
    // Forgets the text work a batch has asked for (a document just decoded and laid out).
    void clearBatchWork() { m_textBatch = m_decodeAsked = m_rowsOnly = false; }
    // Does the render and the composition that Draw and Paint left for the next paint.
    void flushPainting();
    bool canRenderNow() const { return isEnabled() && m_updateCount == 0; }
    // Runs store inside a layout batch or a text batch (closed also when store throws).
    template <typename Store> void layoutBatch(Store store);
    template <typename Store> void textBatch(Store store);
    // Replaces the document by what store puts into the model, the top row kept.
    template <typename Store> void replaceText(Store store);
    // Stores value into field inside a layout or text batch; an unchanged value does nothing.
    template <typename T> void setLayoutField(T &field, const std::type_identity_t<T> &value);
    template <typename T> void setTextField(T &field, const std::type_identity_t<T> &value);
    // Stores a wrap setting and re-wraps the rows; an unchanged value does nothing.
    template <typename T> void setWrapField(T &field, const std::type_identity_t<T> &value);
    // The wrap settings re-wrap the rows without decoding again.
    void rewrapRows();
    void marginsChanged(QMargins &target, const QMargins &margins);

    TMuTextModel m_model;
    TMuViewLoad m_load{*this, *this};
    TMuViewTextJob m_textJobs{*this, m_load};
    // The size of the page once a long document shows.
    QSize expectedPageSize() const;
    // Stops a running load and empties the view for a new one; the position event
    // to hand to the model.
    TMuTextModel::GetPosEvent beginLoad();
    void finishLoad(bool ok, int start, TMuTextLayout *rows = nullptr);
    // TMuViewLoadHost
    TMuTextModel &loadModel() override { return m_model; }
    const TMuTextLayout &loadLayout() override;
    int loadTopRow() const override { return m_row; }
    bool loadBufferSizes(QSize &text, QSize &page) override;
    void loadAdoptBuffers(QImage &text, QImage &page) override;
    int loadShowFirstPage(TMuTextModel &first, TMuTextLayout *rows, int start) override;
    void loadFirstPageShown() override;
    void loadDropFirstPage() override
    {
        resetSelection();
        Line_Clear();
    }
    void loadFinish(bool ok, int start, TMuTextLayout *rows) override { finishLoad(ok, start, rows); }
    void loadRedecode(TMuEncodeType type) override;
    void loadProgressed(int percent) override { emit LoadProgressed(this, percent); }
    void loadEnded(bool ok) override { emit LoadFinished(this, ok); }
    void textFinish(TMuTextModel &result, TMuTextLayout *rows) override;
    void textEnded(TMuTextJobEnd end) override { m_textJobs.ended(end); }
    void textProgressed(int percent) override { emit TextJobProgressed(this, percent); }
    // TMuViewTextJobHost
    TMuTextModel &jobModel() override { return m_model; }
    TMuTextState jobState() const override
    {
        return {m_model.EncodeType, m_model.Options, m_layout.options(), m_layout.sharedMetrics().get(),
                clientSize().width()};
    }
    bool jobAllowed() const override { return !m_destroying && !IsLoading() && isEnabled() && GetTextData(); }
    void jobSyncInputs() override { syncLayoutInputs(); }
    void jobPutBack(const TMuTextState &back) override
    {
        m_model.EncodeType = back.encode;
        m_model.Options = back.options;
        m_layout.options() = back.layout;
    }
    void jobStopAutoScroll() override { stopAutoScroll(); }
    void jobRedrawKept() override
    {
        SetPageInfo(true);
        UpdateScrollBar();
        Draw(false);
    }
    void jobRewrap() override { rewrapRows(); }
    void jobRunBatch() override;
    void jobChanged() override { raiseChange(); }
    void jobStarted() override { emit TextJobStarted(this); }
    void jobFinished(TMuTextJobEnd end) override { emit TextJobFinished(this, end); }
    // TMuAutoScrollHost
    bool autoScrollStep(int code) override { return VScrollBarScroll(code, 0, false); }
    bool autoScrollRow() override { return Text_ScrollDown(true); }
    void autoScrollPaint() override { Paint(); }
    int autoScrollRowBand() const override { return m_layout.rowHeight() + m_layout.rowGap(); }
    void autoScrollSwitched(bool on) override;
    bool autoScrollAlive() const override { return !m_destroying; }
    // TMuViewInputHost
    TMuInputOptions inputOptions() const override;
    TMuViewSelect &inputSelection() override { return m_select; }
    TMuTextLayout &inputLayout() override { return m_layout; }
    const char16_t *inputText(int &length) const override
    {
        length = GetTextSize();
        return GetTextData();
    }
    QSize inputClientSize() const override { return viewport()->size(); }
    int inputTopRow() const override { return m_row; }
    int inputCol() const override { return m_col; }
    bool inputLoading() const override { return IsLoading(); }
    bool inputWindowMoveEnabled() const override { return WindowMoveEnabled; }
    void inputSetWindowMoveEnabled(bool on) override { WindowMoveEnabled = on; }
    void inputStartWindowMove() override;
    void inputTakeFocus() override { setFocus(Qt::MouseFocusReason); }
    bool inputScroll(int code) override { return VScrollBarScroll(code, 0, true); }
    bool inputPage(int action) override;
    bool inputScrollColumn(int delta) override;
    void inputSetRow(int row) override { SetRow(row); }
    void inputResetTurbo() override { ResetTurboScroll(); }
    void inputDraw(bool stopAutoScroll) override { Draw(stopAutoScroll); }
    int inputHitTest(QPoint point, int &row, int &x) override { return MousePos_Calc(point, row, x); }
    bool inputSelectFrom(QPoint point) override { return MousePos_Calc_Beg(point); }
    bool inputSelectTo(QPoint point) override { return MousePos_Calc_End(point); }
    void inputSelectNone() override { SelectNone(true); }
    void inputCopySelection() override { CopyToClipboard(); }
    bool inputHasPopup() const override { return m_popupMenu != nullptr; }
    void inputPopup(QPoint point) override;
    bool inputFontSize(int delta) override
    {
        return clientSteps(TMuSettingStep::FontSize, delta) || FontSizeIncDec(delta);
    }
    bool inputLineSpace(int delta) override
    {
        return clientSteps(TMuSettingStep::LineSpace, delta) || LineSpaceIncDec(delta);
    }
    bool inputCharSpace(int delta) override
    {
        return clientSteps(TMuSettingStep::CharSpace, delta) || CharSpaceIncDec(delta);
    }
    void inputTabSize(int columns) override
    {
        if (!clientSteps(TMuSettingStep::TabSize, columns))
            SetTabSize(columns);
    }
    bool clientSteps(TMuSettingStep step, int value)
    {
        return m_client && m_client->viewSettingStep(this, step, value);
    }
    bool inputMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
    bool inputMouseMove(Qt::KeyboardModifiers shift, int x, int y) override
    {
        return m_client && m_client->viewMouseMove(this, shift, x, y);
    }
    bool inputMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override
    {
        return m_client && m_client->viewMouseUp(this, button, shift, x, y);
    }
    bool inputClick(bool doubleClick) override { return m_client && m_client->viewClick(this, doubleClick); }
    bool inputWheel(Qt::KeyboardModifiers shift, int delta, QPoint point) override
    {
        return m_client && m_client->viewMouseWheel(this, shift, delta, point);
    }
    void inputKeyDown(int &key, Qt::KeyboardModifiers shift) override
    {
        if (m_client)
            m_client->viewKeyDown(this, key, shift);
    }
    void inputKeyUp(int &key, Qt::KeyboardModifiers shift) override
    {
        if (m_client)
            m_client->viewKeyUp(this, key, shift);
    }
    void inputKeyPress(QChar &key) override { KeyPress(key); }
    bool inputOpensUrls() const override;
    void inputOpenUrl(const QString &url) override { emit UrlClicked(this, url); }
    void inputWindowCommand(int action) override;
    void inputLeaveDocument(bool forward) override { RequestNeighbour(forward); }
    // Takes rows wrapped on another thread when they fit the view as it is now.
    bool adoptRows(TMuTextLayout *rows);
    // What every new set of rows brings: before, the drawn state is dropped and the
    // layout's inputs brought up to date; after, the counters and the scroll bar.
    void beforeNewRows();
    void afterNewRows();
    TMuTextLayout m_layout;
    std::shared_ptr<const TMuGlyphMetrics> m_metricsOverride;

    // Update state: the shared counter; whether a text batch was asked for inside the
    // outermost batch, whether a text setting asked for decoding, and whether the wrap
    // settings asked for new rows only.
    int m_updateCount = 0;
    bool m_textBatch = false;
    bool m_decodeAsked = false;
    bool m_rowsOnly = false;
    bool m_destroying = false;
    TMuViewClient *m_client = nullptr;
    bool m_holdChanged = false;
    bool m_holdDrawn = false;

    // Painting state: the page is to be rendered again, the composite assembled again.
    bool m_renderPending = true;
    bool m_composePending = true;
    mutable TMuViewCounts m_counts;
    int m_decodeBase = 0;
    int m_textJobBase = 0;

    QMenu *m_popupMenu = nullptr;
    TMuHanLib *m_hanLib = nullptr;
    bool m_ctl3D = true;
    TMuBorderStyle m_borderStyle = bsSingle;
    TMuBorderStyle m_borderBeforeFullScreen = bsSingle;
    TScrollStyle m_scrollBars = ssBoth;
    TMuDrawType m_drawType = dtAuto;
    TMuFontType m_fontType = ftTTF;
    TMuFontSmoothType m_fontSmoothType = fstDefault;
    bool m_transparent = false;
    bool m_scrollHorz = false;
    bool m_pageClipping = false;
    bool m_pageLastLine = false;
    Qt::PenStyle m_splitLineStyle = Qt::DotLine;
    int m_splitLineThick = 1;
    int32_t m_splitLineColor = 0xFFFFFF;
    bool m_splitLineColorUser = false;
    bool m_epubFontUse = false;
    QString m_epubFontFile;
    int m_accelRatio = 1;
    bool m_hanjaMode = false;
    bool m_hanjaHelp = false;
    bool m_japanMode = false;
    bool m_japanHelp = false;
    bool m_showScrollBar = false;
    bool m_showScrollBarFull = false;
    int m_dblClickTime = 300;

    int m_row = 0;
    int m_col = 0;
    QStringList m_textLines;
    TMuViewSelect m_select;
    std::unique_ptr<TMuViewInput> m_input;

    TMuHash m_viewPos{1024};
    TMuViewRender m_render{m_layout, m_model};
    TMuViewScroll m_scroll;
    TMuViewAutoScroll m_autoScroller{*this, m_scroll};
    QImage m_composite;
    // Guards against the viewport resizes that showing or hiding a bar causes.
    bool m_updatingBars = false;
    bool m_resizeWhileUpdatingBars = false;

    int m_baseHeight = 4096;
    int m_lastLayoutWidth = 0;
    QString m_tempPath;
    QStringList m_tempFiles;
};
