#include <gtest/gtest.h>

#include <vector>

#include "EditorHarness.h"
#include "app/AppTestSupport.h"
#include "display/D3DInterface.h"
#include "display/DDInterface.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

using namespace Lumo;
using LumoTest::EditorHarness;

namespace {

// Remembers, each time it is drawn, the view the 3D display had and the clip the editor gave.
struct ViewProbe : PhysObj
{
    ViewProbe()
    {
        mLeft = 490.0f;
        mTop = 365.0f;
        mRight = 510.0f;
        mBottom = 385.0f;
    }
    void Draw(Graphics& g) override
    {
        D3DInterface* d3d = gLumoAppBase->mDDInterface->mD3DInterface.get();
        mViews.push_back(d3d->mTransformStack.empty() ? nullptr : new Matrix3(d3d->mTransformStack.front()));
        mClips.push_back(g.mClipRect);
    }
    ~ViewProbe() override
    {
        for (Matrix3* view : mViews)
            delete view;
    }
    std::vector<Matrix3*> mViews;
    std::vector<Rect> mClips;
};

// The editor on a display that draws through 3D, or not.
class ZoomTest : public ::testing::Test
{
protected:
    ZoomTest() : mDisplay(nullptr), mFake(new AppTest::FakeDisplay(&mHarness.App()))
    {
        mHarness.App().mDisplay = mFake;
        mHarness.App().mDDInterface = &mDisplay;
    }
    ~ZoomTest() override { mHarness.App().mDDInterface = nullptr; }
    void Use3D(bool on) { mFake->m3D = on; }

    EditorHarness mHarness;
    DDInterface mDisplay;
    AppTest::FakeDisplay* mFake; // owned by the application
};

TEST_F(ZoomTest, AClickPicksWhatTheZoomedViewShowsUnderIt)
{
    EditorHarness& h = mHarness;
    LevelEditor& e = h.Editor();
    PhysObj* peg = h.AddRound(500, 375);
    h.Type('+');
    ASSERT_EQ(e.mZoom, 2.0f);
    // At zoom 2 the window point (600, 450) shows the level point (500, 375).
    Use3D(true);
    h.Click(600, 450);
    EXPECT_EQ(e.GetCurrentObj(), peg);
    h.Key(KEYCODE_ESCAPE);
    Use3D(false);
    h.Click(600, 450);
    EXPECT_EQ(e.GetCurrentObj(), nullptr) << "without 3D the zoom does not show, nor count";
    h.Click(500, 375);
    EXPECT_EQ(e.GetCurrentObj(), peg);
}

TEST_F(ZoomTest, TheZoomedViewIsOneTransformOnTheThreeDDisplayPushedAndPoppedAroundTheLevel)
{
    EditorHarness& h = mHarness;
    LevelEditor& e = h.Editor();
    RefPtr<ViewProbe> probe(new ViewProbe());
    e.AddToBoard(probe.Get());
    MemoryImage screen;
    screen.Allocate(800, 600);
    Graphics g(&screen);
    e.mPanX = 30;
    e.mPanY = -20;
    e.mZoom = 2.0f;

    Use3D(true);
    g.mIs3D = true; // as on the 3D display's screen
    e.Draw(&g);
    g.mIs3D = false;
    ASSERT_EQ(probe->mViews.size(), 1u);
    ASSERT_NE(probe->mViews[0], nullptr);
    float x = 500, y = 375;
    probe->mViews[0]->TransformPoint(x, y);
    EXPECT_FLOAT_EQ(x, (500 - 30 - 400) * 2 + 400.0f);
    EXPECT_FLOAT_EQ(y, (375 + 20 - 300) * 2 + 300.0f);
    EXPECT_EQ(probe->mClips[0], Rect(-100000, -100000, 200000, 200000)) << "the clip does not cut the scaled view";
    EXPECT_TRUE(mDisplay.mD3DInterface->mTransformStack.empty()) << "the view is popped again";
    EXPECT_EQ(g.mClipRect, Rect(0, 0, 800, 600)) << "and the state restored";

    // At zoom 1, or without 3D, the pan is a plain translation and the display keeps no transform.
    for (bool threeD : {true, false}) {
        Use3D(threeD);
        e.mZoom = threeD ? 1.0f : 2.0f;
        e.Draw(&g);
        EXPECT_EQ(probe->mViews.back(), nullptr) << threeD;
    }
}

} // namespace
