#pragma once
#include "MusicSource.h"

namespace Platform {

// Tracker modules (MOD, XM, IT, S3M and the rest libopenmpt reads), rendered at the mixing rate.
class TrackerSource final : public MusicSource
{
public:
    static constexpr uint32_t RATE = 44100;

    // Copies nothing it does not need: libopenmpt keeps its own copy of the data.
    static std::unique_ptr<TrackerSource> Load(const void* data, size_t size);
    ~TrackerSource() override;

    uint32_t Rate() const override { return RATE; }
    uint16_t Channels() const override { return 2; }
    uint32_t Read(float* out, uint32_t frames) override;
    bool SeekFrame(uint64_t frame) override;
    uint64_t LengthFrames() const override;
    void SetLooping(bool looping) override;

    int32_t CurrentOrder() const;
    int32_t CurrentRow() const;
    int32_t NumOrders() const;
    // Order out of range fails and leaves the position.
    bool SetOrderRow(int32_t order, int32_t row);

private:
    TrackerSource() = default;
    void* mModule = nullptr;
};

} // namespace Platform
