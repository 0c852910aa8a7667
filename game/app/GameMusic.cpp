/*
 * Turns song numbers into tracks and keeps one song current. Positive numbers that are not
 * multiples of 1000 are level songs, in groups of six that share a track and differ in where it
 * starts; zero or less is the fever song, and five round thousands have fixed tracks. PlaySong
 * makes every change of music, SelectSongVariant and UpdateSongVariant together delay one to a row
 * boundary, and the pitch and volume calls act on whatever mCurrentSong names. Level song images
 * are added from a separate music thread and published through atomic counters.
 */
#include "game/app/GameMusic.h"
#include "sound/MusicInterface.h"
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Lumo {

namespace {

constexpr int MENU_SONG = 1000;
constexpr int CREDITS_SONG = 2000;
constexpr int OPENING_SONG = 3000;
constexpr int AMBIENCE_SONG = 4000;
constexpr int PROGRESS_SONG = 5000;
constexpr int SONGS_PER_GROUP = 6;
constexpr int ROWS_PER_SWITCH = 16;
constexpr double SEMITONE = 1.0594630943592953;

bool IsLevelSong(int song) { return song > 0 && song % 1000 != 0; }
// Songs 1 to 6 are group 0 and 7 to 12 group 1. Song 0 also gives 0, because -1 / 6 truncates
// towards zero.
int GroupOf(int song) { return (song - 1) / SONGS_PER_GROUP; }

// The track a song number plays from, for the pitch and volume.
int TrackOfSong(int song)
{
    switch(song)
    {
    case MENU_SONG: return 3;
    case CREDITS_SONG: return 5;
    case OPENING_SONG: return 1;
    case AMBIENCE_SONG: return 2;
    case PROGRESS_SONG: return 4;
    default: break;
    }
    if(song <= 0)
        return GameMusic::FEVER_TRACK;
    return GameMusic::FIRST_LEVEL_TRACK + GroupOf(song);
}

} // namespace

GameMusic::GameMusic(MusicInterface& music, GameMusicHost& host) : mMusic(&music), mHost(host) {}

void GameMusic::PlaySong(int song, bool loop)
{
    // Taken before the branches below overwrite mCurrentSong.
    const bool changed = song != mCurrentSong;
    for(int track = 0; track < 3; ++track)
        mMusic->FadeOut(track, false, static_cast<double>(0.01f));

    if(song <= 0)
    {
        mCurrentSong = song;
        mMusic->StopAllMusic();
        mMusic->SetSongVolume(song, 1.0);
        mMusic->PlayMusic(song, 0, !loop);
        // Any number of zero or less is stored as 0, the value the volume methods test for.
        mCurrentSong = 0;
    }
    else if(song == MENU_SONG)
    {
        mCurrentSong = song;
        StopOtherTracks(3);
        mMusic->FadeIn(3, 0, 0.01, !loop);
        mMusic->SetSongMaxVolume(3, 0.75);
    }
    else if(song == CREDITS_SONG || song == OPENING_SONG || song == AMBIENCE_SONG)
    {
        const int track = TrackOfSong(song);
        const double volume = song == CREDITS_SONG ? 1.0 : song == OPENING_SONG ? 0.5 : 0.2;
        mCurrentSong = song;
        StopOtherTracks(track);
        mMusic->PlayMusic(track, 0, !loop);
        mMusic->SetSongVolume(track, volume);
    }
    else if(song == PROGRESS_SONG)
    {
        mCurrentSong = song;
        StopOtherTracks(4);
        mMusic->SetSongMaxVolume(4, 0.3);
        mMusic->FadeIn(4, 0, 0.001, !loop);
    }
    else
    {
        // Song 9 is group 1, variant 2: the track of the second group, started at position 2.
        const int group = GroupOf(song);
        const int variant = (song - 1) % SONGS_PER_GROUP;
        if(group != GroupOf(mCurrentSong))
            UnloadLevelSongs();
        mCurrentSong = song;
        const int track = FIRST_LEVEL_TRACK + group;
        StopOtherTracks(track);
        // The image for this group has not been added: the song stays recorded as current with the
        // other tracks silenced, but nothing is started and the volume step below is skipped.
        if(group >= GetLevelSongImageCount())
            return;
        // The level tracks are freed before the new one is registered, so a group's module is not
        // held beside another's.
        if(!mHost.HasTrack(track))
        {
            UnloadLevelSongs();
            char text[32];
            std::snprintf(text, sizeof text, "Song: %d\n", song);
            mHost.DebugOutput(text);
            RegisterLevelSong(*mLevelSongImages[static_cast<size_t>(group)], track);
        }
        // The last argument is "do not loop" in the other branches, so level songs repeat whatever
        // loop says.
        mMusic->PlayMusic(track, variant, false);
    }

    // Playing the current song again leaves the volume alone. The fever song has its own volume,
    // kept apart from the base music volume.
    if(changed)
    {
        if(mCurrentSong != 0)
            mHost.ApplyBaseMusicVolume();
        else
            ApplyFeverVolume();
    }
}

void GameMusic::SetMenuMusic(bool on)
{
    if(on)
    {
        PlaySong(MENU_SONG, true);
        return;
    }
    for(int track = 0; track < 3; ++track)
        mMusic->FadeOut(track, false, static_cast<double>(0.01f));
}

void GameMusic::SelectSongVariant(int variant)
{
    if(variant > 6)
        return;
    // Steps back to the first song of the group, then to one short of the wanted song, because
    // UpdateSongVariant plays mCurrentSong + 1: from song 9, variant 5 gives 9 + 5 - 2 - 2 = 10,
    // and 11 is what starts later.
    mCurrentSong = mCurrentSong + variant - ((mCurrentSong - 1) % SONGS_PER_GROUP) - 2;
    const int row = GetSongRow(-1);
    if(row != -1)
    {
        mSwitchRow = row;
        mSwitchPending = true;
    }
}

void GameMusic::UpdateSongVariant()
{
    if(!mSwitchPending || !IsLevelSong(mCurrentSong))
        return;
    const int row = GetSongRow(-1);
    // Waits until the row leaves the 16-row block it was in when the switch was asked for: asked
    // at row 10, it happens at row 16 or, if the pattern wraps, in whichever other block is seen
    // first.
    if(row / ROWS_PER_SWITCH != mSwitchRow / ROWS_PER_SWITCH)
    {
        PlaySong(mCurrentSong + 1, true);
        mSwitchPending = false;
        mSwitchRow = -1;
    }
}

int GameMusic::GetSongRow(int track)
{
    if(!mHost.HasModuleLibrary())
        return -1;
    if(track == -1)
        track = GroupOf(mCurrentSong) + FIRST_LEVEL_TRACK;
    const int position = mHost.GetOrderPosition(track);
    // Must be tested before the shift, which would turn -1 into row 65535.
    if(position == -1)
        return -1;
    // The row is the upper half of the packed position: 0x00140003 gives row 20.
    return static_cast<int>(static_cast<uint32_t>(position) >> 16);
}

bool GameMusic::RegisterMusicFile(const char* file, int track)
{
    if(!mHost.HasModuleLibrary() || !mMusic->LoadMusic(track, file))
        return false;
    RememberMusicFrequency(track);
    return true;
}

bool GameMusic::RegisterLevelSong(const std::vector<uint8_t>& image, int track)
{
    if(!mHost.HasModuleLibrary() || !mHost.CreateTrackFromMemory(image, track))
        return false;
    RememberMusicFrequency(track);
    return true;
}

// Records the rate a track has when it is registered, which SetMusicPitch later scales. A track
// whose rate cannot be read gets no entry, and pitch changes then skip it.
void GameMusic::RememberMusicFrequency(int track)
{
    float hz = 0;
    if(mHost.HasModuleLibrary() && mHost.HasTrack(track) && mHost.GetTrackFrequency(track, hz))
        mTrackFrequencies[track] = TrackFrequency{track, hz};
}

void GameMusic::StopOtherTracks(int keep)
{
    if(!mHost.HasModuleLibrary())
        return;
    for(int track : mHost.Tracks())
        if(track != keep)
            mHost.SilenceTrack(track);
}

void GameMusic::UnloadLevelSongs()
{
    if(!mHost.HasModuleLibrary())
        return;
    StopOtherTracks(-1);
    // Tracks up to 5 hold the menu, credits and other fixed songs and stay loaded.
    for(int track : mHost.Tracks())
        if(track > 5)
        {
            mHost.FreeTrack(track);
            mTrackFrequencies.erase(track);
        }
}

void GameMusic::SetMusicPitch(float semitones)
{
    const auto found = mTrackFrequencies.find(TrackOfSong(mCurrentSong));
    if(found == mTrackFrequencies.end() || !mHost.HasModuleLibrary())
        return;
    // Worked out from the remembered rate rather than the present one, so repeated calls do not
    // add up and 0 restores the original pitch. At 44100 Hz, 12 semitones give about 88200, while
    // 24 would give 176400 and are held to 100000.
    double hz = found->second.baseHz * std::pow(SEMITONE, static_cast<double>(semitones));
    hz = std::clamp(hz, 100.0, 100000.0);
    mHost.SetTrackFrequency(found->second.track, static_cast<int>(hz));
}

void GameMusic::SetCurrentSongVolume(double volume) { mMusic->SetSongVolume(TrackOfSong(mCurrentSong), volume); }

void GameMusic::SetFeverVolume(double volume)
{
    // Kept even while another song plays, so that PlaySong can apply it when the fever song
    // starts.
    mFeverVolume = volume;
    if(mCurrentSong == 0)
        ApplyFeverVolume();
}

void GameMusic::ApplyFeverVolume() { mMusic->SetVolume(mHost.IsMuted() ? 0.0 : mFeverVolume); }

void GameMusic::SetMusicVolume(double volume)
{
    // While the fever song is current the request is dropped, not stored for later.
    if(mCurrentSong != 0)
        mHost.SetBaseMusicVolume(volume);
}

void GameMusic::OnLevelMusicLoaded()
{
    mLevelSongsLoaded.store(1, std::memory_order_release);
    mLevelSongGroups.store(3, std::memory_order_release);
    // Cleared last with release order, so a thread that reads false with acquire order also sees
    // the two values stored above.
    mLevelMusicPending.store(false, std::memory_order_release);
}

bool GameMusic::AddLevelSongImage(std::vector<uint8_t> image)
{
    // Only the music thread adds, so the count it reads back is its own.
    const int count = mLevelSongImageCount.load(std::memory_order_relaxed);
    if(count >= MAX_LEVEL_SONG_IMAGES)
        return false;
    mLevelSongImages[static_cast<size_t>(count)] = std::make_unique<std::vector<uint8_t>>(std::move(image));
    // Raised only once the slot is filled, so a reader that acquires the new count finds a
    // finished image behind it.
    mLevelSongImageCount.store(count + 1, std::memory_order_release);
    return true;
}

} // namespace Lumo
