// The platform file adapter for Windows.
//
// Share modes are the system's own: an exclusive holder opens with share mode 0, a shared
// holder lets others read and write. Positioned reads and writes go through OVERLAPPED
// offsets on a synchronous handle, so no file pointer is shared between callers.
#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "os/file_system.hpp"
#include "os/platform_file.hpp"

namespace thq::platform {
namespace {

constexpr DWORD kMaxChunk = 1u << 30;  // one ReadFile/WriteFile call moves at most this

// A C library error number as Windows reports the same failure of a disk.
DWORD codeOfErrno(int error) { return error == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT; }

std::string wideToUtf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                     nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size,
                          nullptr, nullptr);
    return out;
}

// The system's text for an error code (in the system's language), without the line break:
// what systemErrorText gives for the codes it has no text of its own for.
std::string systemMessage(DWORD error) {
    wchar_t* buffer = nullptr;
    DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text;
    if (length > 0 && buffer != nullptr) text.assign(buffer, length);
    if (buffer != nullptr) ::LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' ||
                             text.back() == L'.')) {
        text.pop_back();
    }
    if (text.empty()) return "error " + std::to_string(error);
    return wideToUtf8(text);
}

[[noreturn]] void fail(const std::filesystem::path& path, const std::string& problem) {
    throw Error(ErrorKind::InputOutput, fileMessage(displayPath(path), problem));
}

[[noreturn]] void failCode(const std::filesystem::path& path, const std::string& action,
                           DWORD error) {
    throw SystemError(fileMessage(displayPath(path), action + ": " + systemErrorText(error)),
                      error);
}

// The path as the wide API wants it; long absolute paths get the \\?\ prefix.
std::wstring apiPath(const std::filesystem::path& path) {
    std::wstring wide = path.native();
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    if (wide.size() >= MAX_PATH - 12 && path.is_absolute() && wide.rfind(L"\\\\?\\", 0) != 0) {
        if (wide.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + wide.substr(2);
        return L"\\\\?\\" + wide;
    }
    return wide;
}

bool isFolder(const std::filesystem::path& path) {
    DWORD attributes = ::GetFileAttributesW(apiPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool folderExists(const std::filesystem::path& path) {
    auto parent = path.parent_path();
    return parent.empty() || isFolder(parent);
}

[[noreturn]] void failOpen(const std::filesystem::path& path, const std::string& action,
                           DWORD error) {
    switch (error) {
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            throw inUseError(displayPath(path));
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            if (!folderExists(path)) fail(path, "la carpeta no existe");
            fail(path, "el archivo no existe");
        case ERROR_ACCESS_DENIED:
            if (isFolder(path)) fail(path, "es una carpeta, no un archivo");
            break;
        default:
            break;
    }
    failCode(path, action, error);
}

DWORD shareFlags(ShareMode share) {
    switch (share) {
        case ShareMode::Exclusive:
            return 0;
        case ShareMode::ExclusiveMovable:
            return FILE_SHARE_DELETE;  // others may not read or write; the name may change
        case ShareMode::NoWriters:
            return FILE_SHARE_READ;  // others may read; no one may open it for writing
        case ShareMode::Shared:
            break;
    }
    return FILE_SHARE_READ | FILE_SHARE_WRITE;
}

OVERLAPPED at(std::uint64_t offset) {
    OVERLAPPED overlapped{};
    overlapped.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return overlapped;
}

// Writes all n bytes at offset; returns ERROR_SUCCESS or the failure's code.
DWORD writeAllAt(HANDLE handle, std::uint64_t offset, const char* data, std::size_t n) {
    while (n > 0) {
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(n, kMaxChunk));
        OVERLAPPED overlapped = at(offset);
        DWORD written = 0;
        if (!::WriteFile(handle, data, chunk, &written, &overlapped)) return ::GetLastError();
        if (written == 0) return ERROR_DISK_FULL;
        data += written;
        n -= written;
        offset += written;
    }
    return ERROR_SUCCESS;
}

DWORD setEndOfFile(HANDLE handle, std::uint64_t size) {
    FILE_END_OF_FILE_INFO info{};
    info.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!::SetFileInformationByHandle(handle, FileEndOfFileInfo, &info, sizeof info)) {
        return ::GetLastError();
    }
    return ERROR_SUCCESS;
}

// The message of a failed call of `kind`: the one place where a call's error code becomes its
// words, for the calls made here and for a test's file system that fails on purpose.
[[noreturn]] void failCall(CallKind kind, const std::filesystem::path& subject, DWORD error,
                           const std::filesystem::path& to) {
    switch (kind) {
        case CallKind::Create:
            failOpen(subject, "no se puede crear", error);
        case CallKind::OpenForWrite:
            failOpen(subject, "no se puede abrir", error);
        case CallKind::Write:
        case CallKind::Truncate:
            failCode(subject, "no se puede escribir", error);
        case CallKind::FlushFile:
        case CallKind::FlushFolder:
            failCode(subject, "no se puede guardar en disco", error);
        case CallKind::Rename:
            if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
                throw inUseError(displayPath(to));
            }
            throw SystemError(
                fileMessage(displayPath(subject), "no se puede renombrar a " + displayPath(to) +
                                                      ": " + systemErrorText(error)),
                error);
        case CallKind::Remove:
            failCode(subject, "no se puede borrar", error);
        case CallKind::CreateFolder:
            if (error == ERROR_PATH_NOT_FOUND) {
                fail(subject, "la carpeta que la contiene no existe");
            }
            failCode(subject, "no se puede crear la carpeta", error);
        case CallKind::RemoveFolder:
            break;
    }
    failCode(subject, "no se puede borrar la carpeta", error);
}

