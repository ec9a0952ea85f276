// The registry store from arbitrary file bytes: everything a store reads before a
// write (every key, value name, type and content) reads the same after it; the write
// only adds. Traps when a value is lost or changed.
#include "fuzz/support/FuzzEnv.h"
#include "platform/RegistryStore.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <map>

namespace {

// What a key holds, by path from the root as the store spells it.
using Snapshot = std::map<QString, std::map<QString, QString>>;

constexpr int kMaxKeys = 200;

void readKey(RegistryStore &reg, const QString &path, Snapshot &out)
{
    if (out.size() >= kMaxKeys || !reg.openKey(QLatin1Char('/') + path, false))
        return;
    std::map<QString, QString> &values = out[path.toCaseFolded()];
    for (const QString &name : reg.valueNames()) {
        switch (reg.valueType(name)) {
        case RegistryStore::ValueType::String:
            values[name] = QStringLiteral("s:") + reg.readString(name).value_or(QStringLiteral("<missing>"));
            break;
        case RegistryStore::ValueType::Dword:
            values[name] = QStringLiteral("d:") + QString::number(reg.readDword(name).value_or(-1));
            break;
        case RegistryStore::ValueType::None:
            values[name] = QStringLiteral("<none>");
            break;
        }
    }
    const QStringList children = reg.keyNames();
    for (const QString &child : children)
        readKey(reg, path.isEmpty() ? child : path + QLatin1Char('/') + child, out);
}

Snapshot snapshot(const QString &file)
{
    RegistryStore reg(file);
    Snapshot out;
    readKey(reg, QString(), out);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString file = FuzzEnv::writeInput(QStringLiteral("registry.ini"), data, size);
    const Snapshot before = snapshot(file);

    // A key the input does not have, with one value.
    QString fresh = QStringLiteral("FuzzWritten");
    while (before.count(fresh.toCaseFolded()))
        fresh += QLatin1Char('x');
    RegistryStore reg(file);
    if (!reg.openKey(QLatin1Char('/') + fresh, true) ||
        !reg.writeString(QStringLiteral("v"), QStringLiteral("w")))
        __builtin_trap();

    Snapshot after = snapshot(file);
    if (after[fresh.toCaseFolded()] !=
        std::map<QString, QString>{{QStringLiteral("v"), QStringLiteral("s:w")}})
        __builtin_trap();
    after.erase(fresh.toCaseFolded());
    // The key limit may cut the walk at another place once the new key is in.
    if (before.size() < kMaxKeys && after != before)
        __builtin_trap();
    return 0;
}
