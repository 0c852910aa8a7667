#pragma once
#include "foundation/Matrix3.h"

namespace Lumo {

// A 2D transform kept in a simple form (translation, then one rotation or a scale, then a post translation)
// as long as the operations allow, so the drawing context can use fast blits; the matrix is built lazily.
class Transform2D
{
public:
    Transform2D() = default;

    void Translate(float x, float y);
    void RotateRad(float angle);
    void Scale(float sx, float sy);
    void MakeComplex();
    void UpdateMatrix();
    const Matrix3& GetMatrix();
    // Back to the identity.
    void Reset() { *this = Transform2D(); }

    bool IsComplex() const { return mComplex; }
    bool IsRotated() const { return mRotated; }
    bool IsScaled() const { return mScaled; }
    float GetTransX() const { return mTransX; }
    float GetTransY() const { return mTransY; }
    float GetPostTransX() const { return mPostTransX; }
    float GetPostTransY() const { return mPostTransY; }
    float GetScaleX() const { return mScaleX; }
    float GetScaleY() const { return mScaleY; }
    float GetRotation() const { return mRotation; }

private:
    Matrix3 mMatrix;
    bool mDirty = true;
    bool mComplex = false;
    bool mRotated = false;
    bool mScaled = false;
    float mTransX = 0;
    float mTransY = 0;
    float mPostTransX = 0;
    float mPostTransY = 0;
    float mScaleX = 1;
    float mScaleY = 1;
    float mRotation = 0;
};

} // namespace Lumo