// Reads up to n bytes from `offset`, fewer only at the end of the file.
std::size_t readAllAt(HANDLE handle, const std::filesystem::path& path, std::uint64_t offset,
                      void* buffer, std::size_t n) {
    auto* out = static_cast<char*>(buffer);
    std::size_t total = 0;
    while (total < n) {
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(n - total, kMaxChunk));
        OVERLAPPED overlapped = at(offset + total);
        DWORD got = 0;
        if (!::ReadFile(handle, out + total, chunk, &got, &overlapped)) {
            DWORD error = ::GetLastError();
            if (error == ERROR_HANDLE_EOF) break;
            failCode(path, "no se puede leer", error);
        }
        if (got == 0) break;  // end of file
        total += got;
    }
    return total;
}

class WindowsFile final : public OpenFile {
public:
    WindowsFile(std::filesystem::path path, HANDLE handle)
        : path_(std::move(path)), handle_(handle) {}
    ~WindowsFile() override { ::CloseHandle(handle_); }
    WindowsFile(const WindowsFile&) = delete;
    WindowsFile& operator=(const WindowsFile&) = delete;

    std::uint64_t size() const override {
        LARGE_INTEGER size{};
        if (!::GetFileSizeEx(handle_, &size)) {
            failCode(path_, "no se puede leer", ::GetLastError());
        }
        return static_cast<std::uint64_t>(size.QuadPart);
    }

    std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t n) const override {
        return readAllAt(handle_, path_, offset, buffer, n);
    }

    void writeAt(std::uint64_t offset, const void* buffer, std::size_t n) override {
        DWORD error = writeAllAt(handle_, offset, static_cast<const char*>(buffer), n);
        if (error != ERROR_SUCCESS) failCall(CallKind::Write, path_, error, {});
    }

    void truncate(std::uint64_t size) override {
        DWORD error = setEndOfFile(handle_, size);
        if (error != ERROR_SUCCESS) failCall(CallKind::Truncate, path_, error, {});
    }

    void flushToDisk() override {
        if (!::FlushFileBuffers(handle_)) {
            failCall(CallKind::FlushFile, path_, ::GetLastError(), {});
        }
    }

