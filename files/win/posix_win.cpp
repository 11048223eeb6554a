// The POSIX calls the system's code is written against, on Windows, with
// Win32's own means. The code above keeps one path for both systems; what
// differs is here:
// - open() opens through CreateFileW, sharing read, write and delete, so that
//   a file another node holds open can still be replaced by a rename; with
//   O_NOFOLLOW it opens the reparse point itself and refuses it (ELOOP), so
//   neither a symbolic link nor a junction is followed.
// - rename() is Windows 10's POSIX rename where the system has it (a file
//   another node holds open is replaced too), else MoveFileExW with
//   MOVEFILE_REPLACE_EXISTING and MOVEFILE_WRITE_THROUGH: atomic over an
//   existing file, on the disk when it returns. fsync() is FlushFileBuffers.
// - fstat() and lstat() give a file's identity (volume and index) in st_dev
//   and st_ino, as POSIX code compares them.
// - flock() is LockFileEx over the whole file, which every node honours.
// - poll() waits on the console, pipes, files and sockets in short steps;
//   write() on a pipe whose reader is gone fails with EPIPE, as on POSIX.
// Paths are in the process's code page, as Windows hands them to main().
#define _CRT_RAND_S  // rand_s, the system's random number generator
#include <fcntl.h>
#include <grp.h>
#include <io.h>
#include <langinfo.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <win_paths.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#undef fstat
#undef recv
#undef send

namespace {

std::wstring wide(const char* path) {
  int n = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path, -1, out.data(), n);
  out.resize(static_cast<std::size_t>(n - 1));
  return out;
}

int errnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
      return EPERM;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    default:
      return EIO;
  }
}

int fail(DWORD error) {
  errno = errnoOf(error);
  return -1;
}

HANDLE handleOf(int fd) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

bool winsockReady() {
  static bool ready = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ready;
}

// A socket handle: one Winsock made in this process, or one a board lent by
// inheritance. Not every Winsock adopts an inherited socket for every call
// (Wine's refuses it for getsockopt and send, with WSAENOTSOCK, while select,
// recv and ioctlsocket take it): FIONREAD, which changes nothing, still tells
// a socket from any other handle.
bool isSocketHandle(int fd) {
  if (fd < 0 || !winsockReady()) return false;
  auto s = static_cast<SOCKET>(fd);
  int type = 0;
  int length = sizeof type;
  if (getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &length) == 0) return true;
  u_long waiting = 0;
  return WSAGetLastError() == WSAENOTSOCK && ioctlsocket(s, FIONREAD, &waiting) == 0;
}

int errnoOfSocket(int error) {
  switch (error) {
    case WSAEWOULDBLOCK:
      return EWOULDBLOCK;
    case WSAEINTR:
      return EINTR;
    case WSAECONNRESET:
    case WSAECONNABORTED:
    case WSAENETRESET:
    case WSAESHUTDOWN:
      return EPIPE;
    case WSAENOTSOCK:
      return EBADF;
    default:
      return EIO;
  }
}

// A file's identity in st_dev and st_ino, as POSIX code compares two stats
// to tell whether they are the same file: the runtime's own stat() leaves
// st_ino 0 and puts the drive (or the descriptor) in st_dev. st_ino has 16
// bits here, so it takes the low bits of the file's index and st_dev the
// volume's serial number mixed with the index's next 32 bits.
void setIdentity(HANDLE handle, struct stat* st) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return;
  ULONGLONG index = (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  st->st_ino = static_cast<decltype(st->st_ino)>(index & 0xffff);
  st->st_dev = static_cast<decltype(st->st_dev)>(info.dwVolumeSerialNumber ^
                                                 static_cast<DWORD>(index >> 16));
}

