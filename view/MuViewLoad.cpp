#include "view/MuViewLoad.h"

#include "core/JobPool.h"
#include "core/Mufilebase.h"
#include "core/MulibFileType.h"
#include "core/MuutilHtml.h"
#include "view/MuGlyphMetrics.h"
#include "view/MuPageBuffer.h"
#include "view/MuTextLayout.h"

#include <QFile>
#include <QMutexLocker>
#include <QObject>

#include <algorithm>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <exception>
#include <mutex>
#include <new>
#include <utility>

// What a load on another thread works on: a model of its own, so that the view's
// model stays the window's alone, with the view's container tree while it runs. The
// job outlives a view that goes while it runs: the worker then ends it alone.
struct TMuViewLoad::Job {
    TMuLoadControl control;
    TMuTextModel model;
    QString path;
    TMuEncodeType type = ttAuto;
    int maxSize = 0;
    int start = 0;
    bool ok = false;
    // The first layout: the view's metrics, and in rows the view's layout inputs until
    // the worker replaces them by the rows it made (null when the metrics cannot be
    // used there).
    std::shared_ptr<const TMuGlyphMetrics> metrics;
    std::unique_ptr<TMuTextLayout> rows;
    // Guards rows while the view may still bring its inputs up to date (the first page
    // can show a scroll bar, which narrows the view), until the worker takes them.
    std::mutex rowsLock;
    bool inputsTaken = false;
    std::function<void(bool ok)> done;
    // A text job: its work on the copy in model, and how far the work's own step is.
    TMuTextJobWork textWork;
    bool arranges = false;
    std::atomic_int textPercent{0};
    TMuTextJobEnd textEnd = TMuTextJobEnd::Cancelled;
    // The rows could not be had for want of memory.
    bool rowsShort = false;
    // The first screenful, made from the start of the file before the rest is read:
    // a document of its own and its rows. Written by the worker before it posts the
    // page to the view, read only by the view after.
    std::unique_ptr<TMuTextModel> firstModel;
    std::unique_ptr<TMuTextLayout> firstRows;
    int64_t fileSize = 0;
    // The page buffers the first paint needs, made and touched on another thread while
    // the start is decoded: fresh memory costs a page fault per page on first use.
    std::mutex buffersLock;
    QImage textBuffer;
    QImage composite;
    // The view's load to tell of the end and the view's object it is posted through;
    // cleared (under the lock) when the view lets the job go, so that the worker never
    // posts to a view that is gone.
    std::mutex receiverLock;
    TMuViewLoad *receiver = nullptr;
    QObject *context = nullptr;

    void runText()
    {
        // Let go before it began: a setting changed again at once.
        if (control.Cancelled())
            return;
        try {
            control.Step = int(arranges ? TMuLoadStep::None : TMuLoadStep::Decode);
            const bool apply = textWork(model, control, textPercent);
            if (control.Cancelled())
                return;
            // A copy left without its text by a block it could not get never replaces
            // the document.
            if (model.ShortOfMemory())
                throw std::bad_alloc();
            if (!apply || !model.GetTextData()) {
                textEnd = TMuTextJobEnd::Refused;
                return;
            }
            wrapRows();
            if (rowsShort)
                throw std::bad_alloc();
            if (!control.Cancelled())
                textEnd = TMuTextJobEnd::Applied;
        } catch (const std::bad_alloc &) {
            textEnd = TMuTextJobEnd::NoMemory;
        } catch (const std::exception &) {
            textEnd = TMuTextJobEnd::Refused;
        }
        if (textEnd != TMuTextJobEnd::Applied) {
            model.Free();
            rows.reset();
        }
    }

    void run()
    {
        try {
            control.Step = int(TMuLoadStep::Resolve);
            ok = model.ResolveLoad(path) && !control.Cancelled();
            if (ok && makeFirstPage())
                post(&TMuViewLoad::showFirstPage);
            control.Step = int(TMuLoadStep::Read);
            ok = ok && model.ReadDocument(path, type, maxSize, &control) && !control.Cancelled();
        } catch (const std::exception &) {
            ok = false;
        }
        if (!ok) {
            model.Free();
            return;
        }
        wrapRows();
    }

    // Hands the job to a member of the view on the view's thread, unless the view let it go.
    void post(void (TMuViewLoad::*handler)(const Job *))
    {
        const std::lock_guard<std::mutex> lock(receiverLock);
        if (TMuViewLoad *load = receiver) {
            const Job *id = this;
            // Posted to the view's thread; dropped by Qt if the view goes first.
            QMetaObject::invokeMethod(
                context, [load, id, handler] { (load->*handler)(id); }, Qt::QueuedConnection);
        }
    }

