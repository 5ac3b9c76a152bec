#pragma once
// File helpers shared by the core libraries. Names are UTF-8 on every platform.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "errors.h"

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

// The text shown when an output file is one of the files the same operation
// reads (a source, a layout, a raw copy, a decryption file).
std::string SameFileText(const std::string& outputFile);

// Why a file the program was asked to read was not read.
enum class FileProblem {
  None,
  Missing,     // no file of that name
  Folder,      // a folder, not a file
  NotRegular,  // a device (/dev/zero, a serial port), a pipe, a socket
  TooLarge,    // larger than the limit of its kind
  Unreadable,  // no permission, or a read error
};

// A file refused before or while it was read. what() names the file and the
// fault in the user's language.
class FileRefused : public LumenError {
 public:
  FileRefused(FileProblem problem, const std::string& fileName, std::uint64_t maxBytes);
  FileProblem problem() const { return problem_; }
  const std::string& fileName() const { return fileName_; }

 private:
  FileProblem problem_;
  std::string fileName_;
};

// The message of a refusal: the file's name and what is wrong with it.
std::string FileProblemText(FileProblem problem, const std::string& fileName, std::uint64_t maxBytes);

// What reading the file would run into, judged from its name alone, without
// opening it (a pipe is never opened: that could wait for a writer for ever).
FileProblem CheckRegularFile(const std::string& name, std::uint64_t maxBytes);

// A file opened for reading only when it is a regular file of at most
// `maxBytes`, checked before anything is read and checked again on what was
// opened (the name may have been replaced in between). Every file the program
// reads for a user goes through it, so a folder, a device such as /dev/zero, a
// pipe or a runaway file is refused at once with a clear message.
class RegularFileReader {
 public:
  // Throws FileRefused.
  RegularFileReader(const std::string& name, std::uint64_t maxBytes);
  ~RegularFileReader();
  RegularFileReader(const RegularFileReader&) = delete;
  RegularFileReader& operator=(const RegularFileReader&) = delete;

  // The size when the file was opened.
  std::uint64_t size() const { return size_; }
  // Up to `count` bytes; 0 at the end of the file. Never reads more than
  // maxBytes + 1 bytes in all: a file that grows past its limit while it is
  // read throws FileRefused (TooLarge); a read error throws it (Unreadable).
  std::size_t Read(void* buffer, std::size_t count);

 private:
  std::string name_;
  std::uint64_t max_ = 0;
  std::uint64_t size_ = 0;
  std::uint64_t done_ = 0;
  std::intptr_t handle_ = -1;
};

// The whole of a regular file of at most `maxBytes`; throws FileRefused.
std::vector<std::uint8_t> ReadRegularFile(const std::string& name, std::uint64_t maxBytes);
std::string ReadRegularFileText(const std::string& name, std::uint64_t maxBytes);

}  // namespace lumen
