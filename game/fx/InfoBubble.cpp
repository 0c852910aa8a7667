/*
 * Shows a speech bubble: a stretchable frame with wrapped text and a tail that points at a target.
 * Setting the text, width or tail works out the size and the tail's anchor again and marks the
 * image as stale; PlaceAt then puts the bubble where its tail meets the target. Update builds the
 * image when needed and takes the bubble from hidden through appearing, shown and disappearing
 * back to hidden. Draw only puts out the built image, scaled, faded and shifted by curves, so an
 * Update has to come before the first Draw.
 */
#include "game/fx/InfoBubble.h"
#include "app/LumoAppBase.h"
#include "display/DDImage.h"
#include "foundation/Rect.h"
#include "game/data/ResourceBindings.h"
#include "graphics/Graphics.h"
#include <algorithm>

namespace Lumo {

namespace {

// Lines the wrapped drawing of the context's font makes of the text in the width; the line spacing is far
// larger than any font, so the measured height tells the count.
int LineCount(Graphics& g, const std::string& text, int width)
{
    // Two lines measure one step plus a remainder below a step, so the division gives 1 and the
    // count is 2.
    constexpr int STEP = 1 << 12;
    return std::max(0, g.MeasureWrappedText(text, width, STEP)) / STEP + 1;
}

// Splits at spaces; several in a row give no empty words, so a paragraph of spaces alone comes
// back empty.
std::vector<std::string> Words(const std::string& paragraph)
{
    std::vector<std::string> words;
    for (size_t at = 0; at < paragraph.size();) {
        const size_t end = std::min(paragraph.find(' ', at), paragraph.size());
        if (end > at)
            words.push_back(paragraph.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// Word by word, as long as the line stays one line of the wrapped drawing; a word too wide for any line
// stands on its own.
std::vector<std::vector<std::string>> Greedy(Graphics& g, const std::vector<std::string>& words, int width)
{
    // The text of the last line is kept joined in "line", so that it can be measured together with
    // the next word.
    std::vector<std::vector<std::string>> lines;
    std::string line;
    for (const std::string& word : words) {
        if (!lines.empty() && LineCount(g, line + " " + word, width) == 1) {
            lines.back().push_back(word);
            line += " " + word;
            continue;
        }
        lines.push_back({word});
        line = word;
    }
    return lines;
}

std::string Joined(const std::vector<std::string>& words)
{
    std::string line;
    for (const std::string& word : words)
        line += (line.empty() ? "" : " ") + word;
    return line;
}

} // namespace

InfoBubble::InfoBubble()
{
    // The list is indexed with the piece constants, so its order must match theirs. The side and
    // top tails have two constants each that share one image.
    mPieces = {IMAGE_TROPHY_SPEECH_BR,  IMAGE_TROPHY_SPEECH_BL,  IMAGE_TROPHY_SPEECH_B,
               IMAGE_TROPHY_SPEECH_TL,  IMAGE_TROPHY_SPEECH_T,   IMAGE_TROPHY_SPEECH_TR,
               IMAGE_TROPHY_SPEECH_L,   IMAGE_TROPHY_SPEECH_R,   IMAGE_TROPHY_SPEECH_C,
               IMAGE_TROPHY_SPEECH_BPL, IMAGE_TROPHY_SPEECH_BPR, IMAGE_TROPHY_SPEECH_LP,
               IMAGE_TROPHY_SPEECH_LP,  IMAGE_TROPHY_SPEECH_RP,  IMAGE_TROPHY_SPEECH_RP,
               IMAGE_TROPHY_SPEECH_TP,  IMAGE_TROPHY_SPEECH_TP};
    mAppearAlpha.SetCurve("b+0,1,0.01,0.15,####         ~~###");
    mAppearScale.SetCurve("b+0,1,0.01,0.15,;1^<         ~~###");
    mAppearY.SetCurve("b+-50,50,0.01,0.15,####        )Y#jG xPP##");
    mDisappearAlpha.SetCurve("b+0,1,0.01,0.1,~###         ~####");
    mDisappearScale.SetCurve("b+0,1,0.01,0.1,~###         ~(@[*");
    mDisappearY.SetCurve("b+0,20,0.01,0.1,#%Yr         ~~ccC");
}

InfoBubble::~InfoBubble() = default;

// A piece without an image counts as 0 wide, so the layout still works without it.
int InfoBubble::PieceWidth(int n) const
{
    const Image* image = mPieces[static_cast<size_t>(n)];
    return image ? image->GetWidth() : 0;
}

int InfoBubble::PieceHeight(int n) const
{
    const Image* image = mPieces[static_cast<size_t>(n)];
    return image ? image->GetHeight() : 0;
}

void InfoBubble::SetText(const std::string& text, const Color& color, Font* font)
{
    mText = text;
    mTextColor = color;
    mFont = font;
    Relayout();
}

void InfoBubble::SetWidth(int wrapWidth)
{
    mWrapWidth = wrapWidth;
    Relayout();
}

void InfoBubble::SetSmallMargin()
{
    mMarginX = 5;
    mMarginY = 0;
    Relayout();
}

// Measures the height for the wrap width less both margins. An empty text keeps the inner size as
// it was, and a missing font gives height 0, which ClampSize then raises to the minimum.
void InfoBubble::Relayout()
{
    if (!mText.empty()) {
        mInnerWidth = mWrapWidth;
        Graphics g;
        g.SetFont(mFont);
        mInnerHeight = mFont ? g.MeasureWrappedText(mText, mWrapWidth - 2 * mMarginX, mLineSpacing) : 0;
    }
    ComputeTailAnchor();
}

// Breaks each paragraph into lines of similar length without using more lines than the full width
// needs. Take words of 50, 50, 50, 50 and 30 with spaces of 10 in a width of 230: filling up gives
// four words and one, while the narrowest width that still makes two lines is 170, which gives
// three and two.
std::vector<std::string> InfoBubble::LaidOutLines() const
{
    std::vector<std::string> out;
    if (!mFont || mText.empty())
        return out;
    Graphics g;
    g.SetFont(mFont);
    const int width = TextWidth();
    for (size_t at = 0; at <= mText.size();) {
        const size_t end = std::min(mText.find('\n', at), mText.size());
        const std::vector<std::string> words = Words(mText.substr(at, end - at));
        at = end + 1;
        if (words.empty()) {
            // An empty paragraph between line breaks becomes a blank line, but one after the last
            // break adds nothing.
            if (end < mText.size())
                out.emplace_back();
            continue;
        }
        const size_t count = Greedy(g, words, width).size();
        int low = 1, high = std::max(1, width);
        // Halving works because a narrower width does not lower the line count. "high" starts at
        // the full width, which is known to reach the count, and stays at a width that does.
        while (low < high) {
            const int mid = low + (high - low) / 2;
            if (Greedy(g, words, mid).size() <= count)
                high = mid;
            else
                low = mid + 1;
        }
        std::vector<std::vector<std::string>> lines = Greedy(g, words, high);
        const size_t n = lines.size();
        // A single word on the last line gets the last word of the line above for company. That
        // line must have two words or more so that it does not end up empty, and the pair must fit
        // the full width.
        if (n >= 2 && lines[n - 1].size() == 1 && lines[n - 2].size() >= 2) {
            std::vector<std::string> moved = {lines[n - 2].back(), lines[n - 1].front()};
            if (LineCount(g, Joined(moved), width) == 1) {
                lines[n - 2].pop_back();
                lines[n - 1] = std::move(moved);
            }
        }
        for (const auto& line : lines)
            out.push_back(Joined(line));
    }
    return out;
}

void InfoBubble::ClampSize()
{
    mInnerWidth = std::max({mInnerWidth, PieceWidth(C), mMinWidth});
    mInnerHeight = std::max(mInnerHeight, mMinHeight);
}

// Works out the tail's point relative to the frame's top left corner. Positions 1 and 2 are on the
// left, 3 and 4 on the right, 5 and 6 on top, 7 and 8 at the bottom; other values leave just the
// offsets. The sizes are clamped first because the right and bottom positions depend on them.
void InfoBubble::ComputeTailAnchor()
{
    ClampSize();
    int W = mInnerWidth, H = mInnerHeight;
    auto w = [this](int n) { return PieceWidth(n); };
    auto h = [this](int n) { return PieceHeight(n); };
    float x = 0, y = 0;
    switch (mTailPosition) {
    case 1:
        x = -19;
        y = static_cast<float>(h(TL) + h(LP2));
        break;
    case 2:
        x = -23;
        y = static_cast<float>(h(TL) + h(LP1) + H - 40);
        break;
    case 3:
        x = static_cast<float>(w(RP2) + w(L) + W + 9);
        y = static_cast<float>(h(TL) + h(RP2));
        break;
    case 4:
        x = static_cast<float>(w(RP1) + w(L) + W + 22);
        y = static_cast<float>(h(TL) + h(RP1) + H - 40);
        break;
    case 5:
        x = static_cast<float>(w(TL) - w(TP1) + 40);
        y = -23;
        break;
    case 6:
        x = static_cast<float>(W + w(TL) - w(TP1));
        y = -23;
        break;
    case 7:
        x = static_cast<float>(w(BL) - w(BPL) + 10);
        y = static_cast<float>(h(TL) + h(BPL) + H + 10);
        break;
    case 8:
        x = static_cast<float>(W + w(BL) - w(BPR));
        y = static_cast<float>(h(TL) + h(BPR) + H + 10);
        break;
    default:
        break;
    }
    mTailX = x + static_cast<float>(mTailOffsetX);
    mTailY = y + static_cast<float>(mTailOffsetY);
    mNeedsRebuild = true;
}

void InfoBubble::SetTail(int position, int offsetX)
{
    mTailPosition = position;
    mTailOffsetX = offsetX;
    mTailOffsetY = 0;
    ComputeTailAnchor();
}

void InfoBubble::PlaceAt(int tailPosition, int offsetX, float targetX, float targetY)
{
    // Tail 9 keeps the tail there is; only an offset is then taken over.
    if (tailPosition != 9)
        SetTail(tailPosition, offsetX);
    else if (offsetX != 0)
        SetTail(mTailPosition, offsetX);
    // Uses the anchor that SetTail has just updated, so the tail must be set first. Target 300 and
    // anchor -19 put the frame at 319, to the right of its target.
    mX = static_cast<int>(targetX - mTailX);
    mY = static_cast<int>(targetY - mTailY);
}

// The frame alone, without the tail: corners 20 wide on both sides and an inner width of 200 give
// 240.
Rect InfoBubble::GetRect() const
{
    return Rect(mX, mY, PieceWidth(BR) + PieceWidth(TL) + mInnerWidth,
                PieceHeight(BR) + PieceHeight(TL) + mInnerHeight);
}

// Any call drops a pending state change, even one that asks for the current state. In that case
// nothing else happens, so a running animation is not started over.
void InfoBubble::SetState(int state)
{
    mPendingCountdown = 0;
    if (state == mState)
        return;
    mState = state;
    if (state == STATE_APPEARING) {
        if (mAppearSound != -1 && gLumoAppBase)
            gLumoAppBase->PlaySample(mAppearSound);
        mAppearAlpha.SetTime(0);
        mAppearScale.SetTime(0);
        mAppearY.SetTime(0);
    } else if (state == STATE_DISAPPEARING) {
        mDisappearAlpha.SetTime(0);
        mDisappearScale.SetTime(0);
        mDisappearY.SetTime(0);
    }
}

// Works only from the hidden state; a bubble that is still disappearing refuses and returns false.
bool InfoBubble::Show()
{
    if (mState != STATE_HIDDEN)
        return false;
    SetState(STATE_APPEARING);
    return true;
}

// Works only once the bubble is fully shown, so a call during the appearing is refused.
bool InfoBubble::Hide()
{
    if (mState != STATE_SHOWN)
        return false;
    SetState(STATE_DISAPPEARING);
    return true;
}

float InfoBubble::GetScale() const
{
    return static_cast<float>(mState == STATE_DISAPPEARING ? mDisappearAlpha.GetValue()
                                                           : mAppearAlpha.GetValue());
}

void InfoBubble::BuildImage()
{
    mImage.reset();
    // A minimum raised since the tail was placed makes the frame taller or wider: the tail goes with the
    // frame's edge, where it would otherwise be drawn inside the bubble over the text. The frame stays.
    const int width = mInnerWidth, height = mInnerHeight;
    ClampSize();
    if (mInnerWidth != width || mInnerHeight != height)
        ComputeTailAnchor();
    // Must come after ComputeTailAnchor, which sets the flag again; cleared earlier, it would make
    // Update build the image on every tick.
    mNeedsRebuild = false;
    int W = mInnerWidth, H = mInnerHeight;
    auto w = [this](int n) { return PieceWidth(n); };
    auto h = [this](int n) { return PieceHeight(n); };
    // The image is larger than the frame only on the side where the tail sticks out.
    int left = 0, right = 0, top = 0, bottom = 0;
    switch (mTailPosition) {
    case 1:
    case 2:
        left = w(LP1);
        break;
    case 3:
    case 4:
        right = w(RP1);
        break;
    case 5:
    case 6:
        top = h(TP1);
        break;
    case 7:
        bottom = h(BPL);
        break;
    case 8:
        bottom = h(BPR);
        break;
    default:
        break;
    }
    // Draw takes these off the position again, so the frame lands at mX and mY whichever side has
    // the tail.
    mLeftSpace = left;
    mTopSpace = top;
    Rect frame = GetRect();
    auto image = std::make_unique<DDImage>();
    // At least 1 by 1, even when the pieces have no images and the inner size is 0.
    image->Allocate(std::max(1, left + right + frame.mWidth), std::max(1, top + bottom + frame.mHeight));
    image->ForceAlphaFlags(true, true);
    Graphics g(image.get());
    auto piece = [&](int n, int x, int y) {
        if (mPieces[static_cast<size_t>(n)])
            g.DrawImage(mPieces[static_cast<size_t>(n)], x, y);
    };
    auto stretched = [&](int n, int x, int y, int pw, int ph) {
        Image* p = mPieces[static_cast<size_t>(n)];
        if (p && pw > 0 && ph > 0)
            g.DrawImage(p, Rect(x, y, pw, ph), Rect(0, 0, p->GetWidth(), p->GetHeight()));
    };
    // From here on L and T are the frame's corner in the image and hide the pieces of the same
    // names, which is why those are written Piece::L and Piece::T.
    int L = left, T = top;
    // Corners keep their size, while edges and centre stretch to the inner size. The columns and
    // rows meet only if the pieces on one side have equal widths and heights.
    piece(TL, L, T);
    stretched(Piece::T, L + w(TL), T, W, h(Piece::T));
    piece(TR, L + w(TL) + W, T);
    int y = T + h(TL);
    stretched(Piece::L, L, y, w(Piece::L), H);
    stretched(C, L + w(Piece::L), y, W, H);
    stretched(R, L + w(Piece::L) + W, y, w(R), H);
    piece(BL, L, y + H);
    stretched(B, L + w(BL), y + H, W, h(B));
    piece(BR, L + w(BL) + W, y + H);

    // The anchor counts from the frame, so the space kept for a left tail is added.
    int ax = static_cast<int>(mTailX + static_cast<float>(L));
    switch (mTailPosition) {
    case 5:
    case 6:
        piece(mTailPosition == 5 ? TP1 : TP2, ax, static_cast<int>(mTailY + static_cast<float>(T)));
        break;
    case 7:
    case 8: {
        int n = mTailPosition == 7 ? BPL : BPR;
        // The anchor for a bottom tail lies at the lower end of its piece, so the height comes off
        // to get the top.
        piece(n, ax, static_cast<int>(mTailY + static_cast<float>(T) - static_cast<float>(h(n))));
        break;
    }
    case 1:
    case 2:
    case 3:
    case 4: {
        static const int SIDE[4] = {LP2, LP1, RP2, RP1};
        int n = SIDE[mTailPosition - 1];
        int x = ax - (mTailPosition >= 3 ? w(n) : 0);
        int r = static_cast<int>(mTailY + static_cast<float>(T) - static_cast<float>(h(n)));
        bool upper = mTailPosition == 1 || mTailPosition == 3;
        // The tail must stay beside the frame's straight edge. With a corner height of 20 and an
        // inner height of 100, an upper tail may start from 15 to 95 and a lower one from 15 to
        // 120. If the frame is too short for both limits, the lower bound wins.
        int low = h(TR) + T - 5;
        int high = upper ? h(TR) + H + T - 25 : h(TR) + H + T;
        int drawn = std::max(low, std::min(r, high));
        piece(n, x, drawn);
        // Moving the tail would take its point off the target, so the bubble moves the other way:
        // a tail pushed down by 10 raises mTailY by 10 and lowers mY by 10, and their sum stays.
        // The next build then finds the tail in range and shifts nothing.
        int d = drawn - r;
        mTailY += static_cast<float>(d);
        mY -= d;
        break;
    }
    default:
        break;
    }
    if (!mText.empty() && mFont) {
        g.SetFont(mFont);
        g.SetColor(mTextColor);
        const Rect area(L + w(TL) + mMarginX, T + h(TL) + mMarginY, W - 2 * mMarginX, H - 2 * mMarginY);
        int y = area.mY;
        // The lines are drawn one at a time so that the drawing keeps the breaks chosen in
        // LaidOutLines; blank ones still take up a step.
        for (const std::string& line : LaidOutLines()) {
            g.DrawWrappedText(line, Rect(area.mX, y, area.mWidth, mLineSpacing), mLineSpacing, mJustification);
            y += mLineSpacing;
        }
    }
    mImage = std::move(image);
}

void InfoBubble::Update()
{
    // mKeepImage holds on to an image that exists, even a stale one, but the first build still
    // takes place.
    if ((!mImage || mNeedsRebuild) && !(mKeepImage && mImage))
        BuildImage();
    // A countdown of 3 changes the state on the third Update, before the animation step of the
    // same tick.
    if (mPendingCountdown > 0 && --mPendingCountdown == 0)
        SetState(mPendingState);
    if (mState == STATE_APPEARING) {
        mAppearScale.Step();
        mAppearY.Step();
        mAppearAlpha.Step();
        // The scale curve alone decides when the phase is over; the other two just run along.
        if (mAppearScale.IsAtEnd())
            SetState(STATE_SHOWN);
    } else if (mState == STATE_SHOWN) {
        // A time of 1 hides the bubble on its first shown tick, as does 0. A negative time is not
        // counted, so the bubble stays until Hide is called.
        if (mShownTime > 0)
            --mShownTime;
        if (mShownTime == 0)
            Hide();
    } else if (mState == STATE_DISAPPEARING) {
        mDisappearScale.Step();
        mDisappearY.Step();
        mDisappearAlpha.Step();
        if (mDisappearScale.IsAtEnd())
            SetState(STATE_HIDDEN);
    }
}

void InfoBubble::Draw(Graphics& g)
{
    if (mHidden || mState == STATE_HIDDEN || !mImage)
        return;
    bool out = mState == STATE_DISAPPEARING;
    // A shown bubble uses the appearing curves too, resting at the values they reached.
    float s = static_cast<float>((out ? mDisappearScale : mAppearScale).GetValue());
    float a = static_cast<float>((out ? mDisappearAlpha : mAppearAlpha).GetValue());
    float o = static_cast<float>((out ? mDisappearY : mAppearY).GetValue());
    // The built image keeps its tail space left and on top; it is moved out by exactly what was kept.
    int x = mX - mLeftSpace;
    int y = static_cast<int>(static_cast<float>(mY) + o) - mTopSpace;
    float w = static_cast<float>(mImage->GetWidth()), h = static_cast<float>(mImage->GetHeight());
    int alpha = static_cast<int>(a * 255.0f);
    g.SetTintImages(true);
    g.SetColor(Color(255, 255, 255, std::clamp(alpha, 0, 255)));
    // Shrinks towards the image's centre: at scale 0.5 a width of 200 becomes 100 and starts 50
    // further right.
    g.DrawImage(mImage.get(),
                Rect(static_cast<int>(static_cast<float>(x) + (1 - s) * w / 2),
                     static_cast<int>(static_cast<float>(y) + (1 - s) * h / 2), static_cast<int>(s * w),
                     static_cast<int>(s * h)),
                Rect(0, 0, mImage->GetWidth(), mImage->GetHeight()));
    // Leaves the context with tinting off and opaque white, whatever it had before.
    g.SetTintImages(false);
    g.SetColor(Color(255, 255, 255, 255));
}

} // namespace Lumo