    // Decodes and lays out the start of a large plain file, enough for the first
    // screenful at the position asked for. Only where the start decodes to the start
    // of the whole text: not for HTML (its conversion reads the whole), pictures,
    // song texts or UTF-16, nor when the position lies far into the file.
    bool makeFirstPage()
    {
        constexpr int64_t kFirstBytes = 256 << 10;
        const QString &file = model.DocumentPath();
        if (!rows || !metrics || model.Options.ViewHtml || TMuFileBase::isImageFile(file, false) ||
            TMuFileBase::getFileTypeEx(file) == MuFileTypes::TYPE_HTML || FileType_Check(file) == 5)
            return false;
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        const int64_t size = maxSize > 0 ? std::min<int64_t>(maxSize, in.size()) : in.size();
        // A position counts units, and no byte encoding read here gives more units than bytes.
        const int64_t want = kFirstBytes + 3 * int64_t(std::max(start, 0));
        if (want > size / 2)
            return false;
        QByteArray head = in.read(want);
        // Cut after a line end, which no byte encoding read here has inside a character.
        const qsizetype cut = head.lastIndexOf('\n');
        if (cut <= 0 || control.Cancelled())
            return false;
        head.truncate(cut + 1);
        auto first = std::make_unique<TMuTextModel>();
        first->Options = model.Options;
        first->EncodeType = type == ttKeep ? (model.EncodeType == ttKeep ? ttAuto : model.EncodeType) : type;
        // The whole read holds the marks of the program's tables and those its ruby step
        // writes; the start holds the same, so that its rows are as tall as the final ones.
        {
            QMutexLocker lock(&MuUtils::htmlMarksLock());
            first->SetRubyText(MuUtils::MuLib_isRubyText());
            first->SetImgText(MuUtils::MuLib_isImgText());
        }
        first->SetRawData(head.constData(), int(head.size()));
        if (!first->Text_Indent(false) || first->EncodeType == ttUnicode ||
            first->EncodeType == ttUnicode_Big)
            return false;
        if (start > 0 && start + 8192 > first->GetTextSize())
            return false;
        std::shared_ptr<const TMuGlyphMetrics> own = metrics->cloneForThread();
        if (!own)
            return false;
        auto layout = rows->copyInputs(std::move(own));
        layout->setStopFlag(&control.Cancel);
        layout->setSingleByte(first->EncodeType == ttAscii);
        layout->setRubyShown(first->Options.RubyUse && first->IsRubyText());
        layout->setImagesInline(first->Options.ImageUse && first->IsImgText());
        layout->Line_Calc(first->GetTextData(), first->GetTextSize(), -1);
        layout->setStopFlag(nullptr);
        if (control.Cancelled())
            return false;
        firstModel = std::move(first);
        firstRows = std::move(layout);
        fileSize = size;
        return true;
    }

    void wrapRows()
    {
        std::shared_ptr<const TMuGlyphMetrics> own = metrics ? metrics->cloneForThread() : nullptr;
        if (!own) {
            rows.reset();
            return;
        }
        control.Step = int(TMuLoadStep::Layout);
        try {
            std::unique_ptr<TMuTextLayout> layout;
            {
                const std::lock_guard<std::mutex> lock(rowsLock);
                inputsTaken = true;
                layout = rows->copyInputs(std::move(own));
            }
            layout->setStopFlag(&control.Cancel);
            layout->setSingleByte(model.EncodeType == ttAscii);
            layout->setRubyShown(model.Options.RubyUse && model.IsRubyText());
            layout->setImagesInline(model.Options.ImageUse && model.IsImgText());
            layout->Line_Calc(model.GetTextData(), model.GetTextSize(), -1);
            layout->setStopFlag(nullptr);
            const std::lock_guard<std::mutex> lock(rowsLock);
            rows = std::move(layout);
        } catch (const std::bad_alloc &) {
            rows.reset();
            rowsShort = true;
        }
    }

    void prepareBuffers(QSize textSize, QSize compositeSize)
    {
        if (control.Cancelled())
            return;
        QImage text = MuPageBuffer::make(textSize);
        text.fill(0);
        QImage page = MuPageBuffer::make(compositeSize);
        page.fill(0);
        const std::lock_guard<std::mutex> lock(buffersLock);
        textBuffer = std::move(text);
        composite = std::move(page);
    }

    // What a worker leaves of a job that found no memory at its start: for a job the pool
    // cannot run.
    void endShortOfMemory()
    {
        ok = false;
        textEnd = TMuTextJobEnd::NoMemory;
        if (textWork)
            model.Free();
        else
            model.FailLoad(TMuTextModel::ErrorNoMemory);
        rows.reset();
    }

