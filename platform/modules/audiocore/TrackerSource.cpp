/*
 * Renders tracker modules through libopenmpt as stereo float at RATE. Load creates the module and
 * returns an object that owns it until the destructor runs. The play position lives inside
 * libopenmpt, so Read, SeekFrame and SetOrderRow all move the same one.
 */
#include "TrackerSource.h"

#include <libopenmpt/libopenmpt.h>

namespace Platform {

namespace {
openmpt_module* Mod(void* p)
{
    return static_cast<openmpt_module*>(p);
}
} // namespace

std::unique_ptr<TrackerSource> TrackerSource::Load(const void* data, size_t size)
{
    if (!data || size == 0) {
        return nullptr;
    }
    openmpt_module* mod =
        openmpt_module_create_from_memory2(data, size, openmpt_log_func_silent, nullptr,
                                           openmpt_error_func_ignore, nullptr, nullptr, nullptr, nullptr);
    if (!mod) {
        return nullptr;
    }
    std::unique_ptr<TrackerSource> src(new TrackerSource);
    src->mModule = mod;
    // Needs mModule set, since the override passes the repeat count on to libopenmpt.
    src->SetLooping(false);
    return src;
}

TrackerSource::~TrackerSource()
{
    if (mModule) {
        openmpt_module_destroy(Mod(mModule));
    }
}

uint32_t TrackerSource::Read(float* out, uint32_t frames)
{
    return static_cast<uint32_t>(
        openmpt_module_read_interleaved_float_stereo(Mod(mModule), RATE, frames, out));
}

bool TrackerSource::SeekFrame(uint64_t frame)
{
    // libopenmpt seeks in seconds: frame 88200 becomes 2.0.
    openmpt_module_set_position_seconds(Mod(mModule), static_cast<double>(frame) / RATE);
    return true;
}

uint64_t TrackerSource::LengthFrames() const
{
    return static_cast<uint64_t>(openmpt_module_get_duration_seconds(Mod(mModule)) * RATE);
}

void TrackerSource::SetLooping(bool looping)
{
    MusicSource::SetLooping(looping);
    // For libopenmpt, -1 repeats without end and 0 plays the module once.
    openmpt_module_set_repeat_count(Mod(mModule), looping ? -1 : 0);
}

int32_t TrackerSource::CurrentOrder() const
{
    return openmpt_module_get_current_order(Mod(mModule));
}

int32_t TrackerSource::CurrentRow() const
{
    return openmpt_module_get_current_row(Mod(mModule));
}

int32_t TrackerSource::NumOrders() const
{
    return openmpt_module_get_num_orders(Mod(mModule));
}

bool TrackerSource::SetOrderRow(int32_t order, int32_t row)
{
    if (order < 0 || order >= NumOrders()) {
        return false;
    }
    openmpt_module_set_position_order_row(Mod(mModule), order, row);
    return true;
}

} // namespace Platform
