/*
 * Answers message boxes from one of three sources and logs the answer to standard error. Both
 * entry points keep the caller's texts in a record, convert copies to UTF-8 and pass them to Show,
 * which asks the newest script, then the installed handler, then settles for the default button.
 * Scripts register themselves in gScripts for as long as they live. gLock covers that shared state
 * but is let go before a handler runs.
 */
#include "platform/MessageBox.h"

#include "platform/TextEncoding.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace Platform {

namespace {

struct ButtonSet
{
    uint32_t mSet;
    // How many of mButtons are real; the rest are zero.
    size_t mCount;
    int mButtons[3];
};

constexpr ButtonSet BUTTON_SETS[] = {
    {MB_OK, 1, {IDOK}},
    {MB_OKCANCEL, 2, {IDOK, IDCANCEL}},
    {MB_ABORTRETRYIGNORE, 3, {IDABORT, IDRETRY, IDIGNORE}},
    {MB_YESNOCANCEL, 3, {IDYES, IDNO, IDCANCEL}},
    {MB_YESNO, 2, {IDYES, IDNO}},
    {MB_RETRYCANCEL, 2, {IDRETRY, IDCANCEL}},
};

// Indexed by result code, IDOK = 1 to IDNO = 7, so the order must follow those constants.
constexpr const char* BUTTON_LABELS[] = {"", "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No"};

// Icon and default-button bits are masked away: MB_YESNO | MB_ICONQUESTION is 0x24 and matches as
// 4.
const ButtonSet* FindButtonSet(uint32_t type)
{
    for (const ButtonSet& set : BUTTON_SETS)
        if (set.mSet == (type & MB_TYPEMASK))
            return &set;
    return nullptr;
}

// Guards the handler, the script stack and every script's queue and record.
std::mutex gLock;
MessageBoxHandler gHandler = nullptr;
// Not owned; newest last. Each script takes itself out on destruction.
std::vector<MessageBoxScript*> gScripts;

void WriteToStderr(const std::string& caption, const std::string& text, int answer)
{
    std::fprintf(stderr, "[message box] %s\n%s\n[answered: %s]\n", caption.c_str(), text.c_str(),
                 GetMessageBoxButtonLabel(answer));
    std::fflush(stderr);
}

} // namespace

// Defined outside the unnamed namespace because the friend declaration in MessageBoxScript names a
// struct of namespace Platform.
struct MessageBoxScriptAccess
{
    // Answers from the newest script; false when no script is installed. Called with gLock held.
    static bool Answer(MessageBoxRecord& record)
    {
        if (gScripts.empty())
            return false;
        MessageBoxScript* script = gScripts.back();
        if (script->mAnswers.empty()) {
            record.mAnswer = GetMessageBoxDefaultAnswer(record.mType);
        } else {
            record.mAnswer = script->mAnswers.front();
            script->mAnswers.pop_front();
        }
        // Recorded after the answer is set, so the copy in mShown carries it.
        script->mShown.push_back(record);
        return true;
    }
};

std::vector<int> GetMessageBoxButtons(uint32_t type)
{
    const ButtonSet* set = FindButtonSet(type);
    return set ? std::vector<int>(set->mButtons, set->mButtons + set->mCount) : std::vector<int>();
}

int GetMessageBoxDefaultAnswer(uint32_t type)
{
    const ButtonSet* set = FindButtonSet(type);
    if (set == nullptr)
        return 0;
    // MB_YESNOCANCEL | MB_DEFBUTTON2 is 0x103, giving index 1 and IDNO.
    size_t index = (type & MB_DEFMASK) >> 8;
    // Windows falls back to the first button when the named one does not exist.
    return set->mButtons[index < set->mCount ? index : 0];
}

const char* GetMessageBoxButtonLabel(int result)
{
    constexpr int count = static_cast<int>(std::size(BUTTON_LABELS));
    return result > 0 && result < count ? BUTTON_LABELS[result] : "";
}

namespace {

int Show(MessageBoxRecord& record, const std::string& utf8Text, const std::string& utf8Caption)
{
    // An unknown button set ends here: no queued answer is used, and nothing is recorded or
    // logged.
    if (FindButtonSet(record.mType) == nullptr)
        return 0;
    MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> lock(gLock);
        if (MessageBoxScriptAccess::Answer(record)) {
            WriteToStderr(utf8Caption, utf8Text, record.mAnswer);
            return record.mAnswer;
        }
        handler = gHandler;
    }
    // The real box is modal and may run for minutes: never call it under the lock. What it said goes to
    // standard error too, for the terminal or log of whoever started the program.
    if (handler != nullptr) {
        int answer = handler(record.mParent, utf8Text, utf8Caption, record.mType);
        // 0 means the handler could not show the box, so the default answer below stands in.
        if (answer != 0) {
            WriteToStderr(utf8Caption, utf8Text, answer);
            return answer;
        }
    }
    int answer = GetMessageBoxDefaultAnswer(record.mType);
    WriteToStderr(utf8Caption, utf8Text, answer);
    return answer;
}

} // namespace

int ShowMessageBox(void* parent, std::string_view text, std::string_view caption, uint32_t type)
{
    MessageBoxRecord record;
    record.mParent = parent;
    record.mText = text;
    record.mCaption = caption;
    record.mType = type;
    return Show(record, Cp1252ToUtf8(text), Cp1252ToUtf8(caption));
}

int ShowMessageBoxW(void* parent, std::wstring_view text, std::wstring_view caption, uint32_t type)
{
    MessageBoxRecord record;
    record.mParent = parent;
    record.mWide = true;
    record.mWideText = text;
    record.mWideCaption = caption;
    record.mType = type;
    return Show(record, WideToUtf8(text), WideToUtf8(caption));
}

void SetMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard<std::mutex> lock(gLock);
    // Show calls its own copy of the pointer outside the lock, so the old handler may still be
    // running, or about to run, after this returns.
    gHandler = handler;
}

bool IsMessageBoxScriptInstalled()
{
    std::lock_guard<std::mutex> lock(gLock);
    return !gScripts.empty();
}

MessageBoxScript::MessageBoxScript()
{
    std::lock_guard<std::mutex> lock(gLock);
    gScripts.push_back(this);
}

MessageBoxScript::~MessageBoxScript()
{
    std::lock_guard<std::mutex> lock(gLock);
    // Removed by address rather than popped, so scripts may be destroyed in any order.
    gScripts.erase(std::remove(gScripts.begin(), gScripts.end(), this), gScripts.end());
}

void MessageBoxScript::Answer(std::initializer_list<int> results)
{
    std::lock_guard<std::mutex> lock(gLock);
    mAnswers.insert(mAnswers.end(), results);
}

size_t MessageBoxScript::GetPendingAnswers() const
{
    std::lock_guard<std::mutex> lock(gLock);
    return mAnswers.size();
}

std::vector<MessageBoxRecord> MessageBoxScript::GetShown() const
{
    // The lock covers the copy, as a box on another thread may be appending to mShown.
    std::lock_guard<std::mutex> lock(gLock);
    return mShown;
}

void MessageBoxScript::ClearShown()
{
    std::lock_guard<std::mutex> lock(gLock);
    // Queued answers are left alone.
    mShown.clear();
}

} // namespace Platform
