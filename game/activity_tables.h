#pragma once

// The ten activities in their fixed order (the activity index) and the six
// player characters (the character index). Lookups compare names exactly.
inline constexpr int activityCount = 10;
inline constexpr int grumkinCount = 6;

// The activities' scene names; an activity's intro scene adds "Intro".
extern const char* const activityNames[activityCount];
// The level-music name prefix of each activity ("mu4a_").
extern const char* const activityMusicPrefixes[activityCount];
// The voice the level screen plays when the activity's final level is won.
extern const char* const activityCompletedVoices[activityCount];
// The characters, as the player records and the sign-in name them.
extern const char* const grumkinNames[grumkinCount];

// The letter of an activity's screen code ("4a" .. "4k"): 'a' plus the index, skipping 'i'.
char activityLetter(int activityIndex);
// The index of the activity of that scene name, -1 when none.
int activityIndex(const char* sceneName);
// The index of the character of that name, -1 when none.
int grumkinIndex(const char* name);
