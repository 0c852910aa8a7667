// The lounge screens' speech bubbles in the data set's own art and fonts: every text colour stands out
// from the bubble's fill, every line fits the bubble, no word is left alone on a paragraph's last line
// where the line above could take it, the welcome stands in the bubble's middle, and the promotion's
// lines stand clear of each other, of the sign and of the speakers' faces.
#include "FakeLoungeHost.h"
#include "app/ResourceManager.h"
#include "common/FakeSounds.h"
#include "common/TestEnv.h"
#include "foundation/PakInterface.h"
#include "foundation/PakWriter.h"
#include "game/data/ResourceBindings.h"
#include "game/screens/AdDialog.h"
#include "game/screens/IntroScreen.h"
#include "game/screens/MainMenu.h"
#include "game/screens/SkinFixture.h"
#include "graphics/Font.h"
#include "graphics/MemoryImage.h"
#include "tools/datagen/DataSet.h"
#include "widgets/HyperlinkWidget.h"
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

using namespace Lumo;
using LoungeTest::FakeLoungeHost;
using LoungeTest::MakeProfile;

namespace {

// The art of the groups the bubbles and their speakers come from, painted by the data-set builder and
// read back through the game's resource manager and bindings, once for the whole file.
class BubbleArt : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static LumoTest::ScreenTestApp app;
        static LumoTest::FakeSounds sounds;
        sounds.mLimit = 400;
        app.mSoundManager = &sounds;
        const std::vector<std::string> groups = {"LoadingThread", "Trophy", "Upsell", "MainMenu"};
        const std::string scratch = LumoTest::ScratchDir() + "/bubble-art";
        std::filesystem::create_directories(scratch);
        std::filesystem::current_path(scratch);
        PakWriter pak;
        for(const auto& [name, bytes] : DataGen::BuildPakFiles(DataGen::Profile::Full, nullptr, &groups))
            pak.AddEntry(name, bytes, 0);
        sLoaded = pak.WriteFile("bubbles.pak") && gPakInterface.AddPakFile("bubbles.pak") &&
                  app.mResourceManager->ParseResourcesFile("properties\\resources.xml");
        for(const std::string& group : groups)
        {
            sLoaded = sLoaded && app.mResourceManager->LoadGroup(group) &&
                      ExtractResourcesByName(app.mResourceManager.get(), group);
            if(!sLoaded)
                sError = group + ": " + app.mResourceManager->GetErrorText();
        }
    }
    void SetUp() override
    {
        ASSERT_TRUE(sLoaded) << sError;
        ASSERT_NE(FONT_PLAIN2, nullptr);
        ASSERT_NE(FONT_PLAIN2BIG, nullptr);
        ASSERT_NE(IMAGE_TROPHY_SPEECH_C, nullptr);
    }
    static bool sLoaded;
    static std::string sError;
};
bool BubbleArt::sLoaded = false;
std::string BubbleArt::sError;

// WCAG relative luminance of an sRGB colour, and the contrast ratio of two.
double Luminance(uint32_t rgb)
{
    auto channel = [](uint32_t c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel((rgb >> 16) & 255) + 0.7152 * channel((rgb >> 8) & 255) + 0.0722 * channel(rgb & 255);
}

double Contrast(uint32_t a, uint32_t b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The bubble's fill: the middle of its centre piece.
uint32_t Fill()
{
    auto* centre = dynamic_cast<MemoryImage*>(IMAGE_TROPHY_SPEECH_C);
    if(!centre)
        return 0xFFFFFF;
    const uint32_t pixel = centre->GetPixels()[(centre->GetHeight() / 2) * centre->GetWidth() + centre->GetWidth() / 2];
    EXPECT_EQ(pixel >> 24, 255u) << "the fill is opaque, so nothing behind it shows through";
    return pixel & 0xFFFFFF;
}

struct Said
{
    std::string where;
    const InfoBubble* bubble;
};

struct GlimmixMenu : MainMenu
{
    using MainMenu::MainMenu;
    bool ShowsTamble() override { return false; }
};

// Every line a lounge screen shows in a bubble: each hint topic in both wordings, the intro's quotes and
// the promotion's script, with the bubbles kept alive in the screens.
class Sayings
{
public:
    Sayings()
    {
        mProfile = MakeProfile("Tester", 2);
        mHost.mProfile = mProfile.get();
        mMenus.push_back(std::make_unique<MainMenu>(mHost));
        mMenus.push_back(std::make_unique<GlimmixMenu>(mHost));
        for(auto& menu : mMenus)
            for(int id : {1, 2, 3, 4, 6, 7, 8, 9, 11})
                if(InfoBubble* bubble = menu->UpdateHintText(id, std::string(), 0, true))
                {
                    mSaid.push_back({"hint " + std::to_string(id), bubble});
                    // Kept: the next topic hides the bubble but the list still owns it.
                    mKept.push_back(bubble);
                }
        mIntro = std::make_unique<IntroScreen>(mHost);
        for(int state : {1, 2})
        {
            mIntro->PickQuote(state);
            if(!mIntro->mBubbles.empty())
                mSaid.push_back({"intro " + std::to_string(state), mIntro->mBubbles.back().get()});
        }
        mAd = std::make_unique<AdDialog>(mHost, 2);
        for(int i = 0; i < 1200; ++i)
            mAd->Update();
        for(const auto& bubble : mAd->mScriptBubbles)
            mSaid.push_back({"promotion", bubble.get()});
    }

    std::vector<Said> mSaid;

private:
    FakeLoungeHost mHost;
    std::unique_ptr<PlayerInfo> mProfile;
    std::vector<std::unique_ptr<MainMenu>> mMenus;
    std::unique_ptr<IntroScreen> mIntro;
    std::unique_ptr<AdDialog> mAd;
    std::vector<InfoBubble*> mKept;
};

bool Overlap(const Rect& a, const Rect& b)
{
    return a.mX < b.mX + b.mWidth && b.mX < a.mX + a.mWidth && a.mY < b.mY + b.mHeight && b.mY < a.mY + a.mHeight;
}

std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    for(std::string word; in >> word;)
        words.push_back(word);
    return words;
}

} // namespace

