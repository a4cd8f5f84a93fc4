/*
 * Keeps a whole file system in memory for tests. Files are byte strings keyed by normalised path,
 * folders form a set of keys, and each file carries the share-mode holds of its open handles. One
 * State, shared by pointer among the file system, every open file and every folder lock, holds it
 * all behind a single mutex, so handles keep it alive and see each other's changes. Renames and
 * removals move or drop a file's node from the map, while open handles keep the node they were
 * given. Flushes do nothing.
 */
#include "memory_file_system.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "base/error.hpp"
#include "os/platform_file.hpp"

namespace thq::test {

namespace {

using platform::OpenIntent;
using platform::ShareMode;

// The key of a path: its normal form, with forward slashes.
std::string keyOf(const std::filesystem::path& path) {
    // Normalises lexically and strips trailing slashes except from a lone "/". For example,
    // "a/./b/" gives "a/b", and an empty path gives ".".
    std::string key = path.lexically_normal().generic_string();
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    return key.empty() ? "." : key;
}

// Gives "a" for "a/b", "." for a bare name, and "/" for "/a".
std::string parentOf(const std::string& key) {
    const auto slash = key.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : key.substr(0, slash);
}

[[noreturn]] void fail(const std::filesystem::path& path, const std::string& problem) {
    throw Error(ErrorKind::InputOutput, fileMessage(platform::displayPath(path), problem));
}

struct Hold {
    ShareMode share;
    bool writes;
};

// Whether two holds of one file exclude each other, as the system's share modes do.
bool conflict(const Hold& a, const Hold& b) {
    // An exclusive hold, movable or not, excludes every other hold of the file.
    const auto exclusive = [](ShareMode share) {
        return share == ShareMode::Exclusive || share == ShareMode::ExclusiveMovable;
    };
    if (exclusive(a.share) || exclusive(b.share)) return true;
    // A NoWriters hold excludes only holds that write; any other pair of holds coexists.
    return (a.share == ShareMode::NoWriters && b.writes) ||
           (b.share == ShareMode::NoWriters && a.writes);
}

// Shared by pointer, so open handles stay on the same content after a rename or removal.
struct Node {
    std::string bytes;
    std::vector<std::shared_ptr<Hold>> holds;
};

}  // namespace

struct MemoryFileSystem::State {
    std::mutex mutex;
    // "." and "/" start out present, so a relative or absolute path at the top has a parent
    // folder.
    std::set<std::string> folders{".", "/"};
    std::map<std::string, std::shared_ptr<Node>> files;
    std::set<std::string> lockedFolders;

    bool folderExists(const std::string& key) const { return folders.count(key) != 0; }
};

namespace {

class MemoryOpenFile final : public platform::OpenFile {
public:
    MemoryOpenFile(std::shared_ptr<MemoryFileSystem::State> state, std::shared_ptr<Node> node,
                   std::shared_ptr<Hold> hold)
        : state_(std::move(state)), node_(std::move(node)), hold_(std::move(hold)) {}
    // Drops exactly this handle's hold, found by pointer identity, so later conflicting opens can
    // succeed.
    ~MemoryOpenFile() override {
        std::lock_guard guard(state_->mutex);
        auto& holds = node_->holds;
        holds.erase(std::remove(holds.begin(), holds.end(), hold_), holds.end());
    }
    MemoryOpenFile(const MemoryOpenFile&) = delete;
    MemoryOpenFile& operator=(const MemoryOpenFile&) = delete;

    std::uint64_t size() const override {
        std::lock_guard guard(state_->mutex);
        return node_->bytes.size();
    }
    std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t n) const override {
        std::lock_guard guard(state_->mutex);
        const std::string& bytes = node_->bytes;
        // Reading at or past the end gives zero bytes rather than an error.
        if (offset >= bytes.size()) return 0;
        const std::size_t got = std::min<std::size_t>(n, bytes.size() - offset);
        std::memcpy(buffer, bytes.data() + offset, got);
        return got;
    }
    void writeAt(std::uint64_t offset, const void* buffer, std::size_t n) override {
        std::lock_guard guard(state_->mutex);
        std::string& bytes = node_->bytes;
        // Writing past the end fills the gap with zeros. A 4-byte file written at offset 10 with 2
        // bytes grows to 12, with bytes 4 to 9 set to zero.
        if (bytes.size() < offset + n) bytes.resize(offset + n, '\0');
        std::memcpy(bytes.data() + offset, buffer, n);
    }
    void truncate(std::uint64_t size) override {
        std::lock_guard guard(state_->mutex);
        // Can grow the file as well as shrink it; grown bytes are zeros.
        node_->bytes.resize(size, '\0');
    }
    void flushToDisk() override {}

private:
    std::shared_ptr<MemoryFileSystem::State> state_;
    std::shared_ptr<Node> node_;
    std::shared_ptr<Hold> hold_;
};

class MemoryFolderHold final : public platform::FolderLock::Hold {
public:
    MemoryFolderHold(std::shared_ptr<MemoryFileSystem::State> state, std::string key)
        : state_(std::move(state)), key_(std::move(key)) {}
    // Ending the hold frees the folder for the next lockFolder.
    ~MemoryFolderHold() override {
        std::lock_guard guard(state_->mutex);
        state_->lockedFolders.erase(key_);
    }
    MemoryFolderHold(const MemoryFolderHold&) = delete;
    MemoryFolderHold& operator=(const MemoryFolderHold&) = delete;

private:
    std::shared_ptr<MemoryFileSystem::State> state_;
    std::string key_;
};

// Takes a hold on a node, or fails as a file in use; the state's mutex is held.
platform::File held(const std::shared_ptr<MemoryFileSystem::State>& state,
                    const std::filesystem::path& path, const std::shared_ptr<Node>& node,
                    Hold wanted) {
    // Every existing hold is checked, so a single conflicting handle is enough to refuse the new
    // one.
    for (const auto& other : node->holds) {
        if (conflict(*other, wanted)) throw inUseError(platform::displayPath(path));
    }
    auto hold = std::make_shared<Hold>(wanted);
    node->holds.push_back(hold);
    return platform::File(path, std::make_unique<MemoryOpenFile>(state, node, hold));
}

}  // namespace

