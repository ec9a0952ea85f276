#include "app/SaveJob.h"

#include "platform/SafeFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace {

constexpr qint64 kCopyBytes = qint64(1) << 20;

// Copies the file's own bytes into the writer: what an append keeps.
bool copyInto(const QString &path, SafeFile::Writer &writer, const std::atomic_bool *stop)
{
    QFile old(path);
    if (!old.exists())
        return true;
    if (!old.open(QIODevice::ReadOnly))
        return false;
    while (!old.atEnd()) {
        if (stop && stop->load())
            return false;
        const QByteArray block = old.read(kCopyBytes);
        if (old.error() != QFileDevice::NoError || !writer.write(block))
            return false;
    }
    return true;
}

} // namespace

TSaveResult SaveJob_Write(const TSaveOrder &order, const std::atomic_bool *stop, std::atomic_int *percent)
{
    TSaveResult result;
    // No path: the name holds a NUL, or no link reaches it.
    result.failure = SafeFile::TWriteFailure::Other;
    SafeFile::Writer writer(order.path);
    if (order.path.isEmpty())
        return result;
    if (!writer.open()) {
        result.failure = writer.failure();
        return result;
    }
    if (order.append && !copyInto(order.path, writer, stop)) {
        result.stopped = stop && stop->load();
        if (writer.failure() != SafeFile::TWriteFailure::None)
            result.failure = writer.failure();
        return result;
    }
    // An append goes on in the file's own text: the mark the writer begins with stays out.
    size_t skip = order.append ? MuTextWriter_Mark(order.format).size() : 0;
    const qint64 total = qint64(order.text.size());
    qint64 units = 0;
    bool failed = false;
    const TTextEncodeResult encoded = MuTextWriter_Encode(
        order.text, order.format,
        [&](const char *data, size_t size) {
            const size_t skipped = std::min(skip, size);
            skip -= skipped;
            if (!writer.write(QByteArrayView(data + skipped, qsizetype(size - skipped)))) {
                failed = true;
                return false;
            }
            // Roughly: the bytes of a block follow its units.
            units = std::min(total, units + qint64(size) / 2 + 1);
            if (percent && total > 0)
                percent->store(int(units * 100 / total));
            return true;
        },
        stop);
    result.fits = encoded.fits;
    result.unfitIndex = encoded.unfitIndex;
    result.unfitChar = encoded.unfitChar;
    result.stopped = encoded.stopped && !failed;
    if (failed)
        result.failure = writer.failure();
    if (!encoded.fits || encoded.stopped)
        return result;
    result.written = writer.commit();
    result.failure = result.written ? SafeFile::TWriteFailure::None : writer.failure();
    return result;
}

// ---- The job --------------------------------------------------------------------------------

struct TSaveJob::State {
    TSaveOrder order;
    std::atomic_bool stop{false};
    std::atomic_int percent{0};
    TSaveResult result;
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
};

TSaveJob::TSaveJob(QObject *owner) : QObject(owner)
{
    m_poll.setInterval(kProgressMs);
    connect(&m_poll, &QTimer::timeout, this, [this] { emit Progressed(Progress()); });
}

TSaveJob::~TSaveJob()
{
    if (!m_state)
        return;
    m_state->stop = true;
    std::unique_lock<std::mutex> hold(m_state->lock);
    m_state->ended.wait(hold, [this] { return m_state->done; });
}

int TSaveJob::Progress() const
{
    return m_state ? m_state->percent.load() : 0;
}

bool TSaveJob::Start(TSaveOrder order)
{
    if (m_state)
        return false;
    auto state = std::make_shared<State>();
    state->order = std::move(order);
    m_state = state;
    m_poll.start();
    const QPointer<TSaveJob> self(this);
    QThreadPool::globalInstance()->start([state, self] {
        TSaveResult result = SaveJob_Write(state->order, &state->stop, &state->percent);
        {
            const std::lock_guard<std::mutex> hold(state->lock);
            state->result = result;
            state->done = true;
        }
        state->ended.notify_all();
        // The end is told on the window's thread, to a job that may be gone by then.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [state, self] {
                if (self && self->m_state == state)
                    self->finish();
            },
            Qt::QueuedConnection);
    });
    return true;
}

void TSaveJob::finish()
{
    m_poll.stop();
    const TSaveResult result = m_state->result;
    m_state.reset();
    emit Finished(result);
}