TEST_F(BubbleArt, EveryBubbleTextColourStandsOutFromTheFillByFourAndAHalfToOne)
{
    const uint32_t fill = Fill();
    for(uint32_t colour : InstituteLounge::BUBBLE_TEXT_COLOURS)
        EXPECT_GE(Contrast(colour, fill), 4.5) << std::hex << colour << " on " << fill;
    Sayings sayings;
    for(const Said& said : sayings.mSaid)
        EXPECT_GE(Contrast(said.bubble->mTextColor.ToInt() & 0xFFFFFF, fill), 4.5) << said.where;
    FakeLoungeHost host;
    MainMenu menu(host);
    for(const Color& link : {menu.mUserLink->mColor, menu.mUserLink->mOverColor})
        EXPECT_GE(Contrast(link.ToInt() & 0xFFFFFF, fill), 4.5) << "the welcome's link";
}

// A line fits when the font measures it within the bubble's text width. A paragraph's last line that holds
// a single word, under a line of two words or more whose last word would fit beside it, could have been
// avoided: the lines above could have taken less.
TEST_F(BubbleArt, EveryLineFitsItsBubbleAndNoWordIsLeftAloneWhereTheLineAboveCouldTakeIt)
{
    Sayings sayings;
    ASSERT_GE(sayings.mSaid.size(), 20u);
    for(const Said& said : sayings.mSaid)
    {
        const InfoBubble& bubble = *said.bubble;
        Font* font = bubble.mFont;
        const int width = bubble.TextWidth();
        const std::vector<std::string> lines = bubble.LaidOutLines();
        const std::string what = said.where + ": \"" + bubble.mText + "\"";
        EXPECT_LE(static_cast<int>(lines.size()) * bubble.mLineSpacing, bubble.mInnerHeight - 2 * bubble.mMarginY +
                                                                            bubble.mLineSpacing - font->GetHeight())
            << what << " runs below the bubble";
        // The lines, paragraph by paragraph.
        size_t at = 0;
        std::istringstream paragraphs(bubble.mText);
        for(std::string paragraph; std::getline(paragraphs, paragraph);)
        {
            const size_t words = Words(paragraph).size();
            size_t taken = 0, first = at;
            while(at < lines.size() && taken < words)
                taken += Words(lines[at++]).size();
            if(words == 0)
                ++at;
            EXPECT_EQ(taken, words) << what << ": the lines hold the paragraph's words";
            for(size_t i = first; i < at; ++i)
                EXPECT_LE(font->MeasureString(lines[i]), width) << what << ": \"" << lines[i] << "\" is wider than "
                                                                << width;
            if(at - first < 2 || Words(lines[at - 1]).size() != 1)
                continue;
            const std::vector<std::string> above = Words(lines[at - 2]);
            if(above.size() >= 2)
                EXPECT_GT(font->MeasureString(above.back() + " " + lines[at - 1]), width)
                    << what << ": \"" << lines[at - 1] << "\" stands alone under \"" << lines[at - 2] << "\"";
        }
        EXPECT_EQ(at, lines.size()) << what;
    }
}

