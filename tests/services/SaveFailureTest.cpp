// A failed save names the file and its reason in the interface's language, and points
// to Save As where another name or place would help.
#include "services/SaveFailure.h"

#include "services/MuLang.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

namespace {

using SafeFile::TWriteFailure;

// Each language is loaded here, whatever an earlier test of the process left loaded,
// and the designed Korean comes back at the end.
TEST(SaveFailure, EachReasonIsToldWithTheFileName)
{
    const auto backToKorean = qScopeGuard([] { Lang_Load(QStringLiteral("Korean"), nullptr, false); });
    const struct {
        const char *language;
        TWriteFailure reason;
        const char16_t *message;
    } cases[] = {
        {"Korean", TWriteFailure::ReadOnlyFile,
         u"\"글.txt\" 파일을 저장하지 못했습니다. 읽기 전용 파일입니다. '새이름으로 저장'으로 다른 이름에 "
         u"저장하십시오."},
        {"Korean", TWriteFailure::ReadOnlyFolder,
         u"\"글.txt\" 파일을 저장하지 못했습니다. 파일이 있는 폴더에 쓸 수 없습니다. '새이름으로 저장'으로 "
         u"다른 폴더에 저장하십시오."},
        {"Korean", TWriteFailure::NoSpace,
         u"\"글.txt\" 파일을 저장하지 못했습니다. 디스크가 가득 찼습니다. 공간을 비우거나 '새이름으로 "
         u"저장'으로 다른 디스크에 저장하십시오."},
        {"Korean", TWriteFailure::Gone,
         u"\"글.txt\" 파일을 저장하지 못했습니다. 파일이 있던 폴더가 없어졌습니다. '새이름으로 저장'으로 "
         u"다른 곳에 저장하십시오."},
        {"Korean", TWriteFailure::NoMemory,
         u"\"글.txt\" 파일을 저장하지 못했습니다. 메모리가 부족합니다. 파일은 그대로입니다."},
        {"Korean", TWriteFailure::NotAFile,
         u"\"글.txt\" 파일을 저장하지 못했습니다. 그 이름에 이제 그 파일이 아닌 폴더나 파이프, 장치, 링크가 "
         u"있습니다. 아무것도 쓰지 않았습니다."},
        {"Korean", TWriteFailure::Other, u"\"글.txt\" 파일을 저장하지 못했습니다."},
        {"English", TWriteFailure::ReadOnlyFile,
         u"\"글.txt\" could not be saved: the file is read-only. Use Save As to save the text under another "
         u"name."},
        {"English", TWriteFailure::NoSpace,
         u"\"글.txt\" could not be saved: the disk is full. Make room, or use Save As to save the text on "
         u"another disk."},
        {"English", TWriteFailure::NoMemory,
         u"\"글.txt\" could not be saved: there is not enough memory. The file is as it was."},
        {"English", TWriteFailure::NotAFile,
         u"\"글.txt\" could not be saved: a folder, a pipe, a device or a link, not the file, now stands at its "
         u"name. Nothing was written."},
        {"English", TWriteFailure::Other, u"\"글.txt\" could not be saved."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(static_cast<int>(c.reason)));
        ASSERT_TRUE(Lang_Load(QString::fromLatin1(c.language), nullptr, false));
        EXPECT_EQ(SaveFailure_Message(QStringLiteral("글.txt"), c.reason), QString::fromUtf16(c.message));
    }
}

} // namespace
