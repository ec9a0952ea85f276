#pragma once
// The window tests of saving share these: files in the encodings the program writes,
// what a file's bytes read as, and the user's steps (re-flow, Ctrl+S) through the
// real window.

#include "app/Form_Main.h"
#include "forms/Form_Text_Arrange.h"
#include "hancode/MuHanCode.h"
#include "services/MuDialogs.h"
#include "services/MuLang.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/ModalDialog.h"
#include "view/MuViewText.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <dirent.h>

namespace SaveTest {

// The names in a folder, as bytes, sorted.
inline QList<QByteArray> namesIn(const QByteArray &folder)
{
    QList<QByteArray> names;
    if (DIR *dir = ::opendir(folder.constData())) {
        while (const dirent *entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names << name;
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// What a file's bytes read as in an encoding, as the program's own decoders read them.
inline QString decoded(TMuEncodeType encode, const QByteArray &bytes)
{
    using Decoder = std::unique_ptr<char16_t[]> (*)(int &, const char *, int);
    Decoder decoder = nullptr;
    switch (encode) {
    case ttUtf8:
        return QString::fromUtf8(bytes);
    case ttUnicode:
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
    case ttKs:
        decoder = HanEncode_KsToUnicode;
        break;
    case ttKssm:
        decoder = HanEncode_KssmToUnicode;
        break;
    case ttJis:
        decoder = HanEncode_JisToUnicode;
        break;
    case ttEucJp:
        decoder = HanEncode_EucJpToUnicode;
        break;
    default:
        return QStringLiteral("(no decoder)");
    }
    int count = 0;
    const std::unique_ptr<char16_t[]> units = decoder(count, bytes.constData(), int(bytes.size()));
    return QString::fromUtf16(units.get(), count);
}

// "가나\n다라.\n\n마바\n" and "日本\n語です\n\nかな\n" in the encodings they come in.
inline const QByteArray kKs = QByteArray::fromHex("b0a1b3aa0ab4d9b6f32e0a0ab8b6b9d90a");
inline const QByteArray kJohab = QByteArray::fromHex("886190610a94619c612e0a0aa061a4610a");
inline const QByteArray kUtf8 = QStringLiteral("가나\n다라.\n\n마바\n").toUtf8();
inline const QByteArray kUtf16 = QByteArray::fromHex("fffe00ac98b00a00e4b27cb72e000a000a00c8b914bc0a00");
inline const QByteArray kSjis = QByteArray::fromHex("93fa967b0a8cea82c582b70a0a82a982c80a");
inline const QByteArray kEucJp = QByteArray::fromHex("c6fccbdc0ab8eca4c7a4b90a0aa4aba4ca0a");

// What Enter answers: a box's default button; a chooser's proposed name and type.
inline int enter(const MuDialogs::MessageRequest &request)
{
    return MuDialogs::defaultAnswer(request.flags);
}
inline MuDialogs::FileAnswer enter(const MuDialogs::FileRequest &request)
{
    return {true, {request.directory + request.fileName}, request.filterIndex};
}

class SaveWindowTest : public AppTest::DocumentWindowTest {
protected:
    // Enter to every box and chooser from now on, each still recorded.
    MuDialogs::ScopedHooks enterToAll()
    {
        return MuDialogs::ScopedHooks(
            [this](const MuDialogs::MessageRequest &request) {
                messages.append(request);
                return enter(request);
            },
            [this](const MuDialogs::FileRequest &request) {
                fileRequests.append(request);
                return enter(request);
            });
    }

    // The document of the current tab, with the keyboard focus.
    TMuViewText &focusedView()
    {
        TMuViewText &doc = view();
        // A dialog that just closed may have left the window inactive.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get(), 60000));
        doc.setFocus();
        EXPECT_TRUE(AppTest::waitFor([&] { return QApplication::focusWidget() == &doc; }));
        return doc;
    }

    // Alt+L, "문단별 문서 정리": the paragraphs re-flowed; whether the text changed.
    bool reflow()
    {
        const QString before = currentText();
        TMuViewText &doc = focusedView();
        TestEnv::whileModal<TfrmTextArrange>([](TfrmTextArrange *dialog) { dialog->btnTextArrange->click(); });
        QTest::keyClick(&doc, Qt::Key_L, Qt::AltModifier);
        return view().GetModified() && currentText() != before;
    }

    // Ctrl+S and the end of the save it starts.
    void ctrlS()
    {
        QTest::keyClick(&focusedView(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(AppTest::waitForSave(*window));
    }

    // The save question asked, of all the boxes shown.
    int saveQuestions() const
    {
        return int(std::count_if(messages.begin(), messages.end(), [](const MuDialogs::MessageRequest &m) {
            return m.text == Lang_GetMsg(mlMsgSave);
        }));
    }
};

} // namespace SaveTest