MemoryFileSystem::MemoryFileSystem() : state_(std::make_shared<State>()) {}

void MemoryFileSystem::addFolder(const std::filesystem::path& folder) {
    std::lock_guard guard(state_->mutex);
    // Walks up from the folder, adding each missing level, until it meets one that exists.
    for (std::string key = keyOf(folder); !state_->folderExists(key); key = parentOf(key)) {
        state_->folders.insert(key);
    }
}

// Test setup that ignores holds. Reusing an existing node means handles already open on it see the
// new bytes.
void MemoryFileSystem::write(const std::filesystem::path& file, const std::string& bytes) {
    std::lock_guard guard(state_->mutex);
    const std::string key = keyOf(file);
    if (!state_->folderExists(parentOf(key))) fail(file, "la carpeta no existe");
    auto& node = state_->files[key];
    if (!node) node = std::make_shared<Node>();
    node->bytes = bytes;
}

std::string MemoryFileSystem::read(const std::filesystem::path& file) const {
    std::lock_guard guard(state_->mutex);
    const auto found = state_->files.find(keyOf(file));
    if (found == state_->files.end()) fail(file, "el archivo no existe");
    return found->second->bytes;
}

std::map<std::string, std::string> MemoryFileSystem::snapshot(
    const std::filesystem::path& folder) const {
    std::lock_guard guard(state_->mutex);
    // The trailing slash keeps a sibling such as "ab" out of a snapshot of "a". Files in
    // subfolders keep their relative path with slashes.
    const std::string start = keyOf(folder) + "/";
    std::map<std::string, std::string> files;
    for (const auto& [key, node] : state_->files) {
        if (key.rfind(start, 0) == 0) files[key.substr(start.size())] = node->bytes;
    }
    return files;
}

platform::File MemoryFileSystem::open(const std::filesystem::path& path, OpenIntent intent,
                                      ShareMode share) {
    std::lock_guard guard(state_->mutex);
    const std::string key = keyOf(path);
    if (state_->folderExists(key)) fail(path, "es una carpeta, no un archivo");
    const auto found = state_->files.find(key);
    if (found == state_->files.end()) {
        // A missing file and a missing parent folder are reported with different messages.
        fail(path,
             state_->folderExists(parentOf(key)) ? "el archivo no existe" : "la carpeta no existe");
    }
    // Only a read-write open counts as a writer against a NoWriters hold.
    return held(state_, path, found->second, {share, intent == OpenIntent::ReadWrite});
}

platform::File MemoryFileSystem::create(const std::filesystem::path& path, ShareMode share) {
    std::lock_guard guard(state_->mutex);
    const std::string key = keyOf(path);
    if (!state_->folderExists(parentOf(key))) fail(path, "la carpeta no existe");
    if (state_->folderExists(key)) fail(path, "es una carpeta, no un archivo");
    // A new key gets a fresh node. An existing node keeps its identity, so handles already open on
    // it see the emptying.
    auto& node = state_->files[key];
    if (!node) node = std::make_shared<Node>();
    platform::File file = held(state_, path, node, {share, true});
    node->bytes.clear();  // emptied only once it is held
    return file;
}

std::optional<platform::File> MemoryFileSystem::createNew(const std::filesystem::path& path) {
    std::lock_guard guard(state_->mutex);
    const std::string key = keyOf(path);
    if (!state_->folderExists(parentOf(key))) fail(path, "la carpeta no existe");
    // Gives no file, rather than an error, when the name is taken by a file or a folder.
    if (state_->folderExists(key) || state_->files.count(key) != 0) return std::nullopt;
    auto node = std::make_shared<Node>();
    state_->files[key] = node;
    return held(state_, path, node, {ShareMode::ExclusiveMovable, true});
}

bool MemoryFileSystem::fileExists(const std::filesystem::path& path) {
    std::lock_guard guard(state_->mutex);
    return state_->files.count(keyOf(path)) != 0;
}

