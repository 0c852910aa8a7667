/*
 * Runs through the calls of the base music player and checks that loading fails and that nothing
 * is reported as playing.
 */
#include "sound/MusicInterface.h"

#include <gtest/gtest.h>

namespace {

TEST(MusicInterfaceTest, SilentPlayerAcceptsEverythingAndLoadsNothing)
{
    Lumo::MusicInterface music;
    EXPECT_FALSE(music.LoadMusic(1, "music/song.ogg"));
    // Song 1 was not loaded, so the calls from here on must accept an id the player does not know.
    music.PlayMusic(1, 0, false);
    music.FadeIn(1, -1, 0.01, false);
    music.FadeOut(1, true, 0.01);
    music.FadeOutAll(true, 0.01);
    music.SetSongVolume(1, 0.5);
    music.SetSongMaxVolume(1, 0.5);
    music.SetVolume(0.5);
    music.SetSongAmplify(1, 0.5);
    music.PauseMusic(1);
    music.ResumeMusic(1);
    music.PauseAllMusic();
    music.ResumeAllMusic();
    music.Update();
    EXPECT_FALSE(music.IsPlaying(1));
    music.StopMusic(1);
    music.StopAllMusic();
    music.UnloadMusic(1);
    music.UnloadAllMusic();
    EXPECT_FALSE(music.IsPlaying(1));
}

} // namespace
