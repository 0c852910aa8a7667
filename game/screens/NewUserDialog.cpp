/*
 * Asks for a player's name, either in an ordinary dialog or over a certificate picture that has
 * its own OK button. The name field is owned here but joins the manager beside the dialog, so it
 * is added, removed and placed along with it. Enter in the field reaches the dialog listener as
 * ID_OK. On a certificate, Finish starts a counter that Update advances and the drawing code reads
 * to show a shrinking stamp, until Update closes the dialog through the host.
 */
#include "game/screens/NewUserDialog.h"

#include <cctype>
#include <ctime>

#include "app/LumoAppBase.h"
#include "foundation/FormatString.h"
#include "game/data/ResourceBindings.h"
#include "game/fx/VexilButton.h"
#include "game/screens/EditDialog.h"
#include "game/screens/GameDialogHost.h"
#include "game/screens/SkinFactories.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "widgets/DialogListener.h"
#include "widgets/EditWidget.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

namespace {

constexpr int kUserPickerId = 24;
constexpr int kStampCloseCount = 75;
constexpr int kStampShrinkUpdates = 20;
constexpr int kContinueCountdown = 20;

bool IsNameChar(char c)
{
    // The cast matters where char is signed: isalnum is undefined for negative values other than
    // EOF.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == ' ';
}

std::string TodayText()
{
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    if (local == nullptr)
        return "";
    // tm_mon counts from 0 and tm_year from 1900, so the values 2, 5 and 124 give "3 / 5 / 2024".
    return FormatString("%d / %d / %d", local->tm_mon + 1, local->tm_mday, local->tm_year + 1900);
}

} // namespace

NewUserDialog::NewUserDialog(bool rename, LumoAppBase* app, bool certificate, bool cancelAllowed)
    : VexilDialog(rename ? RENAME_USER_ID : NEW_USER_ID, true, rename ? "Rename User" : "New User",
                  "Please enter your name.", "", BUTTONS_OK_CANCEL),
      mApp(app), mEditWidget(CreateEditWidget(this)), mCertificate(certificate)
{
    SetupNameEditWidget(mEditWidget.get());
    mWidth = certificate && IMAGE_MM_CERTIFICATE != nullptr ? IMAGE_MM_CERTIFICATE->GetWidth() : 300;
    if (!certificate)
        return;
    mDateText = TodayText();
    if (FONT_PLAIN2BIG != nullptr)
        mEditWidget->SetFont(FONT_PLAIN2BIG, nullptr);
    mEditWidget->SetColor(EditWidget::COLOR_TEXT, Color(0, 0, 96));
    mEditWidget->SetColor(EditWidget::COLOR_HILITE, Color(0, 0, 128));
    mEditWidget->SetColor(EditWidget::COLOR_HILITE_TEXT, Color::White);
    if (mYesButton != nullptr)
        mYesButton->SetVisible(false);
    if (mNoButton != nullptr && !cancelAllowed)
        mNoButton->SetVisible(false);
    mCertificateOk.reset(CreateImageButton(ID_OK, this, IMAGE_MM_CERTIFICATEOK, true));
    AddWidget(mCertificateOk.get());
}

NewUserDialog::~NewUserDialog()
{
    // The parent was given a bare pointer, so the field has to leave it before the unique_ptr
    // frees the widget.
    if (mEditWidget->mParent != nullptr)
        mEditWidget->mParent->RemoveWidget(mEditWidget.get());
    if (mCertificateOk != nullptr)
        RemoveWidget(mCertificateOk.get());
}

void NewUserDialog::AddedToManager(WidgetManager* manager)
{
    VexilDialog::AddedToManager(manager);
    manager->AddWidget(mEditWidget.get());
    manager->SetFocus(mEditWidget.get());
}

void NewUserDialog::RemovedFromManager(WidgetManager* manager)
{
    VexilDialog::RemovedFromManager(manager);
    manager->RemoveWidget(mEditWidget.get());
}

void NewUserDialog::Update()
{
    VexilDialog::Update();
    if (mStampCounter == 0)
        return;
    ++mStampCounter;
    // Finish starts the count at 1, so this is reached 74 updates later. Testing for equality
    // makes the closing steps run once per stamping.
    if (mStampCounter != kStampCloseCount)
        return;
    GameDialogHost* host = GetGameDialogHost();
    if (host == nullptr || host->GetCurrentProfile() == nullptr) {
        // With no profile to go on with, the count returns to 0, which takes the stamp away and
        // lets Enter through again.
        mStampCounter = 0;
        return;
    }
    if (mApp != nullptr)
        mApp->KillDialog(kUserPickerId);
    host->SetLoadingContinueCountdown(kContinueCountdown);
    host->CloseDialog(mId);
    host->FocusMainMenu();
}

