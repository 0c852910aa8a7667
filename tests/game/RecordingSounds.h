/*
 * A sound manager for tests that plays nothing and writes down what is asked of it. Asking for an
 * instance logs the request and, unless refused, returns an instance that logs its own pitch,
 * volume, play and release calls to the same list. A test runs the code in question and then takes
 * the log to compare the calls and their order. The remaining overrides do nothing or return fixed
 * answers.
 */
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "sound/SoundInstance.h"
#include "sound/SoundManager.h"

namespace LumoTest {

// A sound manager whose instances write what happens to them: "get 7", "pitch 7 2.0", "play 7".
class RecordingSounds : public Lumo::SoundManager
{
public:
    class Instance : public Lumo::SoundInstance
    {
    public:
        Instance(RecordingSounds* owner, int id) : mOwner(owner), mId(id) {}
        // Only logs; the object stays in the manager's list, so a pointer to it remains usable
        // after release.
        void Release() override { mOwner->Add("release", mId); }
        void SetBaseVolume(double) override {}
        void SetBasePan(int) override {}
        void AdjustPitch(double semitones) override
        {
            // The fraction is cut off, so 2.0 is logged as "pitch 7 2" and 2.7 reads the same.
            mOwner->Add("pitch", mId, " " + std::to_string(static_cast<int>(semitones)));
        }
        void SetVolume(double volume) override
        {
            // Logged as a whole percentage, cut off rather than rounded: 0.5 gives 50, but 0.29
            // can give 28, as the product falls just below 29.
            mOwner->Add("volume", mId, " " + std::to_string(static_cast<int>(volume * 100)));
        }
        void SetPan(int) override {}
        bool Play(bool, bool) override
        {
            mOwner->Add("play", mId);
            return true;
        }
        void Stop() override {}
        // An instance never counts as playing, even after Play returned true, so code that waits
        // for a sound to end goes on at once.
        bool IsPlaying() override { return false; }
        bool IsReleased() override { return false; }
        double GetVolume() override { return 1.0; }

    private:
        RecordingSounds* mOwner;
        int mId;
    };

    bool Initialized() override { return true; }
    int FindOrLoadSound(const std::string&) override { return -1; }
    bool LoadSound(unsigned int, const std::string&) override { return true; }
    void ReleaseSound(int) override {}
    void SetVolume(double) override {}
    bool SetBaseVolume(unsigned int, double) override { return true; }
    bool SetBasePan(unsigned int, int) override { return true; }
    Lumo::SoundInstance* GetSoundInstance(unsigned int id) override
    {
        // Logged before the check for a free instance, so a refused request still leaves its "get"
        // line.
        Add("get", static_cast<int>(id));
        if (!mFree)
            return nullptr;
        // Each instance has its own allocation, so pointers handed out earlier stay valid when the
        // vector grows. None is reused: asking twice for one id gives two objects.
        mInstances.push_back(std::make_unique<Instance>(this, static_cast<int>(id)));
        return mInstances.back().get();
    }
    void ReleaseSounds() override {}
    void ReleaseChannels() override {}
    double GetMasterVolume() override { return 1; }
    void SetMasterVolume(double) override {}
    void Flush() override {}
    void SetCooperativeWindow(void*, bool) override {}
    void StopAllSounds() override {}
    int GetFreeSoundId() override { return -1; }
    int GetNumSounds() override { return 0; }

    void Add(const std::string& what, int id, const std::string& extra = "")
    {
        mLog.push_back(what + " " + std::to_string(id) + extra);
    }
    // Hands over the log and leaves it empty, so each call returns only what happened since the
    // one before.
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(mLog);
        return out;
    }

    // Set to false to make GetSoundInstance return null, as if no channel were left.
    bool mFree = true;
    std::vector<std::string> mLog;
    std::vector<std::unique_ptr<Instance>> mInstances;
};

} // namespace LumoTest
