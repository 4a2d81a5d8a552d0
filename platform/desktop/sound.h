// sndPlaySoundA: plays a WAV file with the first player found on the PATH (aplay, then
// paplay). With SND_ASYNC the call returns once the player has started; otherwise it
// waits for the end. A file that does not exist, or no player, plays nothing: FALSE.
// Named sounds of the system (aliases) do not exist here.
#pragma once

#include "platform/core/win32.h"

inline constexpr UINT SND_SYNC = 0x0000;
inline constexpr UINT SND_ASYNC = 0x0001;
inline constexpr UINT SND_NODEFAULT = 0x0002;

BOOL sndPlaySoundA(LPCSTR soundName, UINT flags);
