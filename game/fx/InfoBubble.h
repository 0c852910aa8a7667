#pragma once
#include "foundation/Color.h"
#include "game/physics/CurvedVal.h"
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Lumo {

class Font;
class Graphics;
class Image;
class MemoryImage;
class Rect;

// A speech or information bubble: word-wrapped text in a frame of nine pieces with a tail that points from
// one of eight places to a target. It comes in with a scale, fade and slide, stays, and goes out again.
class InfoBubble
{
public:
    enum State
    {
        STATE_HIDDEN = 0,
        STATE_APPEARING = 1,
        STATE_SHOWN = 2,
        STATE_DISAPPEARING = 3,
    };
    static constexpr int PIECE_COUNT = 17;
    // Frame piece slots.
    enum Piece
    {
        BR = 0,
        BL,
        B,
        TL,
        T,
        TR,
        L,
        R,
        C,
        BPL,
        BPR,
        LP1,
        LP2,
        RP1,
        RP2,
        TP1,
        TP2
    };

    InfoBubble();
    ~InfoBubble();
    InfoBubble(const InfoBubble&) = delete;
    InfoBubble& operator=(const InfoBubble&) = delete;

    void SetText(const std::string& text, const Color& color, Font* font);
    void SetWidth(int wrapWidth);
    void SetSmallMargin();
    void SetTail(int position, int offsetX);
    // Tail 9 keeps the current tail.
    void PlaceAt(int tailPosition, int offsetX, float targetX, float targetY);
    Rect GetRect() const;
    bool Show();
    bool Hide();
    void SetState(int state);
    float GetScale() const;
    void Update();
    void Draw(Graphics& g);
    void Relayout();
    void ComputeTailAnchor();
    void BuildImage();

    // The lines the text is drawn in. Each paragraph (text between line breaks) breaks as the wrapped
    // drawing breaks it, into no more lines than at the full text width, but at the narrowest width that
    // needs no more, so that lines come out even; a word still left alone on a paragraph's last line takes
    // the word before it along when the two fit.
    std::vector<std::string> LaidOutLines() const;
    // The width the text's lines have to fit in.
    int TextWidth() const { return mInnerWidth - 2 * mMarginX; }

    int PieceWidth(int n) const;
    int PieceHeight(int n) const;

    CurvedVal mAppearAlpha, mAppearScale, mAppearY;
    CurvedVal mDisappearAlpha, mDisappearScale, mDisappearY;
    std::array<Image*, PIECE_COUNT> mPieces{};
    float mTailX = 0.0f, mTailY = 0.0f;
    int mTailPosition = 0;
    int mAppearSound = -1;
    std::unique_ptr<MemoryImage> mImage;
    bool mNeedsRebuild = false;
    int mShownTime = -1;
    int mPendingState = 0;
    int mPendingCountdown = 0;
    int mInnerWidth = 0, mInnerHeight = 0;
    int mMinWidth = 0, mMinHeight = 0;
    int mWrapWidth = 200;
    int mTailOffsetX = 0, mTailOffsetY = 0;
    int mJustification = -1;
    int mX = 0, mY = 0;
    bool mHidden = false;
    int mState = STATE_HIDDEN;
    std::string mText;
    int mLineSpacing = 25;
    Font* mFont = nullptr;
    Color mTextColor;
    bool mKeepImage = false;
    int mMarginX = -5, mMarginY = -5;
    // The tail space the built image keeps on its left and top.
    int mLeftSpace = 0, mTopSpace = 0;

private:
    void ClampSize();
};

} // namespace Lumo