// The rename POSIX has, where Windows 10 (1709 and later, on NTFS) has it:
// the name is replaced even while another process holds the old file open
// (sharing delete, as open() does), and that process reads on in the file
// it opened. NtSetInformationFile with FileRenameInformationEx, its POSIX
// semantics and replace-if-exists flags, on the target's NT path; then the
// file is flushed, as MOVEFILE_WRITE_THROUGH would. False where it is
// refused (an older Windows, another file system, Wine): MoveFileExW then.
struct RenameInformationEx {
  ULONG flags;
  HANDLE rootDirectory;
  ULONG fileNameLength;
  WCHAR fileName[1];
};
constexpr ULONG kRenameReplaceIfExists = 0x1;
constexpr ULONG kRenamePosixSemantics = 0x2;
constexpr int kFileRenameInformationEx = 65;
struct IoStatus {
  union {
    LONG status;
    PVOID pointer;
  };
  ULONG_PTR information;
};
using SetInformationFile = LONG(WINAPI*)(HANDLE, IoStatus*, PVOID, ULONG, int);

// "C:\dir\name" as "\??\C:\dir\name", "\\server\share" as
// "\??\UNC\server\share": the names NtSetInformationFile takes. Empty for a
// device's "\\.\" name.
std::wstring ntPathOf(const std::wstring& path) {
  DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return {};
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
  if (n == 0 || n >= full.size()) return {};
  full.resize(n);
  const std::wstring dosDevices = L"\\\?\?\\";  // escaped: no trigraph
  if (full.rfind(L"\\\\.\\", 0) == 0) return {};
  if (full.rfind(L"\\\\\?\\", 0) == 0) return dosDevices + full.substr(4);
  if (full.rfind(L"\\\\", 0) == 0) return dosDevices + L"UNC\\" + full.substr(2);
  return dosDevices + full;
}

bool renameWithPosixSemantics(const std::wstring& from, const std::wstring& to) {
  static const auto setInformation = reinterpret_cast<SetInformationFile>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtSetInformationFile")));
  if (setInformation == nullptr) return false;
  std::wstring target = ntPathOf(to);
  if (target.empty()) return false;
  // The name itself, a link too, as POSIX renames it; only a file that can be
  // flushed afterwards (a directory goes by MoveFileExW).
  HANDLE handle =
      CreateFileW(from.c_str(), DELETE | SYNCHRONIZE | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_WRITE_THROUGH, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  std::size_t bytes = target.size() * sizeof(WCHAR);
  std::string buffer(offsetof(RenameInformationEx, fileName) + bytes + sizeof(WCHAR), '\0');
  auto* info = reinterpret_cast<RenameInformationEx*>(buffer.data());
  info->flags = kRenameReplaceIfExists | kRenamePosixSemantics;
  info->rootDirectory = nullptr;
  info->fileNameLength = static_cast<ULONG>(bytes);
  std::memcpy(info->fileName, target.data(), bytes);
  IoStatus io{};
  bool renamed = setInformation(handle, &io, info, static_cast<ULONG>(buffer.size()),
                                kFileRenameInformationEx) >= 0;
  if (renamed) FlushFileBuffers(handle);
  CloseHandle(handle);
  return renamed;
}

}  // namespace

