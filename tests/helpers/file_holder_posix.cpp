// Holds that POSIX programs take: open-file-description locks, classic record locks and, on
// Linux where they are a kind apart, flock() locks.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "file_holder.hpp"

namespace thq::test::holder {

std::vector<std::string> platformHolds() {
#ifdef __linux__
    return {"ofd-write", "ofd-read", "record-write", "flock-write", "flock-read"};
#else
    return {"ofd-write", "ofd-read", "record-write"};
#endif
}

// Our engine's shared open takes a read lock on POSIX.
std::vector<std::string> platformReaderHolds() {
#ifdef __linux__
    return {"table-shared", "ofd-read", "flock-read"};
#else
    return {"table-shared", "ofd-read"};
#endif
}

bool takePlatformHold(const std::string& hold, const std::filesystem::path& file) {
    const bool write = hold != "ofd-read" && hold != "flock-read";
    const int descriptor = ::open(file.c_str(), write ? O_RDWR : O_RDONLY);
    if (descriptor < 0) return false;
    // The descriptor stays open until the process ends.
    if (hold.starts_with("flock-")) return ::flock(descriptor, write ? LOCK_EX : LOCK_SH) == 0;
    struct flock lock {};
    lock.l_type = write ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(descriptor, hold == "record-write" ? F_SETLK : F_OFD_SETLK, &lock) == 0;
}

}  // namespace thq::test::holder
