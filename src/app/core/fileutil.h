#pragma once
// File helpers shared by the core libraries. Names are UTF-8 on every platform.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lumen {

std::filesystem::path PathFromUtf8(const std::string& name);
std::string PathToUtf8(const std::filesystem::path& path);

bool FileExists(const std::string& name);       // a regular file
bool DirectoryExists(const std::string& name);
// The file-name part of a name (after the last '/' or '\').
std::string FileNamePart(const std::string& name);
// The directory part, up to and including the last separator; empty when none.
std::string DirectoryPart(const std::string& name);

// True when both names reach one existing file: the same device and inode on
// Unix, the same volume and file index on Windows. Different spellings, symbolic
// links and hard links of one file all count as the same file; comparing the
// names (or canonical paths, which miss hard links) does not.
bool SameFile(const std::string& a, const std::string& b);

// Reads a whole file; throws LumenError when it cannot be opened or read.
std::vector<std::uint8_t> ReadFileBytes(const std::string& name);

}  // namespace lumen