    void release()
    {
        control.Cancel = true;
        const std::lock_guard<std::mutex> lock(receiverLock);
        receiver = nullptr;
        context = nullptr;
    }
};

namespace {

// Whether the two texts hold the same first length units.
bool sameStart(const TMuTextModel &first, const TMuTextModel &whole, int length)
{
    if (length > first.GetTextSize() || length > whole.GetTextSize())
        return false;
    return std::equal(first.GetTextData(), first.GetTextData() + length, whole.GetTextData());
}

// Gives the heap's free pages back to the system: the large blocks a text job freed
// (and the small ones its worker's arena kept) would otherwise stay resident.
// Under AddressSanitizer the heap is the sanitizer's own: glibc's is never set up, and
// trimming it from two workers at once would set it up twice.
void giveMemoryBack()
{
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    malloc_trim(0);
#endif
}

} // namespace

TMuViewLoad::TMuViewLoad(TMuViewLoadHost &host, QObject &context) : m_host(host), m_context(context)
{
    m_progressTimer.setInterval(100);
    QObject::connect(&m_progressTimer, &QTimer::timeout, [this] { reportProgress(); });
    m_quietTimer.setSingleShot(true);
    m_quietTimer.setInterval(kQuietMs);
    QObject::connect(&m_quietTimer, &QTimer::timeout, [this] { launchWaitingText(); });
}

TMuViewLoad::~TMuViewLoad()
{
    // The host is going too: the worker ends alone and tells no one.
    if (m_job)
        m_job->release();
}

bool TMuViewLoad::start(const TDocAddress &address, TMuEncodeType encodeType, int pos, int maxSize,
                        const TMuTextModel::GetPosEvent &askHost, std::function<void(bool ok)> done)
{
    TMuTextModel &model = m_host.loadModel();
    auto job = std::make_shared<Job>();
    job->start = pos;
    try {
        model.PrepareLoad(address, job->start, askHost);
    } catch (const std::exception &) {
        model.Free();
        m_host.loadFinish(false, job->start, nullptr);
        return false;
    }

    job->type = encodeType;
    job->maxSize = maxSize;
    job->done = std::move(done);
    job->model.Options = model.Options;
    job->model.EncodeType = model.EncodeType;
    job->model.SetBlockHook(model.GetBlockHook());
    job->model.SetAllocLimit(model.AllocLimit());
    job->model.SetAddress(model.Address());
    job->model.SetOwner(model.Owner());
    job->model.NodeMan().swapTree(model.NodeMan());
    job->model.NodeMan().setWorkControl(&job->control);
    m_textAsked = false;
    m_encodeChosen.reset();
    launch(job, &Job::run);
    QSize text;
    QSize page;
    // Without a thread for them the view makes its buffers itself when it shows the document.
    if (m_host.loadBufferSizes(text, page))
        (void)JobPool::start([job, text, page] { job->prepareBuffers(text, page); });
    return true;
}

void TMuViewLoad::adoptBuffers(Job &job)
{
    const std::lock_guard<std::mutex> lock(job.buffersLock);
    m_host.loadAdoptBuffers(job.textBuffer, job.composite);
    job.textBuffer = QImage();
    job.composite = QImage();
}

void TMuViewLoad::showFirstPage(const Job *id)
{
    if (!m_job || m_job.get() != id || !m_job->firstModel)
        return;
    // The listeners of the first page may end the load.
    const std::shared_ptr<Job> keep = m_job;
    Job &job = *keep;
    // Made with the settings the load began with: a text setting changed since then
    // waits for the whole text.
    if (m_textAsked) {
        job.firstModel.reset();
        job.firstRows.reset();
        return;
    }
    m_partial.shown = true;
    m_partial.fileSize = job.fileSize;
    const bool sameMetrics = job.metrics == m_host.loadLayout().sharedMetrics();
    m_partial.row = m_host.loadShowFirstPage(*job.firstModel, sameMetrics ? job.firstRows.get() : nullptr, job.start);
    job.firstModel.reset();
    job.firstRows.reset();
    {
        const std::lock_guard<std::mutex> lock(job.rowsLock);
        if (!job.inputsTaken)
            job.rows = m_host.loadLayout().copyInputs(nullptr);
    }
    adoptBuffers(job);
    m_host.loadFirstPageShown();
}

void TMuViewLoad::dropFirstPage()
{
    if (!m_partial.shown)
        return;
    m_partial = {};
    m_host.loadDropFirstPage();
}

