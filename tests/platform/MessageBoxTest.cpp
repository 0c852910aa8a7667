/*
 * Shows message boxes with no user present and checks the answers that come back. A
 * MessageBoxScript on the stack takes over for its lifetime: it hands out queued answers in order,
 * falls back to the default button named by the type flags once the queue is empty, and records
 * what was shown. Scripts nest, the newest answering first, and they go ahead of a handler set
 * with SetMessageBoxHandler. Button sets and labels are checked directly from the type and the
 * button id.
 */
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

namespace {

using namespace Platform;

struct DefaultCase
{
    const char* mName;
    uint32_t mType;
    int mExpected;
};

TEST(MessageBox, UnansweredBoxTakesItsDefaultButton)
{
    // MB_DEFBUTTON3 on the two buttons of MB_YESNO points past the end, so the first button,
    // IDYES, is expected. A type that names no button set gives 0.
    const DefaultCase cases[] = {
        {"ok", MB_OK, IDOK},
        {"okcancel", MB_OKCANCEL, IDOK},
        {"okcancel def2", MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {"abortretryignore def3", MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
        {"yesnocancel", MB_YESNOCANCEL, IDYES},
        {"yesnocancel def2 with icon", MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2, IDNO},
        {"yesnocancel def3", MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {"yesno def3 names no button", MB_YESNO | MB_DEFBUTTON3, IDYES},
        {"retrycancel def2 topmost", MB_RETRYCANCEL | MB_DEFBUTTON2 | MB_TOPMOST, IDCANCEL},
        {"ok with error icon", MB_OK | MB_ICONERROR | MB_SYSTEMMODAL, IDOK},
        {"unknown button set", 0x9, 0},
    };
    for (const DefaultCase& c : cases) {
        // Nothing is queued, so the box must fall back to its default. The direct query below has
        // to agree with it.
        MessageBoxScript script;
        EXPECT_EQ(ShowMessageBox(nullptr, "text", "caption", c.mType), c.mExpected) << c.mName;
        EXPECT_EQ(GetMessageBoxDefaultAnswer(c.mType), c.mExpected) << c.mName;
    }
}

TEST(MessageBox, ScriptAnswersInOrderAndRecordsExactTexts)
{
    MessageBoxScript script;
    script.Answer({IDNO, IDCANCEL});
    int dummyWindow = 0;
    // The \x93 and \x94 bytes and the line end must come back unconverted in the record, as must
    // the plain number 35.
    EXPECT_EQ(ShowMessageBox(&dummyWindow, "Delete \x93profile\x94?\r\n", "Confirm", 35), IDNO);
    EXPECT_EQ(ShowMessageBoxW(nullptr, L"wide \u00e9", L"Wide", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(script.GetPendingAnswers(), 0u);
    // The queue is used up: the default button answers again.
    EXPECT_EQ(ShowMessageBox(nullptr, "", "", MB_RETRYCANCEL), IDRETRY);

    std::vector<MessageBoxRecord> shown = script.GetShown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].mParent, &dummyWindow);
    EXPECT_FALSE(shown[0].mWide);
    EXPECT_EQ(shown[0].mText, "Delete \x93profile\x94?\r\n");
    EXPECT_EQ(shown[0].mCaption, "Confirm");
    EXPECT_EQ(shown[0].mType, 35u);
    EXPECT_EQ(shown[0].mAnswer, IDNO);
    EXPECT_TRUE(shown[1].mWide);
    EXPECT_EQ(shown[1].mWideText, L"wide \u00e9");
    EXPECT_EQ(shown[1].mWideCaption, L"Wide");
    EXPECT_EQ(shown[2].mAnswer, IDRETRY);
}

int gHandlerCalls = 0;
int AnswerIgnore(void*, std::string_view, std::string_view, uint32_t)
{
    ++gHandlerCalls;
    return IDIGNORE;
}

TEST(MessageBox, NewestScriptWinsOverOlderScriptsAndTheWindowLayer)
{
    // IDIGNORE is no button of MB_YESNO, so an answer that came from this handler could not pass
    // for a scripted one.
    SetMessageBoxHandler(AnswerIgnore);
    MessageBoxScript outer;
    outer.Answer({IDNO});
    {
        MessageBoxScript inner;
        inner.Answer({IDYES});
        EXPECT_EQ(ShowMessageBox(nullptr, "a", "b", MB_YESNO), IDYES);
        EXPECT_EQ(inner.GetShown().size(), 1u);
    }
    EXPECT_EQ(ShowMessageBox(nullptr, "a", "b", MB_YESNO), IDNO);
    EXPECT_EQ(outer.GetShown().size(), 1u);
    // Scripted tests never reach a real box.
    EXPECT_EQ(gHandlerCalls, 0);
    SetMessageBoxHandler(nullptr);
}

TEST(MessageBox, ButtonsAndLabels)
{
    EXPECT_EQ(GetMessageBoxButtons(MB_YESNOCANCEL | MB_ICONQUESTION),
              (std::vector<int>{IDYES, IDNO, IDCANCEL}));
    EXPECT_EQ(GetMessageBoxButtons(MB_ABORTRETRYIGNORE), (std::vector<int>{IDABORT, IDRETRY, IDIGNORE}));
    EXPECT_TRUE(GetMessageBoxButtons(0xF).empty());
    EXPECT_STREQ(GetMessageBoxButtonLabel(IDNO), "No");
    EXPECT_STREQ(GetMessageBoxButtonLabel(8), "");
}

} // namespace
