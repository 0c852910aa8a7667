#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/Direct3D.h"
#include "platform/WindowId.h"

namespace Lumo {

class LumoAppBase;

// A plain 32-bit ARGB picture.
class D3DTestImage
{
public:
    D3DTestImage() = default;
    D3DTestImage(const D3DTestImage&) = delete;
    D3DTestImage& operator=(const D3DTestImage&) = delete;
    virtual ~D3DTestImage() = default;

    void Create(int width, int height);
    void Free();
    uint32_t& At(int x, int y)
    {
        return mPixels[static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x)];
    }

    std::unique_ptr<uint32_t[]> mPixels;
    int mWidth = 0;
    int mHeight = 0;
};

// Decides whether this machine's 3D device draws as the game needs: video memory, the card lists, the
// driver's age, texture formats, four blend tests and a clipping test read back from a small surface. The
// outcome is cached in the registry per adapter.
class D3DTester
{
public:
    class TestException : public std::exception
    {
    public:
        explicit TestException(std::string message) : mMessage(std::move(message)) {}
        const char* what() const noexcept override { return mMessage.c_str(); }
        std::string mMessage;
    };

    D3DTester();
    D3DTester(const D3DTester&) = delete;
    D3DTester& operator=(const D3DTester&) = delete;
    virtual ~D3DTester();

    void SetVideoMemoryLimits(uint32_t minimum, uint32_t recommended);
    void Run(Platform::DirectDraw* dd7, Platform::WindowId window);
    bool TestD3D(Platform::DirectDraw* dd7, Platform::WindowId window);
    bool RunTests();
    bool ReadCachedResult();
    void WriteCachedResult();
    bool IsSupportedCard(const std::string& description);
    bool GetD3D8AdapterInfo();
    void CopyPrimary();
    static void ThrowIfFailed(const char* context, int32_t result);
    bool SetFailure(const std::string& text);
    bool SetWarning(const std::string& text);
    void ReleaseAll();

    bool TestAlphaBlend();
    bool TestAdditiveBlend();
    bool TestAlphaAddBlend();
    bool TestAlphaModulatedBlend();
    bool TestClipping();

    Platform::DirectDraw* mDD7 = nullptr;
    Platform::DirectDrawSurface* mTestSurface = nullptr;
    Platform::DirectDrawSurface* mTestTexture1 = nullptr;
    Platform::DirectDrawSurface* mTestTexture2 = nullptr;
    Platform::Direct3D* mD3D7 = nullptr;
    Platform::Direct3DDevice* mDevice = nullptr;
    std::string mRegistryKey; // the open "Test3D" key's path; empty when none is open
    uint8_t mDisplayGUID[16] = {};
    std::string mDriverName;
    std::string mDescription;
    D3DTestImage mReadBack;
    std::string mFailureReason;
    std::string mWarning;
    uint32_t mMinVidMemory = 0;
    uint32_t mRecVidMemory = 0;
    bool mUseRegistry = true;
    bool mResultToWrite = false;
    bool mFreshResult = false;
    int32_t mDriverYear = 0;
    // The application whose registry key and demo recording the test uses; none in a bare test.
    LumoAppBase* mApp = nullptr;

private:
    struct BlendCase;
    bool RunBlendTest(const BlendCase& test);
    void BeginTest(uint32_t srcBlend, const char* srcContext, uint32_t destBlend, const char* destContext);
    void DrawTestImage(D3DTestImage& image, int x, int y, uint32_t vertexColor);
};

// Whether A8R8G8B8 test textures are used (else A4R4G4B4).
extern bool gTestTexture32;

} // namespace Lumo