private:
    std::filesystem::path path_;
    HANDLE handle_;
};

File fileOf(const std::filesystem::path& path, HANDLE handle) {
    try {
        return File(path, std::make_unique<WindowsFile>(path, handle));
    } catch (...) {
        ::CloseHandle(handle);
        throw;
    }
}

class WindowsFolderHold final : public FolderLock::Hold {
public:
    explicit WindowsFolderHold(HANDLE claim) : claim_(claim) {}
    ~WindowsFolderHold() override { ::CloseHandle(claim_); }
    WindowsFolderHold(const WindowsFolderHold&) = delete;
    WindowsFolderHold& operator=(const WindowsFolderHold&) = delete;

private:
    HANDLE claim_;
};

class WindowsFileSystem final : public FileSystem {
public:
    File open(const std::filesystem::path& path, OpenIntent intent, ShareMode share) override {
        DWORD access = GENERIC_READ | (intent == OpenIntent::ReadWrite ? GENERIC_WRITE : 0);
        HANDLE handle = ::CreateFileW(apiPath(path).c_str(), access, shareFlags(share), nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            failOpen(path, "no se puede abrir", ::GetLastError());
        }
        // A pipe or a device opens as well, but is no file to read at offsets.
        if (::GetFileType(handle) != FILE_TYPE_DISK) {
            ::CloseHandle(handle);
            fail(path, "no es un archivo");
        }
        return fileOf(path, handle);
    }

    File create(const std::filesystem::path& path, ShareMode share) override {
        // OPEN_ALWAYS and then emptying: the share check happens before anything is lost, and
        // a hidden or read-only attribute of an existing file is not a reason to fail as with
        // CREATE_ALWAYS.
        HANDLE handle =
            ::CreateFileW(apiPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, shareFlags(share),
                          nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            failCall(CallKind::Create, path, ::GetLastError(), {});
        }
        File file = fileOf(path, handle);
        file.truncate(0);
        return file;
    }

