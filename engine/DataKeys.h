// Scrambling keys of the data files, shared by the game and the tools that
// build and inspect installations. They obfuscate a file format; they are
// not secrets. Changing one makes every installation unreadable.
#pragma once

// Directory key of the archive of layout tables.
inline constexpr char kLayoutArchiveKey[] = "qhzvt";
// Directory key of every other archive.
inline constexpr char kArchiveKey[] = "VkMrZ";
// Key of the layout tables (".lib"): three double-byte characters. The
// descrambler only ever applies the first byte, so tables depend on that one.
inline constexpr char kLayoutTableKey[] = "霧鏡灯";
// Key of the script names in the read-text record "kidoku.dat": four lower-case
// letters, of which only the first acts. A name byte equal to 256 minus it
// would be stored as 0; 0x86 is no lead byte of CP932.
inline constexpr char kReadTextKey[] = "zkdr";
