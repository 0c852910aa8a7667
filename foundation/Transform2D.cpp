/*
 * Collects translate, rotate and scale calls in plain fields while they fit the simple form, and
 * switches for good to direct matrix operations when one does not. Only Reset returns to the
 * simple form. In the simple form changes just set mDirty, and the matrix is rebuilt when asked
 * for.
 */
#include "foundation/Transform2D.h"

namespace Lumo {

void Transform2D::Translate(float x, float y)
{
    if (mComplex) {
        mMatrix.Translate(x, y);
        return;
    }
    mDirty = true;
    if (mRotated || mScaled) {
        mPostTransX += x;
        mPostTransY += y;
    } else {
        mTransX += x;
        mTransY += y;
    }
}

void Transform2D::RotateRad(float angle)
{
    if (!mComplex && !mScaled && mPostTransX == 0 && mPostTransY == 0) {
        mRotation += angle;
        mRotated = true;
        mDirty = true;
        return;
    }
    MakeComplex();
    mMatrix.Rotate(angle);
}

void Transform2D::Scale(float sx, float sy)
{
    // One mirror along x still fits the simple form; anything else needs the matrix.
    bool folds = !mComplex && !mRotated && mTransX == 0 && mTransY == 0 && mPostTransX == 0 &&
                 mPostTransY == 0 && sy >= 0 && (sx >= 0 || sx * mScaleX == -1.0f);
    if (folds) {
        mScaleX *= sx;
        mScaleY *= sy;
        mScaled = true;
        mDirty = true;
        return;
    }
    MakeComplex();
    mMatrix.Scale(sx, sy);
}

void Transform2D::MakeComplex()
{
    if (mComplex)
        return;
    // The rebuild bakes the simple fields into the matrix one last time. Later operations change
    // the matrix directly and leave mDirty false, so no rebuild overwrites them; the field getters
    // keep their values from before the switch.
    mComplex = true;
    UpdateMatrix();
}

void Transform2D::UpdateMatrix()
{
    if (!mDirty)
        return;
    mDirty = false;
    mMatrix.LoadIdentity();
    mMatrix.m[0][2] = mTransX;
    mMatrix.m[1][2] = mTransY;
    // Scale and rotation are never both set, since each folds only in the absence of the other.
    if (mScaled) {
        mMatrix.m[0][0] = mScaleX;
        mMatrix.m[1][1] = mScaleY;
    } else if (mRotated) {
        mMatrix.Rotate(mRotation);
    }
    if (mPostTransX != 0 || mPostTransY != 0)
        mMatrix.Translate(mPostTransX, mPostTransY);
}

const Matrix3& Transform2D::GetMatrix()
{
    UpdateMatrix();
    return mMatrix;
}

} // namespace Lumo
