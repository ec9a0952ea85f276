// The settings store's reader: the input as a settings file (any byte-order mark)
// or, by the first byte, as a settings text; then the stored text is written out and
// read back, and every entry is looked up through the sectioned getters.
#include "core/MuConfig.h"
#include "fuzz/support/FuzzEnv.h"

namespace {

void readEverything(const TMuConfig &config)
{
    for (int i = 0; i < config.count; ++i) {
        const QString name = config.names.at(i);
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        if (name.startsWith(QLatin1Char('@')))
            config.getMemo(name);
        else if (dot >= 0)
            config.getInt(name.left(dot), name.mid(dot + 1), 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const uint8_t mode = FuzzEnv::takeByte(data, size);
    TMuConfig config(64);
    if (mode & 1) {
        const QString path = FuzzEnv::writeInput(QStringLiteral("marlune.ini"), data, size);
        if (path.isEmpty())
            return 0;
        config.LoadFromFile(path);
    } else {
        config.parse(FuzzEnv::utf16(data, size));
    }
    readEverything(config);

    TMuConfig again(64);
    again.parse(config.toSettingsText());
    readEverything(again);
    if (mode & 2) {
        const QString section = config.count > 0 ? config.names.at(0) : QStringLiteral("s");
        config.DeleteItem(section);
        config.setMemo(QStringLiteral("@Files"), FuzzEnv::utf16(data, size));
        config.toSettingsText();
    }
    return 0;
}
