// Readers for the small text files the Kernel tools leave behind. They follow the C
// library's rules that the files are defined by, so a file is read the same way on every
// platform: text mode (a CR LF line end reads as one LF), a line cut at its buffer's size,
// "%X" for a hexadecimal number.
//
// The readers that open a file by its path are built into the platform library, which
// opens files for them (platform/files.h, ReadRegularFile): the file is opened without
// blocking and must be a regular file, so a FIFO or a device in a result file's place
// reads as a file that cannot be opened, never as a hang or an endless read. Link
// quillex_platform to use them; the readers of streams and texts need only this library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace quillex {

// The first line of `path` as the C library's line reader gives it with a buffer of
// `bufferSize` bytes: at most bufferSize - 1 characters, the LF line end included when it
// fits. Like a C string, the line ends at a NUL byte. An empty file gives "". nullopt
// when the file cannot be opened or is not a regular file.
std::optional<std::string> ReadFirstLine(const std::filesystem::path& path, std::size_t bufferSize);

// The same from a stream opened in binary mode (the file reader's core, and a way to read
// a result held in memory).
std::string ReadFirstLine(std::istream& in, std::size_t bufferSize);

// Removes one LF at the end of `line`, if there is one.
void RemoveTrailingLineFeed(std::string& line);

// "%X": leading white space skipped, an optional sign, an optional "0x"/"0X" prefix, then
// hexadecimal digits up to the first other character. nullopt when no digit is found. The value wraps at
// 32 bits like the C library's unsigned conversion, so its low bits are always exact.
std::optional<std::uint32_t> ScanHexNumber(std::string_view text);

// The same, starting at `pos`; on success `pos` moves past the number, as the C library
// leaves its input after a conversion.
std::optional<std::uint32_t> ScanHexNumberAt(std::string_view text, std::size_t& pos);

// How much of a result file is read where the answer stands at its start (a MAC
// address, a device type): far more than any answer, so a valid answer followed by a long
// tail reads as that answer, while a tool writing without end costs no more than this.
inline constexpr std::size_t ResultPrefixLimit = 64 * 1024;

// How many lines of a station list are read: far above any real HPNA line, so the list
// has no limit a technician can meet; an endless file stops here.
inline constexpr std::size_t StationLineLimit = 100'000;

// The start of a text file in text mode: at most `maxBytes` bytes of it as they are on
// disk, and of those at most `maxLines` lines (the last one with its LF); the rest is
// never read. nullopt only when the file cannot be opened or is not a regular file.
std::optional<std::string> ReadTextPrefix(const std::filesystem::path& path, std::size_t maxBytes = ResultPrefixLimit,
                                          std::size_t maxLines = static_cast<std::size_t>(-1));

// The same; `bytesCut` tells whether the byte bound ended the text inside the file (more
// bytes followed, so its last word may be cut), rather than its end or the line bound.
std::optional<std::string> ReadTextPrefix(const std::filesystem::path& path, std::size_t maxBytes,
                                          std::size_t maxLines, bool& bytesCut);

// Raw bytes as text mode reads them: each CR LF becomes one LF.
std::string TextModeText(std::string_view raw);

}  // namespace quillex