void TMuViewLoad::noteTextAsked()
{
    if (running())
        m_textAsked = true;
}

void TMuViewLoad::noteEncodeChosen(TMuEncodeType type)
{
    if (running())
        m_encodeChosen = type;
}

void TMuViewLoad::complete(const Job *id)
{
    // A load dropped for a later one (or for the view's end) reports nothing.
    if (!m_job || m_job.get() != id)
        return;
    m_progressTimer.stop();
    // The worker is past its last use of the job: it posted this under the lock.
    const std::shared_ptr<Job> job = std::move(m_job);
    if (job->textWork) {
        completeText(job);
        return;
    }
    TMuTextModel &model = m_host.loadModel();
    // The load's container tree comes back into the view's model.
    job->model.NodeMan().setWorkControl(nullptr);
    model.NodeMan().swapTree(job->model.NodeMan());
    m_cancelled = job->control.Cancelled();
    const bool ok = job->ok && !m_cancelled;
    // Where the reader went on the first page stays the place, not the one asked for:
    // kept as a position in the text, which holds in the whole text as long as the text
    // up to it reads the same there, even when the whole text's verdict on the encoding
    // differs from the first page's (an ASCII start of a UTF-8 text reads alike in both).
    int start = job->start;
    const TPartialPage partial = m_partial;
    const int row = m_host.loadTopRow();
    m_movedWhileLoading = false;
    if (ok && partial.shown && row != partial.row) {
        const int place = m_host.loadLayout().GetPos(row);
        m_movedWhileLoading = place >= 0 && sameStart(m_host.loadModel(), job->model, place);
        if (m_movedWhileLoading)
            start = place;
    }
    // The reader's encoding, or else the load's verdict.
    const TMuEncodeType chosen = m_encodeChosen.value_or(job->model.EncodeType);
    m_encodeChosen.reset();
    dropFirstPage();
    if (ok) {
        model.TakeDocument(job->model);
        model.FinishLoad(start);
    } else {
        model.Free();
        if (!m_cancelled)
            model.TakeDocument(job->model); // brings the reason along
    }
    // A text setting changed during the load: the whole text follows it.
    const bool redecode = ok && m_textAsked;
    m_textAsked = false;
    const bool sameMetrics = job->metrics == m_host.loadLayout().sharedMetrics();
    m_host.loadFinish(ok, start, ok && sameMetrics && !redecode ? job->rows.get() : nullptr);
    if (ok)
        adoptBuffers(*job);
    if (redecode)
        m_host.loadRedecode(chosen);
    if (job->done)
        job->done(ok);
    m_host.loadEnded(ok);
}

bool TMuViewLoad::isTextJob() const
{
    return m_job && m_job->textWork;
}

bool TMuViewLoad::textArranges() const
{
    return textRunning() && m_job->arranges;
}

void TMuViewLoad::startText(std::function<void(TMuTextModel &copy)> prepare, TMuTextJobWork work,
                            bool arranges, bool afterQuiet)
{
    cancelText(true);
    auto job = std::make_shared<Job>();
    job->textWork = std::move(work);
    job->arranges = arranges;
    if (afterQuiet || stoppedAlive()) {
        // The document is copied at the launch, as it is then: the keys may change it still.
        m_job = std::move(job);
        m_waitingPrepare = std::move(prepare);
        m_lastProgress = -1;
        m_progressTimer.start();
        m_quietTimer.start(afterQuiet ? kQuietMs : kDrainMs);
        return;
    }
    prepare(job->model);
    ++m_textLaunches;
    launch(job, &Job::runText);
}

void TMuViewLoad::launchWaitingText()
{
    if (!textRunning() || !m_waitingPrepare)
        return;
    if (stoppedAlive()) {
        m_quietTimer.start(kDrainMs);
        return;
    }
    const std::function<void(TMuTextModel &)> prepare = std::exchange(m_waitingPrepare, nullptr);
    prepare(m_job->model);
    ++m_textLaunches;
    launch(m_job, &Job::runText);
}

void TMuViewLoad::launch(const std::shared_ptr<Job> &job, void (Job::*work)())
{
    // The inputs of the layout as they are now; the rows are taken only if they are
    // still the view's when the job ends.
    m_quietTimer.stop();
    m_waitingPrepare = nullptr;
    const TMuTextLayout &layout = m_host.loadLayout();
    job->metrics = layout.sharedMetrics();
    job->rows = layout.copyInputs(nullptr);
    job->receiver = this;
    job->context = &m_context;
    m_job = job;
    m_lastProgress = -1;
    m_progressTimer.start();
    const bool runs = JobPool::start([job = job, work]() mutable {
        ((*job).*work)();
        job->post(&TMuViewLoad::complete);
        // The worker may hold the last share of a job let go: its copies go now, and
        // the memory they took goes back.
        const bool text = bool(job->textWork);
        job.reset();
        if (text)
            giveMemoryBack();
    });
    if (!runs)
        endUnrun(job);
}