extern "C" {

volatile long murivex_poll_interrupted = 0;

int open(const char* path, int flags, ...) {
  int mode = 0666;
  if ((flags & O_CREAT) != 0) {
    va_list arguments;
    va_start(arguments, flags);
    mode = va_arg(arguments, int);
    va_end(arguments);
  }
  DWORD access = 0;
  switch (flags & (O_RDONLY | O_WRONLY | O_RDWR)) {
    case O_WRONLY:
      access = GENERIC_WRITE;
      break;
    case O_RDWR:
      access = GENERIC_READ | GENERIC_WRITE;
      break;
    default:
      access = GENERIC_READ;
      break;
  }
  if ((flags & O_APPEND) != 0) access = (access & ~GENERIC_WRITE) | FILE_APPEND_DATA;
  DWORD disposition = OPEN_EXISTING;
  if ((flags & O_CREAT) != 0 && (flags & O_EXCL) != 0) {
    disposition = CREATE_NEW;
  } else if ((flags & O_CREAT) != 0) {
    disposition = (flags & O_TRUNC) != 0 ? CREATE_ALWAYS : OPEN_ALWAYS;
  } else if ((flags & O_TRUNC) != 0) {
    disposition = TRUNCATE_EXISTING;
  }
  DWORD attributes = FILE_FLAG_BACKUP_SEMANTICS;  // a directory opens too, as on POSIX
  if ((flags & O_NOFOLLOW) != 0) attributes |= FILE_FLAG_OPEN_REPARSE_POINT;
  if ((flags & O_CREAT) != 0 && (mode & 0200) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
  SECURITY_ATTRIBUTES security{sizeof security, nullptr, (flags & O_CLOEXEC) == 0};
  HANDLE handle = CreateFileW(wide(path).c_str(), access,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &security,
                              disposition, attributes, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED) {
      DWORD there = GetFileAttributesW(wide(path).c_str());
      if (there != INVALID_FILE_ATTRIBUTES && (there & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        errno = EISDIR;
        return -1;
      }
    }
    return fail(error);
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) {
    // A console, a pipe or a device: no file information, nothing to refuse.
    info.dwFileAttributes = 0;
  }
  if ((flags & O_NOFOLLOW) != 0 && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    CloseHandle(handle);
    errno = ELOOP;
    return -1;
  }
  bool directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (directory && (flags & (O_WRONLY | O_RDWR)) != 0) {
    CloseHandle(handle);
    errno = EISDIR;
    return -1;
  }
  if ((flags & O_DIRECTORY) != 0 && !directory) {
    CloseHandle(handle);
    errno = ENOTDIR;
    return -1;
  }
  int crtFlags = _O_BINARY | (flags & O_APPEND ? _O_APPEND : 0) |
                 (flags & O_WRONLY ? _O_WRONLY : 0) | (flags & O_RDWR ? _O_RDWR : 0) |
                 (flags & O_CLOEXEC ? _O_NOINHERIT : 0);
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), crtFlags);
  if (fd < 0) {
    CloseHandle(handle);
    errno = EMFILE;
  }
  return fd;
}

int rename(const char* from, const char* to) {
  if (renameWithPosixSemantics(wide(from), wide(to))) return 0;
  if (MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return 0;
  }
  DWORD error = GetLastError();
  DWORD there = GetFileAttributesW(wide(to).c_str());
  if (error == ERROR_ACCESS_DENIED && there != INVALID_FILE_ATTRIBUTES &&
      (there & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    errno = EISDIR;
    return -1;
  }
  return fail(error);
}

int fsync(int fd) {
  HANDLE handle = handleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  return FlushFileBuffers(handle) ? 0 : fail(GetLastError());
}

int fcntl(int fd, int command, ...) {
  HANDLE handle = handleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  DWORD handleFlags = 0;
  switch (command) {
    case F_GETFD:
      if (!GetHandleInformation(handle, &handleFlags)) return fail(GetLastError());
      return (handleFlags & HANDLE_FLAG_INHERIT) != 0 ? 0 : FD_CLOEXEC;
    case F_SETFD: {
      va_list arguments;
      va_start(arguments, command);
      int value = va_arg(arguments, int);
      va_end(arguments);
      DWORD inherit = (value & FD_CLOEXEC) != 0 ? 0 : HANDLE_FLAG_INHERIT;
      return SetHandleInformation(handle, HANDLE_FLAG_INHERIT, inherit) ? 0 : fail(GetLastError());
    }
    case F_GETFL:
    case F_SETFL:
      return 0;
    default:
      errno = EINVAL;
      return -1;
  }
}

int flock(int fd, int operation) {
  HANDLE handle = handleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  OVERLAPPED whole{};
  if ((operation & LOCK_UN) != 0) {
    return UnlockFileEx(handle, 0, MAXDWORD, MAXDWORD, &whole) ? 0 : fail(GetLastError());
  }
  DWORD lockFlags = 0;
  if ((operation & LOCK_EX) != 0) lockFlags |= LOCKFILE_EXCLUSIVE_LOCK;
  if ((operation & LOCK_NB) != 0) lockFlags |= LOCKFILE_FAIL_IMMEDIATELY;
  if (LockFileEx(handle, lockFlags, 0, MAXDWORD, MAXDWORD, &whole)) return 0;
  DWORD error = GetLastError();
  if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
    errno = EWOULDBLOCK;
    return -1;
  }
  return fail(error);
}

