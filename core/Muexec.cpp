#include "core/Muexec.h"

#include "platform/SharedMemory.h"

#include <QChar>

#include <climits>
#include <cstring>

namespace {

const QByteArrayView kKind = "exec";

bool isBlank(char16_t u)
{
    return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\v' || u == '\f';
}

// Leading integer of a text of n units, as the C library reads it, saturated.
int leadingInt(const char16_t *text, int n)
{
    int i = 0;
    while (i < n && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        return static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// n, or n - 1 when the unit kept last would be the first half of a pair.
int withoutSplitPair(const char16_t *text, int n, int available)
{
    if (n > 0 && n < available && QChar::isHighSurrogate(text[n - 1]) && QChar::isLowSurrogate(text[n]))
        return n - 1;
    return n;
}

} // namespace

TMuExec::TMuExec(const QString &name) : FName(BlockName(name)) {}

TMuExec::~TMuExec()
{
    Close();
}

QString TMuExec::BlockName(const QString &name)
{
    QString result = name.toLower();
    result.replace(QLatin1Char('/'), QLatin1Char('$'));
    result.replace(QLatin1Char('\\'), QLatin1Char('$'));
    return result;
}

int TMuExec::Open(const QString &name)
{
    if (!name.isEmpty())
        FName = BlockName(name);
    // The block held so far is let go only after the new one is open: as its
    // last holder, letting go first would empty a block that is opened again.
    auto mapping = std::make_unique<SharedMemory>();
    const bool opened = !FName.isEmpty() && mapping->open(kKind, FName, BlockBytes);
    FMapping = opened ? std::move(mapping) : nullptr;
    FValue = Read();
    return FValue;
}

void TMuExec::Close()
{
    FMapping.reset();
    FValue = 0;
}

bool TMuExec::IsOpen() const
{
    return FMapping != nullptr;
}

const char16_t *TMuExec::Units() const
{
    return static_cast<const char16_t *>(FMapping->data());
}

char16_t *TMuExec::Units()
{
    return static_cast<char16_t *>(FMapping->data());
}

// Units before the terminator, looking at no more than limit units: another
// process may have left the block without one.
int TMuExec::StoredLength(int limit) const
{
    const char16_t *units = Units();
    int n = 0;
    while (n < limit && units[n] != 0)
        ++n;
    return n;
}

bool TMuExec::Read(char16_t *out, int room) const
{
    if (!out || room < 1)
        return false;
    out[0] = 0;
    if (!IsOpen())
        return false;
    const int limit = qMin(room - 1, MaxTextUnits);
    int n = StoredLength(limit);
    n = withoutSplitPair(Units(), n, MaxTextUnits);
    std::memcpy(out, Units(), sizeof(char16_t) * n);
    out[n] = 0;
    return true;
}

bool TMuExec::Read(QString &out) const
{
    out.clear();
    if (!IsOpen())
        return false;
    out = QString::fromUtf16(Units(), StoredLength(MaxTextUnits));
    return true;
}

int TMuExec::Read() const
{
    if (!IsOpen())
        return 0;
    return leadingInt(Units(), StoredLength(MaxTextUnits));
}

bool TMuExec::Save(QStringView text)
{
    if (!IsOpen())
        return false;
    const auto *units = reinterpret_cast<const char16_t *>(text.utf16());
    const int available = static_cast<int>(qMin<qsizetype>(text.size(), INT_MAX));
    const int n = withoutSplitPair(units, qMin(available, MaxTextUnits), available);
    char16_t *block = Units();
    if (n > 0)
        std::memcpy(block, units, sizeof(char16_t) * n);
    block[n] = 0;
    return true;
}

bool TMuExec::Save(int value)
{
    return Save(QString::number(value));
}

bool TMuExec::IsLiveInstance(int value)
{
    return SharedMemory::isProcessAlive(value);
}

quint64 TMuExec::ProcessStamp(int value)
{
    return SharedMemory::processStartTime(value);
}