float NewUserDialog::StampScale() const
{
    if (mStampCounter >= kStampShrinkUpdates)
        return 1.0f;
    // Shrinks in a straight line from nearly three times the size: count 1 gives 2.9, count 10
    // gives 2.0, and from 20 on it stays 1.0. The float cast keeps the quotient from being cut to
    // 0.
    return (1.0f - static_cast<float>(mStampCounter) / kStampShrinkUpdates) * 2.0f + 1.0f;
}

void NewUserDialog::Draw(Graphics* g)
{
    if (!mCertificate) {
        VexilDialog::Draw(g);
        DrawWidgetGlow(mEditWidget.get(), g);
        return;
    }
    if (IMAGE_MM_CERTIFICATE != nullptr)
        g->DrawImage(IMAGE_MM_CERTIFICATE, 0, 0);
    if (FONT_PLAIN != nullptr) {
        g->SetFont(FONT_PLAIN);
        g->SetColor(Color(0, 0, 128));
        g->DrawString(mDateText, 134 - FONT_PLAIN->MeasureString(mDateText) / 2, 388);
    }
    if (mNoButton != nullptr && mNoButton->mVisible) {
        g->SetColor(Color(214, 207, 192));
        g->FillRect(307, 356, 136, 50);
    }
    // The stamp waits for DrawOverlay because the name field and buttons are widgets of their own
    // and could cover anything drawn here.
    if (mStampCounter > 0)
        DeferOverlay(0);
}

void NewUserDialog::DrawOverlay(Graphics* g)
{
    Image* stamp = IMAGE_MM_APPROVEDSTAMP;
    if (mStampCounter <= 0 || stamp == nullptr)
        return;
    const float scale = StampScale();
    g->PushState();
    // The scaling centre is also the centre of the image drawn next, so the stamp shrinks in
    // place.
    g->SetScale(scale, scale, 250.0f, 305.0f);
    g->DrawImage(stamp, 250 - stamp->GetWidth() / 2, 305 - stamp->GetHeight() / 2);
    g->PopState();
}

void NewUserDialog::Resize(int x, int y, int width, int height)
{
    VexilDialog::Resize(x, y, width, height);
    if (mCertificate) {
        // The certificate button is a child and takes coordinates within the dialog; the name
        // field belongs to the manager and needs x and y added.
        if (mCertificateOk != nullptr)
            mCertificateOk->Resize(210, 263, mCertificateOk->mWidth, mCertificateOk->mHeight);
        mEditWidget->Resize(x + 145, y + 180, 300, 32);
        if (mNoButton != nullptr)
            mNoButton->Resize(x + 310, y + 365, 150, mNoButton->mHeight);
    } else {
        mEditWidget->Resize(x + 48, y + 105, width - 96, 24);
    }
}

int NewUserDialog::GetPreferredHeight(int width)
{
    if (mCertificate)
        return IMAGE_MM_CERTIFICATE != nullptr ? IMAGE_MM_CERTIFICATE->GetHeight() : 0;
    return VexilDialog::GetPreferredHeight(width) + 40;
}

void NewUserDialog::EditTextEntered(int, const std::string&)
{
    // Enter is ignored while the stamp count runs, so a name can't be submitted twice.
    if (mStampCounter == 0 && mDialogListener != nullptr)
        mDialogListener->DialogButtonReleased(mId, ID_OK);
}

bool NewUserDialog::AllowChar(int, char c)
{
    return IsNameChar(c);
}

bool NewUserDialog::AllowText(int, const std::string& text)
{
    // A pasted name obeys the same rule as typing.
    for (char c : text)
        if (!IsNameChar(c))
            return false;
    return true;
}

void NewUserDialog::SetName(const std::string& name)
{
    mEditWidget->SetText(name, true);
    // Cursor at the end and highlight at 0 select the whole name, so typing replaces it.
    mEditWidget->mCursorPos = static_cast<int>(mEditWidget->mText.size());
    mEditWidget->mHilitePos = 0;
}

std::string NewUserDialog::GetCleanName() const
{
    return CleanEnteredText(mEditWidget->mText);
}

void NewUserDialog::Finish()
{
    if (!mCertificate)
        return;
    if (mCertificateOk != nullptr)
        mCertificateOk->SetDisabled(true);
    if (mNoButton != nullptr)
        mNoButton->SetDisabled(true);
    // Starts at 1 because 0 means that nothing has been stamped.
    mStampCounter = 1;
    if (mApp != nullptr && SOUND_STAMP != -1)
        mApp->PlaySample(SOUND_STAMP);
}

} // namespace Lumo