int murivex_fstat(int fd, struct stat* st) {
  if (_get_osfhandle(fd) == -1 && isSocketHandle(fd)) {
    std::memset(st, 0, sizeof *st);
    st->st_mode = S_IFSOCK | 0600;
    return 0;
  }
  if (_fstat(fd, reinterpret_cast<struct _stat*>(st)) != 0) return -1;
  HANDLE handle = handleOf(fd);
  if (GetFileType(handle) == FILE_TYPE_DISK) setIdentity(handle, st);
  return 0;
}

int lstat(const char* path, struct stat* st) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data))
    return fail(GetLastError());
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    std::memset(st, 0, sizeof *st);
    st->st_mode = S_IFLNK | 0777;
  } else if (_stat(path, reinterpret_cast<struct _stat*>(st)) != 0) {
    return -1;
  }
  // The link itself, never what it points to.
  HANDLE handle =
      CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    setIdentity(handle, st);
    CloseHandle(handle);
  }
  return 0;
}

int fchmod(int fd, mode_t mode) {
  // Only the read-only attribute has a meaning; the system's files are
  // always writable by their owner, so nothing changes.
  (void)mode;
  return _get_osfhandle(fd) == -1 ? (errno = EBADF, -1) : 0;
}

int link(const char* existing, const char* created) {
  return CreateHardLinkW(wide(created).c_str(), wide(existing).c_str(), nullptr)
             ? 0
             : fail(GetLastError());
}