TEST_F(BubbleArt, TheWelcomeAndItsLinkStandInTheBubblesMiddle)
{
    for(int stage : {-1, 1})
    {
        SCOPED_TRACE(stage);
        FakeLoungeHost host;
        auto profile = MakeProfile("Tester", 2);
        profile->mAdventureStage = stage;
        host.mProfile = profile.get();
        MainMenu menu(host);
        ASSERT_FALSE(menu.mBubbles.empty());
        InfoBubble& bubble = *menu.mBubbles.back();
        auto* image = dynamic_cast<MemoryImage*>(bubble.mImage.get());
        ASSERT_NE(image, nullptr);
        const Rect frame = bubble.GetRect();
        // The ink of the welcome's two lines, inside the rim and its rounded corners.
        int left = frame.mWidth, right = -1;
        const int bottom = std::min(2 * FONT_PLAIN2BIG->GetHeight(), frame.mHeight - 8);
        for(int y = 8; y < bottom; ++y)
            for(int x = 8; x < frame.mWidth - 8; ++x)
            {
                const uint32_t p = image->GetPixels()[y * image->GetWidth() + bubble.mLeftSpace + x];
                if(Contrast(p & 0xFFFFFF, Fill()) > 3)
                {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        ASSERT_GT(right, left) << "the welcome shows";
        EXPECT_NEAR((left + right) / 2.0, frame.mWidth / 2.0, 2.0) << "ink from " << left << " to " << right;
        const int link = menu.mUserLink->mX + menu.mUserLink->mWidth / 2;
        EXPECT_NEAR(link, bubble.mX + frame.mWidth / 2.0, 1.0) << "the link";
    }
}

TEST_F(BubbleArt, ThePromotionsLinesStandClearOfEachOtherTheSignAndTheSpeakersFaces)
{
    auto inside = [](const Rect& r) { return r.mX >= 0 && r.mY >= 0 && r.mX + r.mWidth <= 800 && r.mY + r.mHeight <= 600; };
    // Mode 0 opens on the last scene; mode 2 plays the exchange of scene 2 on the way.
    for(int mode : {0, 2})
    {
        SCOPED_TRACE(mode);
        FakeLoungeHost host;
        AdDialog ad(host, mode);
        for(int i = 0; i < 1200; ++i)
        {
            ad.Update();
            std::vector<Rect> shown;
            for(const auto& bubble : ad.mScriptBubbles)
                if(bubble->mState == InfoBubble::STATE_SHOWN)
                    shown.push_back(bubble->GetRect());
            if(ad.mPhase < 2)
                continue;
            for(size_t a = 0; a < shown.size(); ++a)
            {
                const Rect& r = shown[a];
                const std::string where = "tick " + std::to_string(i) + ", line at (" + std::to_string(r.mX) + ", " +
                                          std::to_string(r.mY) + ", " + std::to_string(r.mWidth) + " x " +
                                          std::to_string(r.mHeight) + ")";
                ASSERT_TRUE(inside(r)) << where;
                ASSERT_FALSE(Overlap(r, AdDialog::TambleFace())) << where << " over Tamble's face";
                ASSERT_FALSE(Overlap(r, AdDialog::KaldrinFace())) << where << " over Kaldrin's face";
                if(ad.mPhase == 3)
                    ASSERT_FALSE(Overlap(r, AdDialog::SignRect())) << where << " over the sign";
                for(size_t b = a + 1; b < shown.size(); ++b)
                    ASSERT_FALSE(Overlap(r, shown[b])) << where << " over another line";
            }
        }
        EXPECT_EQ(ad.mPhase, 3);
    }
}

// The statistics and challenge hints draw their figures into the bubble's picture at set rows; the lines
// above them wrap as the font makes them, and the figures stay below the lines.
TEST_F(BubbleArt, TheFiguresOfTheStatisticsAndChallengeHintsStandBelowTheirLines)
{
    FakeLoungeHost host;
    auto profile = MakeProfile("Tester", 2);
    host.mProfile = profile.get();
    for(const auto& [id, figure] : {std::pair{2, InstituteLounge::ACED_TEXT}, std::pair{4, InstituteLounge::COMPLETED_TEXT}})
    {
        SCOPED_TRACE(id);
        MainMenu menu(host);
        InfoBubble* bubble = menu.UpdateHintText(id, std::string(), 0, true);
        ASSERT_NE(bubble, nullptr);
        auto* image = dynamic_cast<MemoryImage*>(bubble->mImage.get());
        ASSERT_NE(image, nullptr);
        const int linesBottom = bubble->mTopSpace + bubble->PieceHeight(InfoBubble::TL) + bubble->mMarginY +
                                static_cast<int>(bubble->LaidOutLines().size()) * bubble->mLineSpacing;
        int top = image->GetHeight();
        for(int y = 0; y < image->GetHeight(); ++y)
            for(int x = 0; x < image->GetWidth(); ++x)
            {
                const uint32_t p = image->GetPixels()[y * image->GetWidth() + x];
                const int dr = static_cast<int>((p >> 16) & 255) - static_cast<int>((figure >> 16) & 255);
                const int dg = static_cast<int>((p >> 8) & 255) - static_cast<int>((figure >> 8) & 255);
                const int db = static_cast<int>(p & 255) - static_cast<int>(figure & 255);
                if(dr * dr + dg * dg + db * db < 30 * 30)
                    top = std::min(top, y);
            }
        ASSERT_LT(top, image->GetHeight()) << "the figure shows";
        EXPECT_GE(top, linesBottom) << "the figure's top row against the lines' bottom";
        const Rect frame = bubble->GetRect();
        EXPECT_LT(top, bubble->mTopSpace + frame.mHeight - bubble->PieceHeight(InfoBubble::BR)) << "inside the frame";
    }
}