    std::optional<File> createNew(const std::filesystem::path& path) override {
        // No one else may open it while the handle lives; only its name may change (a rename,
        // made through this handle's sharing).
        HANDLE handle =
            ::CreateFileW(apiPath(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                          FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) return fileOf(path, handle);
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return std::nullopt;
        failCode(path, "no se puede crear", error);
    }

    bool fileExists(const std::filesystem::path& path) override {
        DWORD attributes = ::GetFileAttributesW(apiPath(path).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES &&
               (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    }

    bool pathExists(const std::filesystem::path& path) override {
        return ::GetFileAttributesW(apiPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    bool isDirectory(const std::filesystem::path& path) override { return isFolder(path); }

    EntryKind entryKind(const std::filesystem::path& path) override {
        DWORD attributes = ::GetFileAttributesW(apiPath(path).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            DWORD error = ::GetLastError();
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
                return EntryKind::None;
            }
            failCode(path, "no se puede borrar la carpeta", error);
        }
        // A junction or folder link is an entry of its own, never the folder it points to.
        const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !link ? EntryKind::Folder
                                                                     : EntryKind::Other;
    }

    bool removeFile(const std::filesystem::path& path) override {
        if (::DeleteFileW(apiPath(path).c_str())) return true;
        DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
        // A junction or folder link goes as a folder does, leaving what it points to.
        const DWORD attributes = ::GetFileAttributesW(apiPath(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            if (::RemoveDirectoryW(apiPath(path).c_str())) return true;
            error = ::GetLastError();
        }
        failCall(CallKind::Remove, path, error, {});
    }

    void renameReplacing(const std::filesystem::path& from,
                         const std::filesystem::path& to) override {
        if (!::MoveFileExW(apiPath(from).c_str(), apiPath(to).c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            failCall(CallKind::Rename, from, ::GetLastError(), to);
        }
    }

    // Nothing to do: MOVEFILE_WRITE_THROUGH returns once the rename is on disk.
    void flushFolder(const std::filesystem::path&) override {}

    bool createFolder(const std::filesystem::path& folder) override {
        if (::CreateDirectoryW(apiPath(folder).c_str(), nullptr)) return true;
        const DWORD error = ::GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return false;
        failCall(CallKind::CreateFolder, folder, error, {});
    }

    bool removeFolder(const std::filesystem::path& folder) override {
        if (::RemoveDirectoryW(apiPath(folder).c_str())) return true;
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
        failCall(CallKind::RemoveFolder, folder, error, {});
    }

    std::vector<FolderEntry> listFolder(const std::filesystem::path& folder) override {
        std::vector<FolderEntry> entries;
        WIN32_FIND_DATAW found{};
        HANDLE search = ::FindFirstFileW(apiPath(folder / L"*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_FILE_NOT_FOUND) return entries;  // nothing at all, not even "."
            if (error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY) {
                fail(folder, "la carpeta no existe");
            }
            failCode(folder, "no se puede leer la carpeta", error);
        }
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            // A junction or folder link is an entry of its own, never the folder it points to.
            const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                                  (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
            entries.push_back({std::filesystem::path(name), isFolder});
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
        return entries;
    }

    bool removeAbandonedFile(const std::filesystem::path& file) override {
        // Opened for deletion with no sharing at all: this fails while anyone has the file
        // open, and the file goes when this handle closes.
        HANDLE handle =
            ::CreateFileW(apiPath(file).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                          FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return false;
        return ::CloseHandle(handle) != 0;
    }

    FolderLock lockFolder(const std::filesystem::path& folder) override;
};

// A folder is claimed through a named kernel object that carries the folder's identity (its
// volume's serial number and its file index), so every path to the same folder meets the same
// object and nothing is written into the folder. The object lives while a handle to it is
// open: a claim ends with its holder, also when the holder is killed.
FolderLock WindowsFileSystem::lockFolder(const std::filesystem::path& folder) {
    const HANDLE directory =
        ::CreateFileW(apiPath(folder).c_str(), FILE_READ_ATTRIBUTES,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (directory == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            fail(folder, "la carpeta no existe");
        failCode(folder, "no se puede abrir la carpeta", error);
    }
    BY_HANDLE_FILE_INFORMATION identity{};
    const bool known = ::GetFileInformationByHandle(directory, &identity) != 0;
    const DWORD identityError = ::GetLastError();
    ::CloseHandle(directory);
    if (!known) failCode(folder, "no se puede bloquear la carpeta", identityError);
    if ((identity.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        fail(folder, "la carpeta no existe");

    // The global namespace lets users of other sessions on one machine meet too; where it is
    // closed to us, the session's own namespace.
    HANDLE claim = nullptr;
    DWORD error = ERROR_SUCCESS;
    for (const wchar_t* space : {L"Global", L"Local"}) {
        wchar_t name[96];
        std::swprintf(name, sizeof name / sizeof name[0], L"%ls\\transhoralis-%08lx-%08lx%08lx",
                      space, static_cast<unsigned long>(identity.dwVolumeSerialNumber),
                      static_cast<unsigned long>(identity.nFileIndexHigh),
                      static_cast<unsigned long>(identity.nFileIndexLow));
        claim = ::CreateMutexW(nullptr, FALSE, name);
        error = ::GetLastError();
        if (claim != nullptr || error != ERROR_ACCESS_DENIED) break;
    }
    if (claim == nullptr) failCode(folder, "no se puede bloquear la carpeta", error);
    if (error == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(claim);
        throw inUseError(displayPath(folder));
    }
    return FolderLock(std::make_unique<WindowsFolderHold>(claim));
}

}  // namespace

FileSystem& systemFileSystem() {
    // No state of its own: every call goes to the system.
    static WindowsFileSystem system;
    return system;
}

void throwSystemFailure(CallKind kind, const std::filesystem::path& subject, int error,
                        const std::filesystem::path& to) {
    failCall(kind, subject, codeOfErrno(error), to);
}

std::filesystem::path temporaryFolder() {
    // GetTempPathW: TMP, else TEMP, else USERPROFILE, else the Windows folder.
    wchar_t buffer[MAX_PATH + 2];
    const DWORD length = ::GetTempPathW(MAX_PATH + 2, buffer);
    if (length == 0 || length > MAX_PATH + 1) {
        fail(std::filesystem::path(L"%TEMP%"), "no se encuentra la carpeta temporal");
    }
    std::filesystem::path folder(std::wstring(buffer, length));
    if (!isFolder(folder)) {
        fail(folder, "la carpeta temporal (variables de entorno TMP y TEMP) no existe");
    }
    return folder;
}

std::string displayPath(const std::filesystem::path& path) { return wideToUtf8(path.native()); }

std::filesystem::path defaultWorkFolder() { return std::filesystem::path(L"C:\\HTEMP"); }

CalendarDate localToday() {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    return {static_cast<int>(now.wYear), static_cast<int>(now.wMonth), static_cast<int>(now.wDay)};
}

}  // namespace thq::platform

#endif  // _WIN32

#ifdef _WIN32
namespace thq::platform {

std::string systemErrorText(std::uint32_t code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
            return "no existe el archivo";
        case ERROR_PATH_NOT_FOUND:
        case ERROR_BAD_PATHNAME:
            return "no existe la carpeta";
        case ERROR_ACCESS_DENIED:
            return "permiso denegado";
        case ERROR_WRITE_PROTECT:
            return "el disco está protegido contra escritura";
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return "no queda espacio en el disco";
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_BUSY:
        case ERROR_USER_MAPPED_FILE:
            return "está en uso";
        case ERROR_WRITE_FAULT:
        case ERROR_READ_FAULT:
        case ERROR_CRC:
        case ERROR_SECTOR_NOT_FOUND:
        case ERROR_GEN_FAILURE:
        case ERROR_IO_DEVICE:
            return "error de entrada/salida";
        case ERROR_TOO_MANY_OPEN_FILES:
            return "hay demasiados archivos abiertos";
        case ERROR_FILENAME_EXCED_RANGE:
            return "el nombre es demasiado largo";
        case ERROR_INVALID_NAME:
            return "el nombre no es válido";
        case ERROR_DIRECTORY:
            return "una parte de la ruta no es una carpeta";
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return "ya existe";
        case ERROR_DIR_NOT_EMPTY:
            return "la carpeta no está vacía";
        case ERROR_NOT_SAME_DEVICE:
            return "no se puede mover a otro disco o sistema de archivos";
        case ERROR_CANT_RESOLVE_FILENAME:
            return "la ruta tiene demasiados enlaces simbólicos";
        case ERROR_FILE_TOO_LARGE:
            return "el archivo es demasiado grande";
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return "no queda memoria suficiente";
        case ERROR_INVALID_PARAMETER:
            return "argumento no válido";
        case ERROR_NOT_READY:
        case ERROR_DEV_NOT_EXIST:
            return "el dispositivo no está disponible";
        case ERROR_BAD_NETPATH:
        case ERROR_NETNAME_DELETED:
        case ERROR_UNEXP_NET_ERR:
            return "la carpeta de red no está disponible";
        case ERROR_SEM_TIMEOUT:
            return "se agotó el tiempo de espera";
        default:
            break;
    }
    // Anything rarer in the system's own words, with its number.
    const std::string text = systemMessage(static_cast<DWORD>(code));
    const std::string number = "error " + std::to_string(code);
    return text == number ? text : text + " (" + number + ")";
}

}  // namespace thq::platform
#endif  // _WIN32