int symlink(const char* target, const char* created) {
  DWORD linkFlags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  DWORD there = GetFileAttributesW(wide(target).c_str());
  if (there != INVALID_FILE_ATTRIBUTES && (there & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    linkFlags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
  }
  if (!CreateSymbolicLinkW(wide(created).c_str(), wide(target).c_str(), linkFlags))
    return fail(GetLastError());
  // Wine answers TRUE and makes nothing: a link that is not there was not made.
  DWORD made = GetFileAttributesW(wide(created).c_str());
  if (made == INVALID_FILE_ATTRIBUTES || (made & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    errno = ENOSYS;
    return -1;
  }
  return 0;
}

ssize_t readlink(const char* path, char* buffer, size_t size) {
  (void)buffer;
  (void)size;
  if (std::strcmp(path, "/proc/self/exe") == 0) {
    DWORD n = GetModuleFileNameA(nullptr, buffer, static_cast<DWORD>(size));
    if (n == 0 || n >= size) return fail(GetLastError());
    return static_cast<ssize_t>(n);
  }
  errno = EINVAL;
  return -1;
}

int mkstemps(char* pattern, int suffixLength) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::size_t length = std::strlen(pattern);
  if (suffixLength < 0 || length < 6 + static_cast<std::size_t>(suffixLength) ||
      std::strncmp(pattern + length - suffixLength - 6, "XXXXXX", 6) != 0) {
    errno = EINVAL;
    return -1;
  }
  char* letters = pattern + length - suffixLength - 6;
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (int i = 0; i < 6; ++i) {
      unsigned int value = 0;
      rand_s(&value);
      letters[i] = kLetters[value % (sizeof kLetters - 1)];
    }
    int fd = open(pattern, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

char* mkdtemp(char* pattern) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::size_t length = std::strlen(pattern);
  if (length < 6 || std::strcmp(pattern + length - 6, "XXXXXX") != 0) {
    errno = EINVAL;
    return nullptr;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (std::size_t i = length - 6; i < length; ++i) {
      unsigned int value = 0;
      rand_s(&value);
      pattern[i] = kLetters[value % (sizeof kLetters - 1)];
    }
    if (CreateDirectoryW(wide(pattern).c_str(), nullptr)) return pattern;
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      fail(GetLastError());
      return nullptr;
    }
  }
  errno = EEXIST;
  return nullptr;
}

int setenv(const char* name, const char* value, int overwrite) {
  if (overwrite == 0 && std::getenv(name) != nullptr) return 0;
  return _putenv_s(name, value) == 0 ? 0 : (errno = EINVAL, -1);
}

int unsetenv(const char* name) {
  return _putenv_s(name, "") == 0 ? 0 : (errno = EINVAL, -1);
}

int mkostemp(char* pattern, int flags) {
  (void)flags;  // close on exec, as every file the system opens
  return mkstemps(pattern, 0);
}

int mkostemps(char* pattern, int suffixLength, int flags) {
  (void)flags;  // close on exec, as every file the system opens
  return mkstemps(pattern, suffixLength);
}

const char* nl_langinfo(int item) {
  static char codeset[16];
  if (item != CODESET) return "";
  UINT page = GetConsoleOutputCP();
  if (page == 0) page = GetACP();
  if (page == CP_UTF8) return "UTF-8";
  std::snprintf(codeset, sizeof codeset, "CP%u", page);
  return codeset;
}

int pipe(int fds[2]) {
  return _pipe(fds, 65536, _O_BINARY | _O_NOINHERIT);
}

int utimensat(int dirfd, const char* path, const struct timespec times[2], int flags) {
  if (dirfd != AT_FDCWD) {
    errno = EINVAL;
    return -1;
  }
  DWORD attributes = FILE_FLAG_BACKUP_SEMANTICS;
  if ((flags & AT_SYMLINK_NOFOLLOW) != 0) attributes |= FILE_FLAG_OPEN_REPARSE_POINT;
  HANDLE handle = CreateFileW(wide(path).c_str(), FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, attributes, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return fail(GetLastError());
  auto fileTime = [](const timespec& t) {
    // 100 ns steps since 1601.
    ULONGLONG ticks = (static_cast<ULONGLONG>(t.tv_sec) + 11644473600ULL) * 10000000ULL +
                      static_cast<ULONGLONG>(t.tv_nsec) / 100;
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  };
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  FILETIME accessed = times == nullptr || times[0].tv_nsec == UTIME_NOW ? now : fileTime(times[0]);
  FILETIME modified = times == nullptr || times[1].tv_nsec == UTIME_NOW ? now : fileTime(times[1]);
  BOOL set = SetFileTime(handle, nullptr,
                         times != nullptr && times[0].tv_nsec == UTIME_OMIT ? nullptr : &accessed,
                         times != nullptr && times[1].tv_nsec == UTIME_OMIT ? nullptr : &modified);
  DWORD error = GetLastError();
  CloseHandle(handle);
  return set ? 0 : fail(error);
}

int socketpair(int, int, int, int fds[2]) {
  if (!winsockReady()) {
    errno = EIO;
    return -1;
  }
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  SOCKET one = INVALID_SOCKET;
  SOCKET other = INVALID_SOCKET;
  if (listener != INVALID_SOCKET &&
      bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
      listen(listener, 1) == 0) {
    one = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (one != INVALID_SOCKET &&
        connect(one, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      other = accept(listener, nullptr, nullptr);
    }
  }
  if (listener != INVALID_SOCKET) closesocket(listener);
  if (other == INVALID_SOCKET) {
    if (one != INVALID_SOCKET) closesocket(one);
    errno = EIO;
    return -1;
  }
  fds[0] = static_cast<int>(one);
  fds[1] = static_cast<int>(other);
  return 0;
}

uid_t geteuid(void) {
  return 1000;
}
uid_t getuid(void) {
  return 1000;
}
gid_t getgid(void) {
  return 1000;
}
gid_t getegid(void) {
  return 1000;
}
int lchown(const char*, uid_t, gid_t) {
  return 0;
}
int fchown(int fd, uid_t, gid_t) {
  return _get_osfhandle(fd) == -1 ? (errno = EBADF, -1) : 0;
}
int chown(const char*, uid_t, gid_t) {
  return 0;
}

ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
  HANDLE handle = handleOf(fd);
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  DWORD got = 0;
  if (ReadFile(handle, buffer, static_cast<DWORD>(size), &got, &at))
    return static_cast<ssize_t>(got);
  DWORD error = GetLastError();
  if (error == ERROR_HANDLE_EOF) return 0;
  return fail(error);
}

ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset) {
  HANDLE handle = handleOf(fd);
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  DWORD put = 0;
  if (WriteFile(handle, buffer, static_cast<DWORD>(size), &put, &at))
    return static_cast<ssize_t>(put);
  return fail(GetLastError());
}

char* realpath(const char* path, char* resolved) {
  HANDLE handle =
      CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    fail(GetLastError());
    return nullptr;
  }
  // The name however long (up to 32,767 characters): asked for its size
  // first, then in the wide form the system keeps it in.
  constexpr DWORD kFlags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
  std::wstring full(GetFinalPathNameByHandleW(handle, nullptr, 0, kFlags), L'\0');
  DWORD n = full.empty() ? 0 : GetFinalPathNameByHandleW(handle, full.data(), full.size(), kFlags);
  DWORD error = GetLastError();
  CloseHandle(handle);
  if (n == 0 || n >= full.size()) {
    fail(n == 0 ? error : ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  full.resize(n);
  int bytes = WideCharToMultiByte(CP_ACP, 0, full.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(bytes > 0 ? static_cast<std::size_t>(bytes) : 0, '\0');
  if (bytes <= 0 || WideCharToMultiByte(CP_ACP, 0, full.c_str(), -1, narrow.data(), bytes, nullptr,
                                        nullptr) == 0) {
    fail(GetLastError());
    return nullptr;
  }
  narrow.resize(static_cast<std::size_t>(bytes - 1));
  std::string shown = murivexDosPathOf(narrow);
  if (resolved == nullptr) return _strdup(shown.c_str());
  // POSIX's caller gives a buffer of PATH_MAX bytes.
  if (shown.size() >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  std::memcpy(resolved, shown.c_str(), shown.size() + 1);
  return resolved;
}

ssize_t getrandom(void* buffer, size_t size, unsigned) {
  auto* out = static_cast<unsigned char*>(buffer);
  for (size_t i = 0; i < size; ++i) {
    unsigned int value = 0;
    if (rand_s(&value) != 0) {
      errno = EIO;
      return -1;
    }
    out[i] = static_cast<unsigned char>(value);
  }
  return static_cast<ssize_t>(size);
}

struct passwd* getpwuid(uid_t uid) {
  static std::string name;
  static std::string home;
  static passwd entry{};
  const char* user = std::getenv("USERNAME");
  const char* profile = std::getenv("USERPROFILE");
  name = user != nullptr ? user : "sysop";
  home = profile != nullptr ? profile : ".";
  entry.pw_name = name.data();
  entry.pw_dir = home.data();
  entry.pw_uid = uid;
  entry.pw_gid = uid;
  return &entry;
}

struct passwd* getpwnam(const char* name) {
  const char* user = std::getenv("USERNAME");
  if (user == nullptr || _stricmp(user, name) != 0) return nullptr;
  return getpwuid(getuid());
}

struct group* getgrnam(const char*) {
  return nullptr;
}
struct group* getgrgid(gid_t) {
  return nullptr;
}

int getgrouplist(const char*, gid_t group, gid_t* groups, int* count) {
  if (*count < 1) {
    *count = 1;
    return -1;
  }
  groups[0] = group;
  *count = 1;
  return 1;
}

int kill(pid_t pid, int signo) {
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) {
    errno = GetLastError() == ERROR_INVALID_PARAMETER ? ESRCH : EPERM;
    return -1;
  }
  bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  if (running && signo != 0) TerminateProcess(process, 128 + static_cast<UINT>(signo));
  CloseHandle(process);
  if (!running) {
    errno = ESRCH;
    return -1;
  }
  return 0;
}

// write() as the C runtime has it, with POSIX's error for a pipe nobody
// reads any more: the runtime says EINVAL for Windows' "the pipe is being
// closed", where a writer must learn that its reader is gone (EPIPE).
int write(int fd, const void* buffer, unsigned int size) {
  int n = _write(fd, buffer, size);
  if (n < 0 && (_doserrno == ERROR_NO_DATA || _doserrno == ERROR_BROKEN_PIPE)) errno = EPIPE;
  return n;
}

ssize_t murivex_recv(int fd, void* buffer, size_t size, int flags) {
  (void)flags;  // poll() said it is ready; recv() does not wait then
  int n = ::recv(static_cast<SOCKET>(fd), static_cast<char*>(buffer), static_cast<int>(size), 0);
  if (n == SOCKET_ERROR) {
    errno = errnoOfSocket(WSAGetLastError());
    return -1;
  }
  return n;
}

ssize_t murivex_send(int fd, const void* buffer, size_t size, int flags) {
  (void)flags;
  int n =
      ::send(static_cast<SOCKET>(fd), static_cast<const char*>(buffer), static_cast<int>(size), 0);
  if (n == SOCKET_ERROR && WSAGetLastError() == WSAENOTSOCK) {
    // An inherited socket that this Winsock does not send on is still a
    // file handle of the socket: written as a file, it reaches the caller.
    DWORD put = 0;
    if (WriteFile(reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd)), buffer,
                  static_cast<DWORD>(size), &put, nullptr)) {
      return static_cast<ssize_t>(put);
    }
    DWORD error = GetLastError();
    errno = error == ERROR_NETNAME_DELETED || error == ERROR_BROKEN_PIPE ? EPIPE : errnoOf(error);
    return -1;
  }
  if (n == SOCKET_ERROR) {
    errno = errnoOfSocket(WSAGetLastError());
    return -1;
  }
  return n;
}

}  // extern "C"

