#pragma once
#include <cstdint>
#include <list>
#include <set>
#include <string>
#include <vector>

#include "foundation/Color.h"
#include "foundation/Matrix3.h"
#include "foundation/Rect.h"
#include "graphics/Image.h"
#include "platform/Direct3D.h"
#include "platform/WindowId.h"

namespace Lumo {

class DDInterface;
class Image;
class MemoryImage;
struct TriVertex;

// A growable vertex array that keeps its first 100 vertices inside the object.
class VertexList
{
public:
    VertexList() = default;
    VertexList(const VertexList& other);
    VertexList& operator=(const VertexList& other);
    ~VertexList();

    void Add(const Platform::D3DTLVertex& vertex);
    void Clear() { mSize = 0; }
    int Size() const { return mSize; }
    Platform::D3DTLVertex* Data() { return mData; }
    const Platform::D3DTLVertex* Data() const { return mData; }
    Platform::D3DTLVertex& operator[](int i) { return mData[i]; }
    const Platform::D3DTLVertex& operator[](int i) const { return mData[i]; }

private:
    static constexpr int INLINE_CAPACITY = 100;
    Platform::D3DTLVertex mInline[INLINE_CAPACITY];
    Platform::D3DTLVertex* mData = mInline;
    int mSize = 0;
    int mCapacity = INLINE_CAPACITY;
};

enum class ClipKind
{
    Fan,
    List,
};

// Clipping of vertex polygons against one axis bound at a time; a vertex on an upper bound is outside.
enum class ClipAxis
{
    X,
    Y,
    Z,
    U,
    V,
};
void ClipPolygonMin(ClipAxis axis, float bound, const VertexList& in, VertexList& out);
void ClipPolygonMax(ClipAxis axis, float bound, const VertexList& in, VertexList& out);
// Clips a fan to the rectangle; more than two vertices left: the fan itself, or as a triangle list.
void ClipVerticesToRect(VertexList& vertices, const Rect& clip, ClipKind kind);
void ClipToUnitSquare(VertexList& vertices);

// The Direct3D 7 renderer of the display's draw surface.
class D3DInterface
{
public:
    D3DInterface();
    D3DInterface(const D3DInterface&) = delete;
    D3DInterface& operator=(const D3DInterface&) = delete;
    virtual ~D3DInterface();

    bool Init(DDInterface* display);
    bool InitDevice();
    bool CheckDXError(const char* context, int32_t result);
    bool BeginScene();
    void Flush();
    void SetBlendMode(int mode);
    void SetLinearFilter(bool linear);
    void PushTransform(const Matrix3& matrix);
    void PopTransform();
    void Blt(Image* image, float x, float y, const Rect& srcRect, const Color& color, int mode, bool linear);
    void BltF(Image* image, float x, float y, const Rect& srcRect, const Rect* clip, const Color& color,
              int mode);
    void BltMirror(Image* image, float x, float y, const Rect& srcRect, const Color& color, int mode);
    void BltTransformed(Image* image, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                        const Color& color, int mode, bool fast, bool mirror);
    void BltRotated(Image* image, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                    int mode, float centerX, float centerY, double angle);
    void DrawTexturedQuad(Image* image, const Rect* clip, const Color& color, int mode, const Rect& srcRect,
                          const Matrix3& matrix, bool linear, float offsetX, float offsetY, bool centred);
    // DrawTexturedQuad of each sprite, at its position as an offset, in turn; the texture and states are set
    // once and neighbours on one texture piece go to the device as one call. With sources, sprite i draws
    // sources[i] instead of srcRect.
    void DrawTexturedQuadRun(Image* image, const Rect& clip, int mode, const Rect& srcRect,
                             const MatrixSprite* sprites, int count, bool linear, bool centred,
                             const Rect* sources = nullptr);
    // BltTransformed, unmirrored, of each destination rectangle in turn, as one run.
    void BltTransformedRun(Image* image, const Rect* destRects, int count, const Rect& srcRect, const Rect& clip,
                           const Color& color, int mode, bool fast);
    void DrawTrianglesTex(const Color& color, const TriVertex (*triangles)[3], int count, int mode,
                          Image* image, float offsetX, float offsetY, bool linear, const Rect* clip);
    void DrawLine(const Color& color, int mode, double x1, double y1, double x2, double y2);
    void FillRect(const Rect& rect, const Color& color, int mode);
    bool FillPoly(const Color& color, const IntPoint* points, int count, const Rect* clip, int mode,
                  int offsetX, int offsetY);
    void Cleanup();

    // Textures (TexturePieces.cpp).
    static void GetTextureSize(int& width, int& height, bool powerOfTwo, int hints);
    Platform::DirectDrawSurface* CreateTextureSurface(int width, int height, int32_t format);
    void UploadTexturePiece(Platform::DirectDrawSurface* surface, MemoryImage* image, int x, int y, int width,
                            int height, int32_t format);
    bool CreateImageTexture(MemoryImage* image);
    bool RecoverPixels(MemoryImage* image);
    void RemoveImageTexture(MemoryImage* image);

    Platform::WindowId mHWnd = Platform::kNoWindow;
    int32_t mWidth = 640;
    int32_t mHeight = 480;
    Platform::DirectDraw* mDD7 = nullptr;
    Platform::DirectDrawSurface* mDrawSurface7 = nullptr;
    Platform::Direct3D* mD3D7 = nullptr;
    Platform::Direct3DDevice* mDevice = nullptr;
    Platform::D3DViewport7 mViewport;
    bool mInScene = false;
    bool mIsWindowed = true;
    std::set<MemoryImage*> mImageSet;
    std::list<Matrix3> mTransformStack;
    DDInterface* mDisplay = nullptr;

private:
    // A sprite run's quads waiting for their one device call.
    std::vector<Platform::D3DTLVertex> mQuadRun;

    bool Textured(Image* image, MemoryImage*& memory, int mode);
    void DrawPieces(MemoryImage* image, const Rect& srcRect, uint32_t color, float x, float y);
    void DrawPiecesTransformed(MemoryImage* image, const Rect& srcRect, uint32_t color, const Matrix3& matrix,
                               float offsetX, float offsetY, bool centred, const Rect* clip);
    void DrawTrianglePieces(MemoryImage* image, const TriVertex (*triangles)[3], int count, float offsetX,
                            float offsetY, uint32_t color, const Rect* clip);
    void DrawClippedFan(VertexList& vertices, const Rect& clip);
    void DrawQuadStrips(const Platform::D3DTLVertex* vertices, size_t quads, const char* context);
    void DrawStrip(const Platform::D3DTLVertex* vertices, int count, const char* context);
    void SetTexture(Platform::DirectDrawSurface* texture, const char* context);
};

// The renderer's process-wide state.
extern std::string gD3DErrorString;
extern bool gD3DRenderTargetLost;
extern bool gLinearFilter;
extern int gMinTextureWidth;
extern int gMinTextureHeight;
extern int gMaxTextureWidth;
extern int gMaxTextureHeight;
extern int gMaxTextureAspectRatio;
extern int gSupportedTextureFormats;

} // namespace Lumo