void TMuViewLoad::endUnrun(const std::shared_ptr<Job> &job)
{
    // A system that gives no thread is short of memory: the job ends so, on the road a
    // worker's end takes.
    job->endShortOfMemory();
    QMetaObject::invokeMethod(
        &m_context, [this, job] { complete(job.get()); }, Qt::QueuedConnection);
}

void TMuViewLoad::completeText(const std::shared_ptr<Job> &job)
{
    m_progressTimer.stop();
    const TMuTextJobEnd end = job->textEnd;
    if (end == TMuTextJobEnd::Applied) {
        const bool sameMetrics = job->metrics == m_host.loadLayout().sharedMetrics();
        m_host.textFinish(job->model, sameMetrics ? job->rows.get() : nullptr);
        // The document replaced went here: its memory goes back off the view's thread (or,
        // without a thread for it, with the next text job's end).
        (void)JobPool::start([] { giveMemoryBack(); });
    }
    m_host.textEnded(end);
}

void TMuViewLoad::cancelText(bool quiet)
{
    if (!textRunning())
        return;
    m_progressTimer.stop();
    m_quietTimer.stop();
    m_waitingPrepare = nullptr;
    letGo();
    if (!quiet)
        m_host.textEnded(TMuTextJobEnd::Cancelled);
}

void TMuViewLoad::letGo()
{
    // The worker notices the stop at its next block and ends alone.
    m_job->release();
    m_stopped.push_back(m_job);
    m_job.reset();
}

bool TMuViewLoad::stoppedAlive()
{
    std::erase_if(m_stopped, [](const std::weak_ptr<Job> &job) { return job.expired(); });
    return !m_stopped.empty();
}

void TMuViewLoad::cancel()
{
    if (isTextJob())
        cancelText();
    else if (m_job)
        m_job->control.Cancel = true;
}

void TMuViewLoad::clearOutcome()
{
    m_cancelled = false;
    m_movedWhileLoading = false;
}

int TMuViewLoad::progress() const
{
    if (!m_job)
        return -1;
    if (isTextJob()) {
        const int64_t total = m_job->control.Total;
        const int part = total > 0 ? int(std::min<int64_t>(100, m_job->control.Done * 100 / total)) : 0;
        switch (step()) {
        case TMuLoadStep::Decode:
            return m_job->arranges ? 60 + part * 30 / 100 : part * 90 / 100;
        case TMuLoadStep::Layout:
            return 90;
        default:
            return m_job->textPercent * 60 / 100;
        }
    }
    // Reading and decoding count their bytes, each for part of the way; the layout
    // holds the last part, so 100 comes only with the end.
    const int64_t total = m_job->control.Total;
    const int64_t done = m_job->control.Done;
    const int part = total > 0 ? int(std::min<int64_t>(100, done * 100 / total)) : 0;
    switch (step()) {
    case TMuLoadStep::Read:
        return part * 45 / 100;
    case TMuLoadStep::Decode:
        return 45 + part * 45 / 100;
    case TMuLoadStep::Layout:
        return 90;
    default:
        return part;
    }
}

TMuLoadStep TMuViewLoad::step() const
{
    return m_job ? TMuLoadStep(m_job->control.Step.load()) : TMuLoadStep::None;
}

void TMuViewLoad::reportProgress()
{
    const int percent = progress();
    if (percent >= 0 && percent != m_lastProgress) {
        m_lastProgress = percent;
        if (isTextJob())
            m_host.textProgressed(percent);
        else
            m_host.loadProgressed(percent);
    }
}

void TMuViewLoad::supersede()
{
    if (isTextJob()) {
        cancelText();
        return;
    }
    if (!m_job)
        return;
    const std::function<void(bool)> done = std::move(m_job->done);
    stop();
    m_cancelled = true;
    if (done)
        done(false);
    m_host.loadEnded(false);
}

void TMuViewLoad::stop()
{
    if (isTextJob()) {
        cancelText(true);
        return;
    }
    if (!m_job)
        return;
    m_progressTimer.stop();
    // The worker keeps the job (and the container tree it holds) until it notices the
    // stop; nothing here waits for it.
    m_job->release();
    m_job.reset();
    m_textAsked = false;
    m_encodeChosen.reset();
    dropFirstPage();
    m_host.loadModel().Free();
}