bool MemoryFileSystem::pathExists(const std::filesystem::path& path) {
    std::lock_guard guard(state_->mutex);
    const std::string key = keyOf(path);
    return state_->files.count(key) != 0 || state_->folderExists(key);
}

bool MemoryFileSystem::isDirectory(const std::filesystem::path& path) {
    std::lock_guard guard(state_->mutex);
    return state_->folderExists(keyOf(path));
}

platform::EntryKind MemoryFileSystem::entryKind(const std::filesystem::path& path) {
    std::lock_guard guard(state_->mutex);
    const std::string key = keyOf(path);
    if (state_->folderExists(key)) return platform::EntryKind::Folder;
    return state_->files.count(key) != 0 ? platform::EntryKind::Other : platform::EntryKind::None;
}

bool MemoryFileSystem::removeFile(const std::filesystem::path& path) {
    std::lock_guard guard(state_->mutex);
    const std::string key = keyOf(path);
    if (state_->folderExists(key)) fail(path, "no se puede borrar: es una carpeta");
    // Holds are not checked; open handles keep the removed node alive. Gives false when there was
    // no such file.
    return state_->files.erase(key) != 0;
}

void MemoryFileSystem::renameReplacing(const std::filesystem::path& from,
                                       const std::filesystem::path& to) {
    std::lock_guard guard(state_->mutex);
    const std::string source = keyOf(from);
    const std::string target = keyOf(to);
    const auto found = state_->files.find(source);
    const auto refuse = [&](const char* why) {
        fail(from, "no se puede renombrar a " + platform::displayPath(to) + ": " + why);
    };
    // These checks run before the same-name return, so renaming a missing file onto itself still
    // fails.
    if (found == state_->files.end()) refuse("no existe el archivo o la carpeta");
    if (!state_->folderExists(parentOf(target))) refuse("no existe el archivo o la carpeta");
    if (state_->folderExists(target)) refuse("es una carpeta");
    if (source == target) return;
    auto node = found->second;
    // The source's node replaces any node at the target; handles open on the replaced node keep
    // it.
    state_->files.erase(found);
    state_->files[target] = std::move(node);
}

void MemoryFileSystem::flushFolder(const std::filesystem::path&) {}

bool MemoryFileSystem::createFolder(const std::filesystem::path& folder) {
    std::lock_guard guard(state_->mutex);
    const std::string key = keyOf(folder);
    // A taken name gives false before the parent is checked.
    if (state_->folderExists(key) || state_->files.count(key) != 0) return false;
    if (!state_->folderExists(parentOf(key))) fail(folder, "la carpeta que la contiene no existe");
    state_->folders.insert(key);
    return true;
}

bool MemoryFileSystem::removeFolder(const std::filesystem::path& folder) {
    std::lock_guard guard(state_->mutex);
    const std::string key = keyOf(folder);
    if (!state_->folderExists(key)) return false;
    const std::string start = key + "/";
    const auto inside = [&](const std::string& other) { return other.rfind(start, 0) == 0; };
    // A folder is empty when no file or folder key starts with its key and a slash.
    const bool empty = std::none_of(state_->files.begin(), state_->files.end(),
                                    [&](const auto& entry) { return inside(entry.first); }) &&
                       std::none_of(state_->folders.begin(), state_->folders.end(), inside);
    if (!empty) fail(folder, "no se puede borrar la carpeta: la carpeta no está vacía");
    state_->folders.erase(key);
    return true;
}

std::vector<platform::FolderEntry> MemoryFileSystem::listFolder(
    const std::filesystem::path& folder) {
    std::lock_guard guard(state_->mutex);
    const std::string key = keyOf(folder);
    if (!state_->folderExists(key)) fail(folder, "la carpeta no existe");
    std::vector<platform::FolderEntry> entries;
    const auto add = [&](const std::string& other, bool isFolder) {
        // Lists direct children only. Excluding the key itself matters for "." and "/", which are
        // their own parents. Files come first, then folders, each in key order.
        if (other != key && parentOf(other) == key) {
            entries.push_back({std::filesystem::path(other).filename(), isFolder});
        }
    };
    for (const auto& entry : state_->files) add(entry.first, false);
    for (const auto& other : state_->folders) add(other, true);
    return entries;
}

bool MemoryFileSystem::removeAbandonedFile(const std::filesystem::path& file) {
    std::lock_guard guard(state_->mutex);
    const auto found = state_->files.find(keyOf(file));
    // A file with any open handle is left in place and reported as not removed.
    if (found == state_->files.end() || !found->second->holds.empty()) return false;
    state_->files.erase(found);
    return true;
}

platform::FolderLock MemoryFileSystem::lockFolder(const std::filesystem::path& folder) {
    std::lock_guard guard(state_->mutex);
    const std::string key = keyOf(folder);
    if (!state_->folderExists(key)) fail(folder, "la carpeta no existe");
    // A folder already locked is refused as in use, even when the lock is held by the same
    // process.
    if (!state_->lockedFolders.insert(key).second) {
        throw inUseError(platform::displayPath(folder));
    }
    return platform::FolderLock(std::make_unique<MemoryFolderHold>(state_, key));
}

}  // namespace thq::test
