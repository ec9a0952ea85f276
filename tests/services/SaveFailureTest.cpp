// A failed save names the file and its reason in the interface's language, and points
// to Save As where another name or place would help.
#include "services/SaveFailure.h"

#include <gtest/gtest.h>

namespace {

using SafeFile::TWriteFailure;

TEST(SaveFailure, EachReasonIsToldWithTheFileName)
{
    const struct {
        TWriteFailure reason;
        const char16_t *message;
    } cases[] = {
        {TWriteFailure::ReadOnlyFile,
         u"\"글.txt\" 파일을 저장하지 못했습니다. 읽기 전용 파일입니다. '새이름으로 저장'으로 다른 이름에 "
         u"저장하십시오."},
        {TWriteFailure::ReadOnlyFolder,
         u"\"글.txt\" 파일을 저장하지 못했습니다. 파일이 있는 폴더에 쓸 수 없습니다. '새이름으로 저장'으로 다른 "
         u"폴더에 저장하십시오."},
        {TWriteFailure::NoSpace,
         u"\"글.txt\" 파일을 저장하지 못했습니다. 디스크가 가득 찼습니다. 공간을 비우거나 '새이름으로 저장'으로 "
         u"다른 디스크에 저장하십시오."},
        {TWriteFailure::Gone,
         u"\"글.txt\" 파일을 저장하지 못했습니다. 파일이 있던 폴더가 없어졌습니다. '새이름으로 저장'으로 다른 곳에 "
         u"저장하십시오."},
        {TWriteFailure::Other, u"\"글.txt\" 파일을 저장하지 못했습니다."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.reason));
        EXPECT_EQ(SaveFailure_Message(QStringLiteral("글.txt"), c.reason), QString::fromUtf16(c.message));
    }
}

} // namespace