namespace {

// What one descriptor shows now, without waiting.
short readyNow(const pollfd& p) {
  if (p.fd < 0) return 0;
  if (_get_osfhandle(p.fd) == -1) {
    if (!isSocketHandle(p.fd)) return POLLNVAL;
    fd_set readable;
    fd_set writable;
    fd_set failed;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    auto s = static_cast<SOCKET>(p.fd);
    FD_SET(s, &readable);
    FD_SET(s, &writable);
    FD_SET(s, &failed);
    timeval now{0, 0};
    if (select(0, &readable, &writable, &failed, &now) == SOCKET_ERROR) return POLLERR;
    short shown = 0;
    if (FD_ISSET(s, &readable)) {
      char peek;
      int n = ::recv(s, &peek, 1, MSG_PEEK);
      shown |= n > 0 ? POLLIN : (POLLIN | POLLHUP);
    }
    if (FD_ISSET(s, &writable)) shown |= POLLOUT;
    if (FD_ISSET(s, &failed)) shown |= POLLERR;
    return static_cast<short>(shown & (p.events | POLLHUP | POLLERR));
  }
  HANDLE handle = handleOf(p.fd);
  short shown = 0;
  switch (GetFileType(handle)) {
    case FILE_TYPE_PIPE: {
      DWORD waiting = 0;
      if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &waiting, nullptr)) {
        // The write end of a pipe cannot be peeked: always writable; a read
        // end whose writer is gone has hung up.
        shown = GetLastError() == ERROR_BROKEN_PIPE ? (POLLIN | POLLHUP) : POLLOUT;
      } else {
        shown = static_cast<short>((waiting > 0 ? POLLIN : 0) | POLLOUT);
      }
      break;
    }
    case FILE_TYPE_CHAR: {
      DWORD events = 0;
      if (!GetNumberOfConsoleInputEvents(handle, &events)) {
        shown = POLLIN | POLLOUT;  // NUL or a device: never waits
        break;
      }
      // Only a key that types something wakes a reader; the rest (key
      // releases, focus, the mouse) is taken off the queue here.
      INPUT_RECORD record;
      DWORD got = 0;
      while (events > 0 && PeekConsoleInputW(handle, &record, 1, &got) && got == 1) {
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
            record.Event.KeyEvent.uChar.UnicodeChar != 0) {
          shown = POLLIN;
          break;
        }
        ReadConsoleInputW(handle, &record, 1, &got);
        --events;
      }
      shown |= POLLOUT;
      break;
    }
    default:
      shown = POLLIN | POLLOUT;
      break;
  }
  return static_cast<short>(shown & (p.events | POLLHUP | POLLERR));
}

}  // namespace

extern "C" int poll(struct pollfd* fds, nfds_t count, int timeoutMs) {
  ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    int ready = 0;
    for (nfds_t i = 0; i < count; ++i) {
      fds[i].revents = readyNow(fds[i]);
      if (fds[i].revents != 0) ++ready;
    }
    if (ready > 0) return ready;
    if (murivex_poll_interrupted != 0) {
      errno = EINTR;
      return -1;
    }
    ULONGLONG now = GetTickCount64();
    if (timeoutMs >= 0 && now >= deadline) return 0;
    Sleep(timeoutMs >= 0 ? static_cast<DWORD>(std::min<ULONGLONG>(10, deadline - now)) : 10);
  }
}
