/*
 * Lets tests run sound code without audio and then read what it asked for from public maps keyed
 * by sound id. Getting a free id and loading under it are separate steps, and neither checks the
 * other.
 */
#pragma once
#include <map>
#include <string>

#include "sound/SoundManager.h"

namespace LumoTest {

// A sound manager that loads nothing: ids handed out in order up to mLimit; loads of names containing
// "bad" fail; base volumes and pans are written down.
class FakeSounds : public Lumo::SoundManager
{
public:
    bool Initialized() override { return true; }
    int FindOrLoadSound(const std::string&) override { return -1; }
    bool LoadSound(unsigned int id, const std::string& fileName) override
    {
        // A refused load leaves any earlier entry for that id in place.
        if (fileName.find("bad") != std::string::npos)
            return false;
        mLoaded[static_cast<int>(id)] = fileName;
        return true;
    }
    // Drops just the file name: the id's volume and pan stay recorded, and mNext does not go back.
    void ReleaseSound(int id) override { mLoaded.erase(id); }
    void SetVolume(double) override {}
    bool SetBaseVolume(unsigned int id, double volume) override
    {
        mVolumes[static_cast<int>(id)] = volume;
        return true;
    }
    bool SetBasePan(unsigned int id, int pan) override
    {
        mPans[static_cast<int>(id)] = pan;
        return true;
    }
    Lumo::SoundInstance* GetSoundInstance(unsigned int) override { return nullptr; }
    void ReleaseSounds() override {}
    void ReleaseChannels() override {}
    double GetMasterVolume() override { return 1; }
    void SetMasterVolume(double) override {}
    void Flush() override {}
    void SetCooperativeWindow(void*, bool) override {}
    void StopAllSounds() override {}
    // With mLimit at 3, calls give 0, 1, 2, then -1.
    int GetFreeSoundId() override { return mNext < mLimit ? mNext++ : -1; }
    // The limit, however few sounds are loaded.
    int GetNumSounds() override { return mLimit; }

    int mLimit = 3;
    int mNext = 0;
    std::map<int, std::string> mLoaded;
    std::map<int, double> mVolumes;
    std::map<int, int> mPans;
};

} // namespace LumoTest
