#include "app/SaveJob.h"

#include "platform/SafeFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace {

constexpr qsizetype kBlockUnits = qsizetype(1) << 18;
constexpr qint64 kCopyBytes = qint64(1) << 20;

// The mark a new file of the encoding starts with; none for the others.
QByteArray markOf(TMuEncodeType encode)
{
    switch (encode) {
    case ttUtf8:
        return QByteArrayLiteral("\xEF\xBB\xBF");
    case ttUnicode:
        return QByteArrayLiteral("\xFF\xFE");
    case ttUnicode_Big:
        return QByteArrayLiteral("\xFE\xFF");
    default:
        return {};
    }
}

// The bytes of units in the encoding, or the index of the first unit it cannot hold.
struct TEncoded {
    QByteArray bytes;
    qsizetype unfit = -1;
};

TEncoded encodeBlock(TMuEncodeType encode, std::u16string_view units)
{
    TEncoded out;
    const int n = int(units.size());
    if (encode == ttUnicode || encode == ttUnicode_Big) {
        const bool big = encode == ttUnicode_Big;
        out.bytes.resize(qsizetype(n) * 2);
        for (int i = 0; i < n; ++i) {
            out.bytes[2 * i + (big ? 1 : 0)] = char(units[size_t(i)] & 0xFF);
            out.bytes[2 * i + (big ? 0 : 1)] = char(units[size_t(i)] >> 8);
        }
        return out;
    }
    int count = 0;
    const std::unique_ptr<char[]> bytes = encode == ttKs     ? HanEncode_UnicodeToKs(count, units.data(), n)
                                          : encode == ttKssm ? HanEncode_UnicodeToKssm(count, units.data(), n)
                                          : encode == ttJis  ? HanEncode_UnicodeToJis(count, units.data(), n)
                                          : encode == ttEucJp
                                              ? HanEncode_UnicodeToEucJp(count, units.data(), n)
                                              : HanEncode_UnicodeToUTF8(count, units.data(), n);
    out.bytes = QByteArray(bytes.get(), count);
    int back = 0;
    const std::unique_ptr<char16_t[]> read =
        encode == ttKs      ? HanEncode_KsToUnicode(back, out.bytes.constData(), count)
        : encode == ttKssm  ? HanEncode_KssmToUnicode(back, out.bytes.constData(), count)
        : encode == ttJis   ? HanEncode_JisToUnicode(back, out.bytes.constData(), count)
        : encode == ttEucJp ? HanEncode_EucJpToUnicode(back, out.bytes.constData(), count)
                            : HanEncode_UTF8ToUnicode(back, out.bytes.constData(), count);
    const std::u16string_view again(read.get(), size_t(back));
    if (again != units) {
        size_t i = 0;
        while (i < units.size() && i < again.size() && units[i] == again[i])
            ++i;
        out.unfit = qsizetype(i);
    }
    return out;
}

// The character at a unit index, a surrogate pair read whole.
char32_t characterAt(std::u16string_view text, qsizetype index)
{
    const char16_t unit = text[size_t(index)];
    if (QChar::isHighSurrogate(unit) && size_t(index) + 1 < text.size() &&
        QChar::isLowSurrogate(text[size_t(index) + 1]))
        return QChar::surrogateToUcs4(unit, text[size_t(index) + 1]);
    return unit;
}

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

namespace {

// Encodes the text block by block into the writer (none: only checks that it fits).
TSaveResult encodeInto(const TSaveOrder &order, SafeFile::Writer *writer, const std::atomic_bool *stop,
                       std::atomic_int *percent)
{
    TSaveResult result;
    const std::u16string_view text = order.text;
    std::u16string lines;
    std::vector<qsizetype> origin;
    for (qsizetype from = 0; from < qsizetype(text.size());) {
        if (stop && stop->load()) {
            result.stopped = true;
            return result;
        }
        qsizetype to = std::min(from + kBlockUnits, qsizetype(text.size()));
        // A pair of surrogates, and CR LF, stay in one block.
        if (to < qsizetype(text.size()) &&
            (QChar::isHighSurrogate(text[size_t(to - 1)]) || text[size_t(to - 1)] == u'\r'))
            ++to;
        std::u16string_view block = text.substr(size_t(from), size_t(to - from));
        // Where each unit written comes from in the text, when CRs are added.
        origin.clear();
        if (order.crlf) {
            lines.clear();
            for (qsizetype i = from; i < to; ++i) {
                if (text[size_t(i)] == u'\n' && (i == 0 || text[size_t(i) - 1] != u'\r')) {
                    lines += u'\r';
                    origin.push_back(i);
                }
                lines += text[size_t(i)];
                origin.push_back(i);
            }
            block = lines;
        }
        const TEncoded encoded = encodeBlock(order.encode, block);
        if (encoded.unfit >= 0) {
            const qsizetype index = origin.empty() ? from + encoded.unfit : origin[size_t(encoded.unfit)];
            result.fits = false;
            result.unfitIndex = index;
            result.unfitChar = characterAt(text, index);
            return result;
        }
        if (writer && !writer->write(encoded.bytes))
            return result;
        from = to;
        if (percent)
            percent->store(int(from * 100 / qsizetype(text.size())));
    }
    result.written = true;
    return result;
}

} // namespace

TSaveResult SaveJob_Check(const TSaveOrder &order)
{
    return encodeInto(order, nullptr, nullptr, nullptr);
}

TSaveResult SaveJob_Write(const TSaveOrder &order, const std::atomic_bool *stop, std::atomic_int *percent)
{
    TSaveResult result;
    SafeFile::Writer writer(order.path);
    if (order.path.isEmpty() || !writer.open())
        return result;
    if (order.append) {
        if (!copyInto(order.path, writer, stop)) {
            result.stopped = stop && stop->load();
            return result;
        }
    } else if (order.byteOrderMark && !writer.write(markOf(order.encode))) {
        return result;
    }
    result = encodeInto(order, &writer, stop, percent);
    if (result.written)
        result.written = writer.commit();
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
